/*
 * Drives one ship panel from two sides: button presses buy levels through the ship, while events
 * from the ship, the game controller and the bus redraw the widgets. The constructor binds widgets
 * and buttons and leaves the panel hidden; Show subscribes to the events and Hide drops them.
 * Purchases and holds stamp lastClick, which Refresh and RefreshTimer compare with the clock to
 * bring the extended buttons out and put them away. Drawing those buttons also counts maxLevelUp,
 * which LevelUpMax later spends as it stands.
 */
#include "ui/PanelColors.h"
#include "ui/UIShip.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "engine/Log.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "lang/EnumWords.h"
#include "lang/LanguageUpdater.h"
#include "ships/Ally.h"
#include "ships/BaseShip.h"
#include "ui/UIAllyInfo.h"

namespace game {

using namespace engine;

namespace {

using panelcolors::White;
using panelcolors::Disabled;
constexpr engine::Color GoldColor{Const::colorGold.r, Const::colorGold.g, Const::colorGold.b, 1};

double Milliseconds(const DateTime& later, const DateTime& earlier) { return (later - earlier).TotalMilliseconds(); }

std::string Price(double amount) { return std::string(Const::gold) + NumberFormatter::Format(amount); }
// Ends with a space because the text goes in front of a label's damage word.
std::string Gain(double amount) {
    return std::string(Const::stringPlus) + NumberFormatter::Format(amount) + std::string(Const::stringSpace);
}

// Gives Require the kind to check for each widget class. Plain Widget maps to Panel, which Require
// takes to mean that a widget of whatever kind will do.
template <class T>
constexpr WidgetKind KindOf();
template <> constexpr WidgetKind KindOf<WidgetText>() { return WidgetKind::Text; }
template <> constexpr WidgetKind KindOf<WidgetImage>() { return WidgetKind::Image; }
template <> constexpr WidgetKind KindOf<WidgetButton>() { return WidgetKind::Button; }
template <> constexpr WidgetKind KindOf<Widget>() { return WidgetKind::Panel; }

}  // namespace

// ---- Labels -------------------------------------------------------------------------------------

UIShip::Label::Label(WidgetText* text, std::string word)
    : _word(std::move(word)), _label(std::make_unique<LanguageUpdater>(text)), _text(text) {
    // Runs before Start: for a name that is no key it takes the widget away from the updater,
    // which then has no text to write over.
    Apply();
    _label->Start();
}

// A default label has no updater, so the other methods test _label before using it. The special
// members are defined here, where LanguageUpdater is a complete type that unique_ptr can delete.
UIShip::Label::Label() = default;
UIShip::Label::Label(Label&&) noexcept = default;
UIShip::Label& UIShip::Label::operator=(Label&&) noexcept = default;
UIShip::Label::~Label() = default;

engine::WidgetText* UIShip::Label::Text() const { return _text; }

// The updater writes the label while the name is a key; otherwise the label writes only its fixed texts.
void UIShip::Label::Apply() {
    const std::optional<EnumWords> word = EnumWordsFromName(_word);
    _known = word.has_value();
    // A name that is no key is a mistake in the game's data: the label shows only its fixed texts.
    if (!_known && !_word.empty())
        engine::Log::Error("no language key \"" + _word + "\" for " + (_text ? _text->Path() : std::string("a label")));
    // The updater goes on holding the texts before and after even without a widget. _text keeps
    // the widget meanwhile, so Refresh can write those texts itself and a later known name can
    // hand it back.
    _label->text = _known ? _text : nullptr;
    if (_known) _label->Word(*word);
    Refresh();
}

void UIShip::Label::Word(std::string_view word) {
    // An unchanged name returns early, so repeated refreshes neither look up the key again nor log
    // the same unknown name each time.
    if (word == _word || !_label) return;
    _word.assign(word);
    Apply();
}

const std::string& UIShip::Label::PreText() const {
    static const std::string none;
    return _label ? _label->PreText() : none;
}

void UIShip::Label::PreText(std::string_view text) {
    if (!_label || text == _label->PreText()) return;
    _label->PreText(text);
    if (!_known) Refresh();
}

const std::string& UIShip::Label::PostText() const {
    static const std::string none;
    return _label ? _label->PostText() : none;
}

void UIShip::Label::PostText(std::string_view text) {
    if (!_label || text == _label->PostText()) return;
    _label->PostText(text);
    if (!_known) Refresh();
}

void UIShip::Label::SetValue(size_t index, std::string value) {
    if (!_label) return;
    // The clamp keeps an index above INT32_MAX from turning negative in the cast to int.
    _label->SetValue(static_cast<int>(std::min<size_t>(index, INT32_MAX)), value);
}

void UIShip::Label::Refresh() {
    if (!_label) return;
    if (_known) _label->Refresh();
    else if (_text) _text->SetText(_label->PreText() + _label->PostText());
}

// ---- Panel --------------------------------------------------------------------------------------

UIShip::UIShip(Widget& panel, BaseShip* ship, const std::string& source) : ship(ship), _panel(&panel) {
    // Null both for the player's ship and for a null ship; IsPlayer tells them apart by testing
    // ship as well.
    _ally = dynamic_cast<Ally*>(ship);
    nameText = RequireLabel("nameText", source);
    levelText = RequireLabel("levelText", source);
    levelText.Word("Level");
    damageText = RequireLabel("damageText", source);
    image = Require<WidgetImage>("image", source);
    background = Require<WidgetImage>("background", source);
    imageNew = Require<Widget>("imageNew", source);
    infoButton = Require<WidgetButton>("infoButton", source);
    levelUpButton = Require<WidgetButton>("levelUpButton", source);
    goldText = Require<WidgetText>("goldText", source);
    addDamageText = RequireLabel("addDamageText", source);
    levelUpButton10 = Require<WidgetButton>("levelUpButton10", source);
    goldText10 = Require<WidgetText>("goldText10", source);
    addDamageText10 = RequireLabel("addDamageText10", source);
    levelUpButton100 = Require<WidgetButton>("levelUpButton100", source);
    goldText100 = Require<WidgetText>("goldText100", source);
    addDamageText100 = RequireLabel("addDamageText100", source);
    levelUpButtonMax = Require<WidgetButton>("levelUpButtonMax", source);
    goldTextMax = Require<WidgetText>("goldTextMax", source);
    addDamageTextMax = RequireLabel("addDamageTextMax", source);
    levelUpTextButtonMax = Require<WidgetText>("levelUpTextButtonMax", source);
    panelImageSkills = Require<Widget>("panelImageSkills", source);
    // Icons are stored in number order, so imageSkills[i] is the widget "Skill" plus i, and
    // RefreshSkills can pair it with skill i.
    for (size_t i = 0; i < Ally::levelRequierd.size(); ++i) {
        const std::string name = "Skill" + std::to_string(i);
        auto* icon = dynamic_cast<WidgetImage*>(panelImageSkills->Find(name));
        if (!icon)
            throw std::runtime_error(source + ": " + panelImageSkills->Path() + ": needs the skill icon image \"" + name + "\"");
        imageSkills.push_back(icon);
    }

    // The one-level button needs press and release as well as click, because the length of the
    // press decides between a purchase and the extended buttons.
    _buttons.push_back(levelUpButton->onPress.Subscribe(this, &UIShip::PointerDown));
    _buttons.push_back(levelUpButton->onRelease.Subscribe(this, &UIShip::PointerUp));
    _buttons.push_back(levelUpButton->onClick.Subscribe(this, &UIShip::Click));
    _buttons.push_back(levelUpButton10->onClick.Subscribe([this] { LevelUp(10); }));
    _buttons.push_back(levelUpButton100->onClick.Subscribe([this] { LevelUp(100); }));
    _buttons.push_back(levelUpButtonMax->onClick.Subscribe(this, &UIShip::LevelUpMax));
    _buttons.push_back(infoButton->onClick.Subscribe(this, &UIShip::ShowShipInfo));

    damageType = _ally ? "DPS" : "TapDmg";
    imageNew->visible = false;
    // Must follow the binding above: CoverInfo uses the labels and the skill panel without testing
    // them for null.
    HideExtendedLevelUpButtons();
    _panel->visible = false;
}

UIShip::~UIShip() = default;

template <class T>
T* UIShip::Require(const char* name, const std::string& source) {
    Widget* w = _panel->FindByName(name);
    if (!w) throw std::runtime_error(source + ": " + _panel->Path() + ": missing the widget \"" + name + "\"");
    T* typed = dynamic_cast<T*>(w);
    // The cast alone would also accept a class derived from T, so the widget's own kind must match
    // too, except when T is plain Widget.
    if (!typed || (KindOf<T>() != WidgetKind::Panel && w->Kind() != KindOf<T>()))
        throw std::runtime_error(source + ": " + w->Path() + ": must be a " + std::string(Widget::KindName(KindOf<T>())));
    return typed;
}

UIShip::Label UIShip::RequireLabel(const char* name, const std::string& source) {
    return Label(Require<WidgetText>(name, source));
}

void UIShip::Start() {
    if (IsPlayer()) Show();
}

void UIShip::Show() {
    if (!ship) return;
    if (_panel->visible && _ally) return;
    GameController* gc = GameController::Instance;
    // The player's panel can run Show again while visible; this flag lets that refresh it without
    // subscribing a second time.
    if (!shown) {
        shown = true;
        if (_ally) _followed.push_back(_ally->RefreshSkills.Subscribe(this, &UIShip::RefreshSkills));
        if (gc) {
            _followed.push_back(gc->RefreshTimerAction.Subscribe(this, &UIShip::RefreshTimer));
            _followed.push_back(gc->GoldUpdateAction.Subscribe(this, &UIShip::RefreshGold));
        }
        _followed.push_back(ship->RefreshUI.Subscribe(this, static_cast<void (UIShip::*)()>(&UIShip::Refresh)));
        _followed.push_back(MessageSystem::AttachListener(MessageType::Restart, MessageHandlerDelegate(this, &UIShip::Restart)));
        _followed.push_back(
            MessageSystem::AttachListener(MessageType::NotationChange, MessageHandlerDelegate(this, &UIShip::RefreshMessage)));
    }
    if (_ally) RefreshSkills();
    damageType = _ally ? "DPS" : "TapDmg";
    // Refresh rewords only addDamageText, so the labels of the extended buttons get their damage
    // word here.
    for (Label* label : {&damageText, &addDamageText, &addDamageText10, &addDamageText100, &addDamageTextMax})
        label->Word(damageType);
    // Puts the last purchase far in the past, so that the Refresh below does not take the opening
    // for a quick second purchase.
    lastClick = DateTime::MinValue();
    Refresh();
    // An ally that is already affordable gets its "new" marker here, before the panel becomes
    // visible.
    RefreshGold(CurrentGold());
    _panel->visible = true;
}

void UIShip::Hide() {
    // Dropping the connections goes with clearing shown: the next Show then subscribes afresh, and
    // a hidden panel no longer follows events.
    _followed.clear();
    _panel->visible = false;
    shown = false;
}

double UIShip::CurrentGold() const {
    GameController* gc = GameController::Instance;
    return gc ? gc->Gold() : 0;
}

bool UIShip::NormalPurchase() const {
    // A new ally offers no extended buttons when held either: its first level buys the ship.
    return IsPlayer() || (ship->level > 0 && !ship->AtEvolution());
}

void UIShip::Refresh() {
    if (!ship) return;
    nameText.Word(ship->shipName);
    levelText.PostText(std::string(Const::stringSpace) + std::to_string(ship->level));
    goldText->SetText(Price(ship->levelUpCost));
    // A ship without a picture name leaves the image widget as it was.
    if (!ship->imageSprite.empty()) image->sprite = ship->imageSprite;
    damageText.PreText(NumberFormatter::Format(ship->GetUIDamage()) + std::string(Const::stringSpace));

    if (!ship->AtEvolution()) {
        levelUpButton->color = levelUpTint;
        addDamageText.Word(damageType);
        addDamageText.PreText(Gain(ship->GetLevelDPSIncrease(1)));
        // With the last purchase 300 ms ago the buttons come out; at 700 ms they are redrawn only
        // if already out. Putting them away is left to RefreshTimer, or to the evolution case
        // below.
        if (Milliseconds(CustomDateTime::NowLocal(), lastClick) < quickMilliseconds || showingExtendedButtons) {
            showingExtendedButtons = true;
            ShowExtendedLevelUpButtons();
        }
    } else {
        // An ally at its evolution level: that one level is bought alone.
        levelUpButton->color = evolveTint;
        addDamageText.Word("Evolve");
        addDamageText.PreText("");
        HideExtendedLevelUpButtons();
        showingExtendedButtons = false;
    }
    background->color = ship->level > 0 ? White : Disabled;
    // A level restored free (a load) changes the price without any gold changing.
    RefreshAffordable(CurrentGold());
}

void UIShip::RefreshGold(double gold) {
    if (!ship) return;
    // The marker doubles as the record that the ally was announced: while it is visible, further
    // gold updates send no second AllyAvailable. A purchase or a restart clears it.
    if (_ally && ship->level == 0 && ship->CanBuyLevels(1, gold) && !imageNew->visible) {
        imageNew->visible = true;
        MessageSystem::SendMessage(MessageType::AllyAvailable, nullptr, false);
    }
    RefreshAffordable(gold);
    // More or less gold changes which extended buttons are payable and how many levels the last
    // one offers. They read the gold from the controller, not from this argument.
    if (showingExtendedButtons) ShowExtendedLevelUpButtons();
}

void UIShip::RefreshAffordable(double gold) {
    // Needs a ship; both callers test for null first.
    const bool affordable = ship->CanBuyLevels(1, gold);
    levelUpButton->enabled = affordable;
    goldText->color = affordable ? GoldColor : Disabled;
}

void UIShip::RefreshSkills() {
    if (!_ally) return;
    for (size_t i = 0; i < imageSkills.size(); ++i) {
        WidgetImage* icon = imageSkills[i];
        // Icons beyond the ally's skill list are hidden: with 7 skills, icons 7 and up disappear,
        // and the loop never reads past the list.
        const bool present = i < _ally->skills.size();
        icon->visible = present;
        if (!present) continue;
        const Skill& skill = *_ally->skills[i];
        icon->sprite = skill.ImageName();
        // Skills still to buy are dimmed, so the row reads at a glance.
        icon->color = skill.applied ? White : Disabled;
    }
}

void UIShip::ShowExtendedLevelUpButtons() {
    const double g = CurrentGold();
    const int32_t r = ship->MostLevelsAtOnce();
    const double cost = ship->levelUpCost;
    const float percent = ship->levelUpPercent;

    // The 100-level button is considered only when 10 levels can be bought, and its texts are
    // written only when it is visible, so a hidden button may hold old figures.
    if (ship->CanBuyLevels(10, g)) {
        goldText10->SetText(Price(BaseShip::SumLevelCost(percent, 10, cost)));
        addDamageText10.PreText(Gain(ship->GetLevelDPSIncrease(10)));
        levelUpButton10->visible = true;
        levelUpButton100->visible = ship->CanBuyLevels(100, g);
        if (levelUpButton100->visible) {
            goldText100->SetText(Price(BaseShip::SumLevelCost(percent, 100, cost)));
            addDamageText100.PreText(Gain(ship->GetLevelDPSIncrease(100)));
        }
    } else {
        levelUpButton10->visible = false;
        levelUpButton100->visible = false;
    }

    // Without a price there is nothing sensible to count (and no end to the count).
    maxLevelUp = cost > 0 ? std::min(r, ship->MaxLevelUp(g)) : 0;
    // maxLevelUp is the smaller of what the gold buys and what the ship allows at once: gold for
    // 57 levels with a limit of 25 gives 25.
    const double pm = BaseShip::SumLevelCost(percent, maxLevelUp, cost);
    // Counts up to 3 are not worth a button, and 10 or 100 would repeat a fixed one. The price
    // test keeps the button hidden if the summed price comes out above the gold.
    levelUpButtonMax->visible = maxLevelUp > 3 && maxLevelUp != 10 && maxLevelUp != 100 && g >= pm;
    if (levelUpButtonMax->visible) {
        goldTextMax->SetText(Price(pm));
        addDamageTextMax.PreText(Gain(ship->GetLevelDPSIncrease(maxLevelUp)));
        levelUpTextButtonMax->SetText("\u00D7" + std::to_string(maxLevelUp));
    }
    CoverInfo();
}

void UIShip::HideExtendedLevelUpButtons() {
    levelUpButton10->visible = false;
    levelUpButton100->visible = false;
    levelUpButtonMax->visible = false;
    CoverInfo();
}

void UIShip::CoverInfo() {
    // The extended buttons come out over the name, the figures and the skill icons, which step aside
    // meanwhile rather than show through.
    const bool covered = levelUpButton10->visible || levelUpButton100->visible || levelUpButtonMax->visible;
    for (const Label* label : {&nameText, &levelText, &damageText}) label->Text()->visible = !covered;
    // The player's ship has no skill row, so this panel stays hidden for it whether covered or
    // not.
    panelImageSkills->visible = _ally && !covered;
}

// Has to test each widget that HideExtendedLevelUpButtons and CoverInfo set. RefreshTimer returns
// early on true, so a widget left out here could stay in the wrong state.
bool UIShip::Settled() const {
    // What HideExtendedLevelUpButtons would leave: no extended button out, nothing stepped aside.
    return !levelUpButton10->visible && !levelUpButton100->visible && !levelUpButtonMax->visible &&
           nameText.Text()->visible && levelText.Text()->visible && damageText.Text()->visible &&
           panelImageSkills->visible == (_ally != nullptr);
}

void UIShip::LevelUp(int amount) {
    if (!ship) return;
    const int32_t before = ship->level;
    ship->LevelUp(amount, true);
    // A purchase the gold does not pay for changes nothing: the marker stays, the next ally stays
    // hidden, and it is no purchase for the extended buttons.
    if (ship->level == before) return;
    if (imageNew->visible && _ally) {
        imageNew->visible = false;
        MessageSystem::SendMessage(MessageType::AllyBought, nullptr, false);
    }
    // Stamped after the ship's LevelUp, so a Refresh raised during the purchase still measures
    // from the previous one. Stamped earlier, a single purchase would look like a quick second one
    // and bring out the extended buttons.
    lastClick = CustomDateTime::NowLocal();
    // Any purchase that raised the level reveals the next ally, and a panel already visible is
    // left alone.
    if (NextAlly && !NextAlly->Panel().visible) NextAlly->Show();
}

void UIShip::LevelUpMax() {
    // Uses the count from the last drawing of the extended buttons, which is 0 until they have
    // been drawn or when the ship has no price.
    if (!ship || maxLevelUp <= 0) return;
    const int32_t before = ship->level;
    ship->LevelUp(maxLevelUp, true);
    if (ship->level != before) lastClick = CustomDateTime::NowLocal();
}

void UIShip::ShowShipInfo() {
    if (_ally && UIAllyInfo::Instance) UIAllyInfo::Instance->Show(_ally);
}

void UIShip::PointerDown() {
    timeDown = CustomDateTime::NowLocal();
    isDown = true;
}

void UIShip::PointerUp() { isDown = false; }

void UIShip::Click() {
    isDown = false;
    // PointerUp leaves timeDown alone, so the press can still be measured here: 499 ms buys, 500
    // ms does not.
    if (!ship || Milliseconds(CustomDateTime::NowLocal(), timeDown) >= quickMilliseconds) return;  // a hold buys nothing
    // Shift and Ctrl buy up to 10 or 100 levels: like the maximum button, as many as the gold pays for
    // and the next evolution allows (an evolution alone), so a click on the usable button always buys.
    const int asked = bulkKeys ? bulkKeys->Amount() : 1;
    // With Shift held and gold for 4 levels, asked is 10 and amount becomes 4. If the count comes
    // back as 0, the next line still asks for one level and the ship decides.
    const int amount = asked == 1 ? 1 : ship->AffordableLevels(asked, CurrentGold());
    LevelUp(std::max(amount, 1));
}

void UIShip::RefreshTimer() {
    if (!ship) return;
    // Nothing held and nothing out, as nearly every tick of every panel finds it: there is nothing to
    // time, so the clock is not even read.
    if (!isDown && !showingExtendedButtons && Settled()) return;
    const DateTime now = CustomDateTime::NowLocal();
    if (isDown && Milliseconds(now, timeDown) >= quickMilliseconds && NormalPurchase()) {
        // Each tick of a hold renews the stamp, so the two seconds start at about the release: a
        // button held for 3 s keeps the extended ones out until about 5 s after the press.
        lastClick = now;
        // Drawn once as they come out; during the rest of the hold RefreshGold and Refresh keep
        // the figures current.
        if (!showingExtendedButtons) {
            showingExtendedButtons = true;
            ShowExtendedLevelUpButtons();
        }
    }
    // Also reached with no extended button out when the panel is not settled, and then restores
    // the name, figures and skill row.
    if (Milliseconds(now, lastClick) > extendedMilliseconds) {
        HideExtendedLevelUpButtons();
        showingExtendedButtons = false;
    }
}

bool UIShip::Restart(BaseMessage*) {
    if (imageNew->visible) imageNew->visible = false;
    return false;
}

bool UIShip::RefreshMessage(BaseMessage*) {
    // Rewrites the price, damage and gain in the new notation, and the extended buttons' amounts
    // if they are out; hidden ones are written anew when next shown.
    Refresh();
    return false;
}

}  // namespace game
