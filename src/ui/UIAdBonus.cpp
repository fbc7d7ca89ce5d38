/*
 * Runs one reward offer at a time. Show stores the paying callback in bonusAction, picks the panel
 * of choices and opens the window; a button then leads to GrantNormalBonus, to ShowVideo and on to
 * AdResult, or to Close. A non-empty bonusAction is what marks an offer as live, so each ending
 * empties it and a late video result pays nothing.
 */
#include "ui/UIAdBonus.h"

#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "lang/EnumWords.h"
#include "lang/LanguageUpdater.h"
#include "platform/NativeBridge.h"
#include "presentation/SoundController.h"

namespace game {

using namespace engine;

UIAdBonus* UIAdBonus::Instance = nullptr;

UIAdBonus::UIAdBonus(Widget& root, const std::string& source) : Window(root) {
    titleText = Require<WidgetText>(root, "titleText", WidgetKind::Text, source);
    bonusText = Require<WidgetText>(root, "bonusText", WidgetKind::Text, source);
    bonusImage = Require<WidgetImage>(root, "bonusImage", WidgetKind::Image, source);
    textAd = Require<WidgetText>(root, "textAd", WidgetKind::Text, source);
    panelYesNo = Require<Widget>(root, "panelYesNo", WidgetKind::Panel, source);
    panelNormal5X = Require<Widget>(root, "panelNormal5X", WidgetKind::Panel, source);
    panelNoAds = Require<Widget>(root, "panelNoAds", WidgetKind::Panel, source);
    panelNoAdsYesNo = Require<Widget>(root, "panelNoAdsYesNo", WidgetKind::Panel, source);
    button5X = Require<WidgetButton>(root, "button5X", WidgetKind::Button, source);
    _titleLabel = std::make_unique<LanguageUpdater>(titleText, EnumWords::SuperRewards);
    _bonusLabel = std::make_unique<LanguageUpdater>(bonusText, EnumWords::RewardGold);
    _adLabel = std::make_unique<LanguageUpdater>(textAd, EnumWords::NoAdsDesktopReward);
    for (LanguageUpdater* label : {_titleLabel.get(), _bonusLabel.get(), _adLabel.get()}) label->Start();
    // The subscriptions are kept in _buttons for the window's lifetime. The four larger-reward
    // buttons share ShowVideo, which decides by noAds and hasAd, not by which button was pressed.
    auto bind = [&](const char* name, void (UIAdBonus::*method)()) {
        _buttons.push_back(Require<WidgetButton>(root, name, WidgetKind::Button, source)->onClick.Subscribe(this, method));
    };
    bind("normalButton", &UIAdBonus::GrantNormalBonus);
    bind("button5X", &UIAdBonus::ShowVideo);
    bind("noAds5XButton", &UIAdBonus::ShowVideo);
    bind("yesButton", &UIAdBonus::ShowVideo);
    bind("noAdsYesButton", &UIAdBonus::ShowVideo);
    bind("noButton", &UIAdBonus::Close);
    bind("noAdsNoButton", &UIAdBonus::Close);
    bind("closeButton", &UIAdBonus::Close);
    // Set last, so a constructor that throws on a missing widget leaves the previous Instance in
    // place.
    Instance = this;
}

UIAdBonus::~UIAdBonus() {
    // A window destroyed after a newer one took over must not clear the newer one's Instance.
    if (Instance == this) Instance = nullptr;
}

void UIAdBonus::Show(TimedBonusType bonusType, std::string_view titleWord, std::string_view bonusWord,
                     std::string_view value, std::function<void(bool)> action) {
    if (SoundController* sound = SoundController::Instance) sound->PlaySound(openSound, 1);
    // Without a bridge (a test's scene) the panel behaves as the desktop's: a video is always there.
    NativeBridge* bridge = NativeBridge::Instance;
    // Read once per offer: ShowVideo later relies on this value and does not ask the bridge again.
    hasAd = bridge ? bridge->RewardVideoAvailable() : true;
    // All four are hidden first because the window is reused; exactly one is shown again below.
    for (Widget* panel : {panelYesNo, panelNormal5X, panelNoAds, panelNoAdsYesNo}) panel->visible = false;
    const GameController* gc = GameController::Instance;
    const bool noAds = gc && gc->noAds;
    // The DPS bonus has no smaller reward, so it gets a yes or no choice whatever hasAd says. For
    // another type with advertisements on and no video ready, panelNormal5X appears with the
    // NoVideo line and button5X disabled, leaving the normal reward.
    if (bonusType == TimedBonusType::dpsExtra) {
        Widget* panel = noAds ? panelNoAdsYesNo : panelYesNo;
        panel->visible = true;
        _adLabel->Word(noAds ? EnumWords::NoAds_DPSBonus : EnumWords::NoAdsDesktopDPSBonus);
    } else if (!noAds) {
        panelNormal5X->visible = true;
        _adLabel->Word(hasAd ? EnumWords::NoAdsDesktopReward : EnumWords::NoVideo);
        button5X->enabled = hasAd;
    } else {
        panelNoAds->visible = true;
        _adLabel->Word(EnumWords::NoAds_TimedBonus);
    }
    // Showing again while the panel is open replaces the offer in place: the earlier action is
    // dropped unpaid and the window is not reopened.
    bonusAction = std::move(action);
    _type = bonusType;
    _titleLabel->Word(EnumWordsFromName(titleWord).value_or(EnumWords::SuperRewards));
    const std::string values[] = {std::string(value)};
    _bonusLabel->SetValues(values);
    _bonusLabel->Word(EnumWordsFromName(bonusWord).value_or(EnumWords::RewardGold));
    bonusImage->sprite = std::string(PicturePrefix) + std::string(TimedBonusTypeName(bonusType));
    if (!IsOpen()) Window::Show();
}

const std::string& UIAdBonus::RewardText() const { return bonusText->Text(); }

void UIAdBonus::GrantNormalBonus() {
    // Called with false for the plain amount; Close then empties the action, so a second click
    // pays nothing.
    if (bonusAction) bonusAction(false);
    Close();
}

void UIAdBonus::ShowVideo() {
    const GameController* gc = GameController::Instance;
    const bool noAds = gc && gc->noAds;
    NativeBridge* bridge = NativeBridge::Instance;
    if (!noAds && hasAd) {
        if (!bridge) {
            AdResult(true);
            return;
        }
        // The answer may come within the call (the desktop's) or later, on the main thread.
        _videoResult = bridge->VideoRewardResultAction.Subscribe(this, &UIAdBonus::AdResult);
        // The subscription has to exist before this call, or an answer given inside it would be
        // missed. By the time it returns the offer may already be over, so nothing here touches
        // the offer afterwards.
        bridge->ShowVideoReward();
        return;
    }
    // Reached with advertisements off or with no video ready at Show. In the second case an
    // interstitial is requested instead, and the larger reward is paid at once without waiting for
    // its outcome.
    if (!noAds && bridge) bridge->ShowInterstitial();
    AdResult(true);
}

void UIAdBonus::AdResult(bool result) {
    _videoResult = {};
    // Taken first: a reward that opens another offer (none does yet) must not be closed by this one.
    std::function<void(bool)> action = std::move(bonusAction);
    // A moved-from std::function is not guaranteed to be empty, so it is cleared explicitly;
    // HasOffer and a repeated result depend on that.
    bonusAction = nullptr;
    // A false result is passed on too, and the callback decides what it pays.
    if (action) action(result);
    if (IsOpen()) Window::Close();
}

// The action and the video subscription are dropped even when the window is not open, so a result
// arriving later finds nothing to pay.
void UIAdBonus::Close() {
    bonusAction = nullptr;
    _videoResult = {};
    if (IsOpen()) Window::Close();
}

}  // namespace game
