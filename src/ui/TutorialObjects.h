#pragma once
// The first-run tutorial in the scene: its state machine ("Tutorial/Tutorial"), the layer it draws over the
// HUD ("UI/TutorialLayer": the mask, the hands, the text box), the controls its steps refer to, and the
// operations the machine's states call. The part reached lives in the game controller's tutorialPart
// (saved with the game), so an interrupted tutorial resumes at the start of its part; -1 is finished.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "lang/LanguageUpdater.h"
#include "ui/HidePanelControlController.h"
#include "ui/TutorialMachine.h"

namespace engine {
class Widget;
class WidgetButton;
class WidgetScrollArea;
class WidgetText;
}  // namespace engine

namespace game {

class TutorialObjects {
public:
    static TutorialObjects* Instance;
    static constexpr std::string_view MachinePath = "Tutorial/Tutorial";
    static constexpr std::string_view LayoutPath = "UI/TutorialLayer";
    // Where ScrollVertical moves a list: far enough down for any list, which stops at its end.
    static constexpr float ScrollDown = 2000;

    // Mounts the layer under the HUD's root, before `before` (null: on top), and loads the machine.
    // Throws std::runtime_error naming the file when the layer or the machine is missing or malformed.
    TutorialObjects(engine::Widget& hud, engine::Widget* before);
    // The same with a machine given (tests).
    TutorialObjects(engine::Widget& hud, engine::Widget* before, std::unique_ptr<TutorialMachine> machine);
    ~TutorialObjects();
    TutorialObjects(const TutorialObjects&) = delete;
    TutorialObjects& operator=(const TutorialObjects&) = delete;

    // At every load: a finished tutorial fires "Finish" and starts the timed bonuses; otherwise the
    // machine starts again at the saved part (and parts 3 to 5 start the timed bonuses at once).
    void Init();
    // Ends the tutorial where it stands, as its last step does (the console's "tutorial skip").
    void Skip();
    // What the last step does: the machine stops, the part becomes -1, the daily bonus is offered
    // now or once network time arrives.
    void Finish();

    // The operations the machine's states call.
    void SetTutorialPart(int part);
    void CanHitTimedBonus(int enable);
    void ResetScroll();
    void ScrollVertical(int index);
    HidePanelControlController& Mask() { return _mask; }
    const HidePanelControlController& Mask() const { return _mask; }

    // The asset's buttons and lists, looked up when a step needs them: the ship panels are only built
    // once the first game is loaded, and built again by a reload. Null when the path finds nothing.
    engine::WidgetButton* Button(int index) const;
    engine::WidgetScrollArea* Scroll(int index) const;
    engine::Widget* Target(int index) const;

    // What the parameters are read from (set by the scene): the ship tab's page, the boss button, the
    // reward panel.
    engine::Widget* playerTabPanel = nullptr;
    engine::Widget* bossButton = nullptr;
    engine::Widget* rewardPanel = nullptr;

    // The step's text (TutorialSetText sets its key and shows it).
    LanguageUpdater text;
    void ShowText(EnumWords word);
    bool TextShown() const;

    // The asset's widget paths that this HUD cannot have: a path must find its widget (a button for
    // "buttons", a scrolling list for "scrolls"), except inside the ship lists, whose rows are only made
    // once a game is loaded; there the list itself must exist.
    std::vector<std::string> CheckPaths() const;

    TutorialMachine& Machine() { return *_machine; }
    const TutorialMachine& Machine() const { return *_machine; }
    engine::Widget& Layer() const { return *_layer; }
    engine::WidgetButton& Box() const { return *_box; }

    // One evaluation of the machine and the layer laid out again (the frame loop's late update, after
    // the tasks have moved the game on).
    void LateUpdate();

private:
    void OnStateEntered(const TutorialMachine::State& state);
    void OnCall(const TutorialCall& call);
    void PlaceBox();
    void HideLayer();
    engine::Widget* Resolve(const std::string& path) const;

    engine::Widget* _hud;
    engine::Widget* _layer = nullptr;
    engine::WidgetButton* _box = nullptr;
    engine::WidgetText* _next = nullptr;
    std::unique_ptr<TutorialMachine> _machine;
    HidePanelControlController _mask;
    engine::Connection _lateUpdate;
};

}  // namespace game
