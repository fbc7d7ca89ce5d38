#pragma once
// The behaviours the tutorial's states carry. They reach the game through TutorialObjects::Instance,
// so a machine runs without one (a test's, the content check's) and simply finds nothing to read.
#include <string_view>

#include "engine/Connection.h"
#include "lang/EnumWords.h"
#include "ui/TutorialMachine.h"

namespace engine {
class WidgetButton;
}

namespace game {

// Shows the step's text (a language key) in the tutorial's box.
class TutorialSetText : public TutorialBehaviour {
public:
    explicit TutorialSetText(EnumWords word) : word(word) {}
    void OnStateEnter(TutorialMachine& machine) override;
    std::string_view TypeName() const override { return "TutorialSetText"; }
    EnumWords word;
    EnumWords text = EnumWords::Player;  // the key it last showed
};

// Waits for one press of a registered button, then fires its trigger ("NextStep" unless told otherwise).
// The press is heard once: the listener goes with the first press, and with the state.
class TutorialCheckClick : public TutorialBehaviour {
public:
    TutorialCheckClick(int buttonIndex, int trigger) : buttonIndex(buttonIndex), trigger(trigger) {}
    void OnStateEnter(TutorialMachine& machine) override;
    void OnStateExit(TutorialMachine& machine) override { Cancel(); }
    void Cancel() override;
    std::string_view TypeName() const override { return "TutorialCheckClick"; }
    bool Listening() const { return _press.Connected(); }
    int buttonIndex;
    int trigger;
    engine::WidgetButton* button = nullptr;  // taken when the state is entered
    TutorialMachine* anim = nullptr;

private:
    void OnClick();
    engine::Connection _press;
};

// Fires "BossFight" on every evaluation in which the current enemy is a boss.
class TutorialCheckEnemy : public TutorialBehaviour {
public:
    void OnStateUpdate(TutorialMachine& machine) override;
    std::string_view TypeName() const override { return "TutorialCheckEnemy"; }
};

// Feeds the machine the game's state as its parameters, on entering and on every evaluation.
class TutorialReadParameters : public TutorialBehaviour {
public:
    void OnStateEnter(TutorialMachine& machine) override { Read(machine); }
    void OnStateUpdate(TutorialMachine& machine) override { Read(machine); }
    std::string_view TypeName() const override { return "TutorialReadParameters"; }
    static void Read(TutorialMachine& machine);
};

// Leaving its state ends the tutorial: the machine stops, the part becomes -1, and the daily bonus is
// offered now or when network time comes.
class TutorialFinished : public TutorialBehaviour {
public:
    void OnStateExit(TutorialMachine& machine) override;
    std::string_view TypeName() const override { return "TutorialFinished"; }
};

}  // namespace game
