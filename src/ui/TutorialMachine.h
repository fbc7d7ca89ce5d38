#pragma once
// The first-run tutorial's state machine: named states, each with the calls it makes when entered and
// the behaviours attached to it, and transitions fired by triggers, by conditions on the parameters the
// game feeds it, or by time spent in the state. The machine itself knows nothing of the game: its
// behaviours (TutorialBehaviours.h) read the game and fire triggers, and its calls go to whoever set
// onCall (TutorialObjects). The whole machine is content, read from "Tutorial/Tutorial".
//
// The vocabulary is fixed here, so the asset can be checked before play: the triggers "Part0" to
// "Part6", "Finish", "NextStep" and "BossFight", and the parameters below.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lang/EnumWords.h"

namespace game {

class TutorialMachine;

// Attached to one state; the machine calls it as the state is entered, on every evaluation while it
// is current, and as it is left.
class TutorialBehaviour {
public:
    virtual ~TutorialBehaviour();
    virtual void OnStateEnter(TutorialMachine& machine) {}
    virtual void OnStateUpdate(TutorialMachine& machine) {}
    virtual void OnStateExit(TutorialMachine& machine) {}
    // The machine was restarted while in this state: let go of what OnStateEnter took, do nothing else.
    virtual void Cancel() {}
    virtual std::string_view TypeName() const = 0;
};

// What a state asks of the game when it is entered ("SetTutorialPart" 3, "SetHidePanel" 2, ...).
struct TutorialCall {
    enum class Kind {
        SetTutorialPart,
        CanHitTimedBonus,
        ResetScroll,
        ScrollVertical,
        SetHidePanel,
        SetHand,
        StartTimedBonuses,
        GenerateTimedBonus
    };
    Kind kind = Kind::ResetScroll;
    int argument = 0;
    static std::string_view Name(Kind kind);
};

class TutorialMachine {
public:
    // Triggers, by number.
    static constexpr int PartCount = 7;  // "Part0" to "Part6"
    static constexpr int FinishTrigger = PartCount;
    static constexpr int NextStepTrigger = PartCount + 1;
    static constexpr int BossFightTrigger = PartCount + 2;
    static constexpr int TriggerCount = PartCount + 3;
    static std::string TriggerName(int trigger);
    // -1 for a name outside the vocabulary.
    static int TriggerIndex(std::string_view name);

    // Parameters, written by TutorialReadParameters (booleans are 0 or 1). The last two tell a step
    // that the boss can be called again and that the reward panel is open, which no other parameter shows.
    enum Parameter { Gold, PlayerTab, PlayerLevel, HasAutoShooter, PreRelicGold, Level, HasAlly, BossButton, RewardPanel, ParameterCount };
    static constexpr std::array<std::string_view, ParameterCount> ParameterNames = {
        "Gold", "PlayerTab", "PlayerLevel", "HasAutoShooter", "PreRelicGold", "Level", "HasAlly", "BossButton", "RewardPanel"};
    static constexpr std::array<bool, ParameterCount> ParameterIsBool = {false, true, false, true, false, false, true, true, true};

    struct Condition {
        enum class Op { Less, LessEqual, Equal, NotEqual, GreaterEqual, Greater };
        Parameter parameter = Gold;
        Op op = Op::Equal;
        int64_t value = 0;
        bool Holds(int64_t actual) const;
    };
    struct Transition {
        size_t to = 0;
        int trigger = -1;       // -1: none needed
        float after = -1;       // seconds in the state first; -1: no wait
        std::vector<Condition> conditions;
    };
    struct State {
        std::string name;
        std::vector<TutorialCall> calls;
        std::vector<std::unique_ptr<TutorialBehaviour>> behaviours;
        std::vector<Transition> transitions;
        // Where the text box's top goes on the canvas; below 0: placed clear of the uncovered control.
        float textY = -1;
    };

    // The machine described by the asset's JSON (see resources/Tutorial/Tutorial.json). Throws
    // std::runtime_error naming the source and the entry ("Tutorial/Tutorial: states[4] \"P1 Tab\": ...") for
    // an unknown state, trigger, parameter, word, behaviour or call, a button or scroll index outside
    // the asset's lists, a target index outside them, or a malformed entry.
    static std::unique_ptr<TutorialMachine> Parse(const nlohmann::ordered_json& asset, const std::string& source);
    static std::unique_ptr<TutorialMachine> Parse(std::string_view text, const std::string& source);
    // By resource path; throws naming the file when it is missing or malformed.
    static std::unique_ptr<TutorialMachine> Load(std::string_view resourcePath);

    TutorialMachine() = default;
    TutorialMachine(const TutorialMachine&) = delete;
    TutorialMachine& operator=(const TutorialMachine&) = delete;

    // A disabled machine is not evaluated (its triggers wait).
    bool enabled = false;
    void SetTrigger(int trigger);
    void ResetTrigger(int trigger);
    bool IsSet(int trigger) const { return _triggers[static_cast<size_t>(trigger)]; }
    void SetParameter(Parameter parameter, int64_t value) { _parameters[parameter] = value; }
    int64_t GetParameter(Parameter parameter) const { return _parameters[parameter]; }

    // Back to the first state without playing any exit, the triggers cleared.
    void Restart();
    // One evaluation: the current state's behaviours, then as many transitions as apply (a state may
    // be passed through in one evaluation; a cycle stops after a few). Nothing while disabled.
    void Evaluate(float deltaSeconds);

    const State& Current() const { return _states[_current]; }
    size_t CurrentIndex() const { return _current; }
    const std::vector<State>& States() const { return _states; }
    float TimeInState() const { return _timeInState; }

    // The asset's lists, by index: the buttons a step waits for, the scrolling lists, the controls
    // the mask can uncover (widget paths from the HUD's root).
    std::vector<std::string> buttons;
    std::vector<std::string> scrolls;
    std::vector<std::string> targets;

    // Told of each state entered (before its calls and behaviours), and of each call.
    std::function<void(const State&)> onStateEntered;
    std::function<void(const TutorialCall&)> onCall;

private:
    const Transition* Pick() const;
    bool Allows(const Transition& transition) const;
    void Go(size_t to);

    std::vector<State> _states;
    size_t _current = 0;
    float _timeInState = 0;
    std::array<bool, TriggerCount> _triggers{};
    std::array<int64_t, ParameterCount> _parameters{};
    std::vector<Transition> _anyState;  // checked first, from every state
};

}  // namespace game
