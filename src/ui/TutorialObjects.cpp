/*
 * Connects the tutorial's machine to the HUD and the game. It mounts the tutorial's layer,
 * evaluates the machine in each late update, and turns the states it enters and the calls they
 * make into text, mask, scrolling and timed bonus changes. Init starts the machine at the saved
 * part or leaves it off, and Finish, reached from Skip or from the last state's exit, closes
 * everything down. Widgets named in the asset are looked up by path when needed, since the HUD may
 * rebuild them.
 */
#include "ui/TutorialObjects.h"

#include <algorithm>
#include <stdexcept>

#include "bonuses/TimedBonus.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetScrollArea.h"
#include "engine/WidgetText.h"
#include "lang/LanguageSet.h"
#include "ui/TutorialBehaviours.h"
#include "ui/UIController.h"
#include "ui/UIDailyBonus.h"
#include "ui/Window.h"

namespace game {

TutorialObjects* TutorialObjects::Instance = nullptr;

namespace {

// The text box: its size, its distance from the control it talks about, and where it goes when no
// control is uncovered (low, between the fleet and the tab bar, clear of the enemy).
constexpr float BoxGap = 36;
constexpr float BoxDefaultY = 1420;
constexpr float BoxTop = 280;      // under the currency bar
constexpr float BoxBottom = 1770;  // over the tab bar

engine::Widget* Mount(engine::Widget& hud, engine::Widget* before) {
    std::string source;
    return hud.InsertChild(Window::LoadLayout(TutorialObjects::LayoutPath, source), before);
}

// Finds a widget of the layout by name and type, and throws if it is absent or of another type.
// The pointers taken in the constructor can therefore be used without null checks.
template <class T>
T* Need(engine::Widget& layer, std::string_view name) {
    auto* w = dynamic_cast<T*>(layer.FindByName(name));
    if (!w) throw std::runtime_error(std::string(TutorialObjects::LayoutPath) + ": missing the widget \"" + std::string(name) + "\"");
    return w;
}

}  // namespace

TutorialObjects::TutorialObjects(engine::Widget& hud, engine::Widget* before)
    : TutorialObjects(hud, before, TutorialMachine::Load(MachinePath)) {}

// The initialisers build on one another: _box is looked up in _layer, and _next in _box. Members
// are initialised in the order they are declared, so the class must keep these in the same order.
TutorialObjects::TutorialObjects(engine::Widget& hud, engine::Widget* before, std::unique_ptr<TutorialMachine> machine)
    : text(nullptr, EnumWords::TutorialP0Step1),
      _hud(&hud),
      _layer(Mount(hud, before)),
      _box(Need<engine::WidgetButton>(*_layer, "Box")),
      _next(Need<engine::WidgetText>(*_box, "Next")),
      _machine(std::move(machine)),
      _mask(Need<engine::Widget>(*_layer, "MaskTop"), Need<engine::Widget>(*_layer, "MaskLeft"),
            Need<engine::Widget>(*_layer, "MaskRight"), Need<engine::Widget>(*_layer, "MaskBottom")) {
    if (!_machine) throw std::runtime_error("the tutorial has no machine");
    text.text = Need<engine::WidgetText>(*_box, "Text");
    // One empty slot per target; OnCall and LateUpdate fill a slot when its target is the one to
    // uncover.
    _mask.targets.assign(_machine->targets.size(), nullptr);
    _machine->onStateEntered = [this](const TutorialMachine::State& state) { OnStateEntered(state); };
    _machine->onCall = [this](const TutorialCall& call) { OnCall(call); };
    HideLayer();
    // Set only after the widgets have been found, so a layout that throws above leaves no pointer
    // to a half-built object.
    Instance = this;
    _lateUpdate = engine::FrameLoop::Instance().lateUpdate.Subscribe(this, &TutorialObjects::LateUpdate);
}

TutorialObjects::~TutorialObjects() {
    _lateUpdate.Disconnect();
    if (_machine) _machine->Restart();  // lets go of any button it listens to
    // Cleared only if it still points here, so that destroying an older object does not unhook a
    // newer one.
    if (Instance == this) Instance = nullptr;
}

engine::Widget* TutorialObjects::Resolve(const std::string& path) const { return _hud->Lookup(path); }

// Gives null for an index out of range, a path that leads nowhere, or a widget that is not a
// button. Callers have to test the result.
engine::WidgetButton* TutorialObjects::Button(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _machine->buttons.size()) return nullptr;
    return dynamic_cast<engine::WidgetButton*>(Resolve(_machine->buttons[static_cast<size_t>(index)]));
}

engine::WidgetScrollArea* TutorialObjects::Scroll(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _machine->scrolls.size()) return nullptr;
    return dynamic_cast<engine::WidgetScrollArea*>(Resolve(_machine->scrolls[static_cast<size_t>(index)]));
}

engine::Widget* TutorialObjects::Target(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _machine->targets.size()) return nullptr;
    return Resolve(_machine->targets[static_cast<size_t>(index)]);
}

std::vector<std::string> TutorialObjects::CheckPaths() const {
    std::vector<std::string> problems;
    const std::string source = engine::Resources::ResolveFile(MachinePath).value_or(std::string(MachinePath));
    // Panel stands for any kind of widget here, so the targets only have to exist, while buttons
    // and scrolls must also be of their own kind.
    auto check = [&](const std::vector<std::string>& paths, const char* list, engine::WidgetKind kind) {
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string& path = paths[i];
            const std::string where = source + ": " + list + "[" + std::to_string(i) + "] \"" + path + "\"";
            // For a path into a list, only the list is checked and not the row. In
            // "Shop/List/Item" the match is at 4, and the first 4 + 5 characters give "Shop/List".
            const size_t rows = path.find("/List/");
            if (rows != std::string::npos) {
                if (!dynamic_cast<engine::WidgetScrollArea*>(Resolve(path.substr(0, rows + 5))))
                    problems.push_back(where + ": the HUD has no list " + path.substr(0, rows + 5));
                continue;
            }
            const engine::Widget* w = Resolve(path);
            if (!w) problems.push_back(where + ": the HUD has no such widget");
            else if (kind != engine::WidgetKind::Panel && w->Kind() != kind)
                problems.push_back(where + ": must be a " + std::string(engine::Widget::KindName(kind)));
        }
    };
    check(_machine->buttons, "buttons", engine::WidgetKind::Button);
    check(_machine->scrolls, "scrolls", engine::WidgetKind::ScrollArea);
    check(_machine->targets, "targets", engine::WidgetKind::Panel);
    return problems;
}

void TutorialObjects::Init() {
    GameController* gc = GameController::Instance;
    const int part = gc ? gc->tutorialPart : -1;
    // A negative part means the tutorial is over, and a missing GameController is treated the same
    // way. The machine stays off, and timed bonuses can be hit and are started at once.
    if (part < 0) {
        _machine->enabled = false;
        _machine->SetTrigger(TutorialMachine::FinishTrigger);
        HideLayer();
        TimedBonus::canHit = true;
        if (gc) gc->StartTimedBonuses(0);
        return;
    }
    // Progress inside a part is not kept: the part starts over, from a machine started over.
    _machine->Restart();
    HideLayer();
    _machine->enabled = true;
    // Must follow Restart, which clears the triggers. Part numbers are also trigger numbers, so
    // part 2 sets "Part2", and a saved part above 6 is held at "Part6".
    _machine->SetTrigger(std::min(part, TutorialMachine::PartCount - 1));
    if (part >= 3 && part <= 5 && gc) gc->StartTimedBonuses(0);
}

void TutorialObjects::Skip() {
    if (!_machine->enabled) return;
    // Restart plays no exits, so TutorialFinished cannot call Finish a first time before the call
    // below.
    _machine->Restart();  // the step's listeners go with it
    Finish();
}

void TutorialObjects::Finish() {
    _machine->enabled = false;
    HideLayer();
    TimedBonus::canHit = true;
    GameController* gc = GameController::Instance;
    if (!gc) return;
    // Read before the part is overwritten. If a state's call has already set the part to -1, the
    // timed bonuses are not started again here, but the daily bonus is still offered.
    const bool wasRunning = gc->tutorialPart != -1;
    gc->tutorialPart = -1;
    // A tutorial skipped before its bonus part leaves no timed bonus flying otherwise.
    if (wasRunning) gc->StartTimedBonuses(0);
    if (gc->uiController) gc->uiController->DailyBonus().OfferWhenDue();
}

void TutorialObjects::SetTutorialPart(int part) {
    if (GameController* gc = GameController::Instance) gc->tutorialPart = part;
}

void TutorialObjects::CanHitTimedBonus(int enable) { TimedBonus::canHit = enable != 0; }

void TutorialObjects::ResetScroll() {
    // Lists that cannot be found are skipped, and the others still go back to their start.
    for (size_t i = 0; i < _machine->scrolls.size(); ++i)
        if (engine::WidgetScrollArea* list = Scroll(static_cast<int>(i))) list->SetContentOffset({0, 0});
}

void TutorialObjects::ScrollVertical(int index) {
    if (engine::WidgetScrollArea* list = Scroll(index)) list->SetContentOffset({0, ScrollDown});
}

void TutorialObjects::ShowText(EnumWords word) {
    text.Word(word);
    text.Start();
    _box->visible = true;
}

bool TutorialObjects::TextShown() const { return _box->visible; }

void TutorialObjects::HideLayer() {
    _box->visible = false;
    _next->visible = false;
    _mask.SetHidePanel(-1);
}

void TutorialObjects::OnStateEntered(const TutorialMachine::State& state) {
    // Each state shows exactly what it sets: the last step's text and mask go with it.
    HideLayer();
    // The box itself is the button of the steps that only wait for the player to read them on.
    for (const auto& behaviour : state.behaviours) {
        const auto* click = dynamic_cast<const TutorialCheckClick*>(behaviour.get());
        // Compares the widgets, not indices or paths, so it holds wherever the box stands in
        // "buttons". An unresolved button is null and never matches, as _box is not null.
        if (click && Button(click->buttonIndex) == _box) {
            _next->visible = true;
            _next->SetText(LanguageSet::GetText(EnumWords::TutorialNext));
        }
    }
}

void TutorialObjects::OnCall(const TutorialCall& call) {
    GameController* gc = GameController::Instance;
    switch (call.kind) {
        case TutorialCall::Kind::SetTutorialPart: SetTutorialPart(call.argument); break;
        case TutorialCall::Kind::CanHitTimedBonus: CanHitTimedBonus(call.argument); break;
        case TutorialCall::Kind::ResetScroll: ResetScroll(); break;
        case TutorialCall::Kind::ScrollVertical: ScrollVertical(call.argument); break;
        case TutorialCall::Kind::SetHidePanel:
            // The slot is filled before the mask is told to use it, because it starts out null.
            // For -1 there is no slot, and the mask just gets the number.
            if (call.argument >= 0 && static_cast<size_t>(call.argument) < _mask.targets.size())
                _mask.targets[static_cast<size_t>(call.argument)] = Target(call.argument);
            _mask.SetHidePanel(call.argument);
            break;
        case TutorialCall::Kind::SetHand: _mask.SetHand(call.argument); break;
        case TutorialCall::Kind::StartTimedBonuses:
            if (gc) gc->StartTimedBonuses(call.argument);
            break;
        case TutorialCall::Kind::GenerateTimedBonus:
            if (gc) gc->GenerateTimedBonus();
            break;
    }
}

void TutorialObjects::PlaceBox() {
    const float height = _box->rect.height;
    float y = BoxDefaultY;
    const float textY = _machine->Current().textY;
    // A height given by the state wins over the mask's gap, and 0 counts as given.
    if (textY >= 0) {
        y = textY;
    } else if (_mask.Shown()) {
        // Beside the gap, on the side with room, so the box never covers the control it is about.
        const engine::Rect gap = _mask.Gap();
        const float above = gap.y - BoxGap - height;
        const float below = gap.y + gap.height + BoxGap;
        const bool roomAbove = above >= BoxTop;
        const bool roomBelow = below + height <= BoxBottom;
        // A gap in the lower half tries above first, one in the upper half below. With a gap at
        // 1000 and a box 300 high, above is 1000 - 36 - 300 = 664, which passes the 280 limit. If
        // the preferred side is too tight the other is taken untested.
        if (gap.y + gap.height / 2 > engine::Widget::CanvasHeight / 2) y = roomAbove ? above : below;
        else y = roomBelow ? below : above;
    }
    // Keeps the box on the canvas when neither side had room. The box must not be taller than the
    // canvas, since std::clamp needs its lower bound to be no more than the upper.
    _box->rect.y = std::clamp(y, 0.0f, engine::Widget::CanvasHeight - height);
}

void TutorialObjects::LateUpdate() {
    if (!_machine->enabled) return;
    _machine->Evaluate(engine::FrameLoop::Instance().DeltaTime());
    // Tested again because the evaluation may have ended the tutorial and hidden the layer, which
    // then needs no placing.
    if (!_machine->enabled) return;
    // The uncovered control is looked up again each frame: it slides with its tab, scrolls with its
    // list, and a reload builds the ship panels anew.
    const int index = _mask.Index();
    if (index >= 0) {
        _mask.targets[static_cast<size_t>(index)] = Target(index);
        // A target that is not there at the moment is skipped without a refresh, and looked for
        // again next frame.
        if (_mask.targets[static_cast<size_t>(index)]) _mask.Refresh();
    }
    // Comes after the refresh, since the box is placed from the mask's current gap.
    PlaceBox();
}

}  // namespace game
