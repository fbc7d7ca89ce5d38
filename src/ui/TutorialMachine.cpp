/*
 * Builds the tutorial's state machine from JSON and runs it. Parsing is strict: names become
 * indices or enum values, and the first unknown key, name or out-of-range index throws, so the
 * running code works with checked numbers. At run time, triggers, parameters and the time in the
 * state are the shared data: behaviours and the game write them, Pick reads them to choose a
 * transition, and Go carries it out. Evaluate ties these together once per call, updating the
 * current state's behaviours first and then following transitions until none applies.
 */
#include "ui/TutorialMachine.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Resources.h"
#include "ui/TutorialBehaviours.h"

namespace game {

TutorialBehaviour::~TutorialBehaviour() = default;

namespace {

using Json = nlohmann::ordered_json;

// Read in both directions: TutorialCall::Name searches it by kind and Parse by text. A new kind
// needs an entry here, or the asset cannot use it and its name comes out as "?".
constexpr std::array<std::pair<TutorialCall::Kind, std::string_view>, 8> CallNames = {{
    {TutorialCall::Kind::SetTutorialPart, "SetTutorialPart"},
    {TutorialCall::Kind::CanHitTimedBonus, "CanHitTimedBonus"},
    {TutorialCall::Kind::ResetScroll, "ResetScroll"},
    {TutorialCall::Kind::ScrollVertical, "ScrollVertical"},
    {TutorialCall::Kind::SetHidePanel, "SetHidePanel"},
    {TutorialCall::Kind::SetHand, "SetHand"},
    {TutorialCall::Kind::StartTimedBonuses, "StartTimedBonuses"},
    {TutorialCall::Kind::GenerateTimedBonus, "GenerateTimedBonus"},
}};

// Calls that take no argument.
bool TakesNoArgument(TutorialCall::Kind kind) {
    return kind == TutorialCall::Kind::ResetScroll || kind == TutorialCall::Kind::GenerateTimedBonus;
}

// Marked noreturn so that a function may end in a call to it without returning a value, as ParseOp
// does.
[[noreturn]] void Fail(const std::string& where, const std::string& problem) { throw std::runtime_error(where + ": " + problem); }

// A missing key gives an empty list rather than an error. Any index that a state then uses into
// that list fails its own range check in Parse.
std::vector<std::string> PathList(const Json& asset, const char* key, const std::string& source) {
    std::vector<std::string> out;
    auto it = asset.find(key);
    if (it == asset.end()) return out;
    if (!it->is_array()) Fail(source + ": " + key, "must be a list of widget paths");
    for (size_t i = 0; i < it->size(); ++i) {
        const Json& entry = (*it)[i];
        if (!entry.is_string() || entry.get<std::string>().empty())
            Fail(source + ": " + key + "[" + std::to_string(i) + "]", "must be a widget path");
        out.push_back(entry.get<std::string>());
    }
    return out;
}

int IntField(const Json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) Fail(where, std::string("needs \"") + key + "\"");
    if (!it->is_number_integer()) Fail(where, std::string("\"") + key + "\" must be a whole number");
    return it->get<int>();
}

TutorialMachine::Condition::Op ParseOp(const std::string& op, const std::string& where) {
    using Op = TutorialMachine::Condition::Op;
    if (op == "<") return Op::Less;
    if (op == "<=") return Op::LessEqual;
    if (op == "==") return Op::Equal;
    if (op == "!=") return Op::NotEqual;
    if (op == ">=") return Op::GreaterEqual;
    if (op == ">") return Op::Greater;
    Fail(where, "unknown comparison \"" + op + "\" (<, <=, ==, !=, >=, >)");
}

}  // namespace

std::string_view TutorialCall::Name(Kind kind) {
    for (const auto& [k, name] : CallNames)
        if (k == kind) return name;
    return "?";
}

// Trigger numbers below PartCount are the part numbers themselves, so 3 gives "Part3", while 7, 8
// and 9 give "Finish", "NextStep" and "BossFight". Other numbers give an empty string.
std::string TutorialMachine::TriggerName(int trigger) {
    if (trigger >= 0 && trigger < PartCount) return "Part" + std::to_string(trigger);
    if (trigger == FinishTrigger) return "Finish";
    if (trigger == NextStepTrigger) return "NextStep";
    if (trigger == BossFightTrigger) return "BossFight";
    return {};
}

// Compares against what TriggerName produces for each number, so the two directions cannot
// disagree. No valid trigger has an empty name, so an empty string gives -1.
int TutorialMachine::TriggerIndex(std::string_view name) {
    for (int i = 0; i < TriggerCount; ++i)
        if (TriggerName(i) == name) return i;
    return -1;
}

bool TutorialMachine::Condition::Holds(int64_t actual) const {
    switch (op) {
        case Op::Less: return actual < value;
        case Op::LessEqual: return actual <= value;
        case Op::Equal: return actual == value;
        case Op::NotEqual: return actual != value;
        case Op::GreaterEqual: return actual >= value;
        case Op::Greater: return actual > value;
    }
    // Reached only if op holds a value outside the enum; such a condition never holds.
    return false;
}

std::unique_ptr<TutorialMachine> TutorialMachine::Parse(std::string_view text, const std::string& source) {
    Json asset;
    try {
        asset = Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        Fail(source, std::string("not JSON: ") + e.what());
    }
    return Parse(asset, source);
}

std::unique_ptr<TutorialMachine> TutorialMachine::Load(std::string_view resourcePath) {
    // Errors name the resolved file where there is one, and otherwise fall back to the resource
    // path as given.
    const std::string source = engine::Resources::ResolveFile(resourcePath).value_or(std::string(resourcePath));
    auto text = engine::Resources::LoadText(resourcePath);
    if (!text) Fail(source, "the tutorial's machine was not found");
    return Parse(std::string_view(*text), source);
}

std::unique_ptr<TutorialMachine> TutorialMachine::Parse(const Json& asset, const std::string& source) {
    if (!asset.is_object()) Fail(source, "must be an object with \"states\"");
    auto machine = std::make_unique<TutorialMachine>();
    // The three lists are read before the states because the calls and behaviours below check
    // their indices against the lists' sizes.
    machine->buttons = PathList(asset, "buttons", source);
    machine->scrolls = PathList(asset, "scrolls", source);
    machine->targets = PathList(asset, "targets", source);

    auto states = asset.find("states");
    if (states == asset.end() || !states->is_array() || states->empty()) Fail(source, "needs \"states\", a list of at least one state");
    // Names first, so a transition may lead to a state further down.
    std::vector<std::string> names;
    for (size_t i = 0; i < states->size(); ++i) {
        const Json& s = (*states)[i];
        const std::string where = source + ": states[" + std::to_string(i) + "]";
        if (!s.is_object()) Fail(where, "must be an object");
        auto name = s.find("name");
        if (name == s.end() || !name->is_string() || name->get<std::string>().empty()) Fail(where, "needs a \"name\"");
        // Names must be unique because a transition finds its destination by name; with two alike,
        // the second could never be reached by one.
        if (std::find(names.begin(), names.end(), name->get<std::string>()) != names.end())
            Fail(where, "a second state named \"" + name->get<std::string>() + "\"");
        names.push_back(name->get<std::string>());
    }
    // Turns a state's name into its position. The position is valid in _states too, since names
    // and _states are both filled in the asset's order, one entry per state.
    auto stateIndex = [&](const Json& to, const std::string& where) -> size_t {
        if (!to.is_string()) Fail(where, "\"to\" must name a state");
        auto it = std::find(names.begin(), names.end(), to.get<std::string>());
        if (it == names.end()) Fail(where, "leads to the unknown state \"" + to.get<std::string>() + "\"");
        return static_cast<size_t>(it - names.begin());
    };
    auto parseTransition = [&](const Json& t, const std::string& where) {
        if (!t.is_object()) Fail(where, "must be an object");
        // An unknown key is refused so that a misspelt "trigger" or "after" cannot silently drop a
        // requirement from the transition. "comment" is accepted and ignored.
        for (auto it = t.begin(); it != t.end(); ++it)
            if (it.key() != "to" && it.key() != "trigger" && it.key() != "after" && it.key() != "conditions" && it.key() != "comment")
                Fail(where, "unknown key \"" + it.key() + "\"");
        Transition out;
        auto to = t.find("to");
        if (to == t.end()) Fail(where, "needs \"to\"");
        out.to = stateIndex(*to, where);
        if (auto trigger = t.find("trigger"); trigger != t.end()) {
            if (!trigger->is_string()) Fail(where, "\"trigger\" must be a name");
            out.trigger = TriggerIndex(trigger->get<std::string>());
            // This check matters because -1 also means "no trigger needed": an unknown name let
            // through would make the transition free to fire without one.
            if (out.trigger < 0) Fail(where, "unknown trigger \"" + trigger->get<std::string>() + "\"");
        }
        // Left out, the wait stays at -1, which Allows skips. Given as 0 it is a wait that is
        // already over when the state is entered.
        if (auto after = t.find("after"); after != t.end()) {
            if (!after->is_number() || after->get<double>() < 0) Fail(where, "\"after\" must be seconds, 0 or more");
            out.after = after->get<float>();
        }
        if (auto conditions = t.find("conditions"); conditions != t.end()) {
            if (!conditions->is_array()) Fail(where, "\"conditions\" must be a list");
            for (size_t c = 0; c < conditions->size(); ++c) {
                const Json& cond = (*conditions)[c];
                const std::string at = where + ".conditions[" + std::to_string(c) + "]";
                // A condition is a list of three, such as ["Level", ">=", 5]: the parameter, the
                // comparison and the value that the parameter is held against.
                if (!cond.is_array() || cond.size() != 3 || !cond[0].is_string() || !cond[1].is_string())
                    Fail(at, "must be [PARAMETER, COMPARISON, VALUE]");
                const std::string param = cond[0].get<std::string>();
                auto p = std::find(ParameterNames.begin(), ParameterNames.end(), param);
                if (p == ParameterNames.end()) Fail(at, "unknown parameter \"" + param + "\"");
                Condition condition;
                // ParameterNames follows the order of the Parameter enum, so the position found is
                // the enum value: "PlayerLevel" is at position 2, which is PlayerLevel. Reordering
                // one without the other would read the wrong parameter.
                condition.parameter = static_cast<Parameter>(p - ParameterNames.begin());
                condition.op = ParseOp(cond[1].get<std::string>(), at);
                // Booleans are kept as 0 or 1 in the same 64-bit slots as the numbers, so Holds
                // compares both kinds alike. The asset must still write true or false for them,
                // and 1 is refused.
                if (ParameterIsBool[condition.parameter]) {
                    if (!cond[2].is_boolean()) Fail(at, "\"" + param + "\" is true or false");
                    condition.value = cond[2].get<bool>() ? 1 : 0;
                } else {
                    if (!cond[2].is_number_integer()) Fail(at, "\"" + param + "\" is compared with a whole number");
                    condition.value = cond[2].get<int64_t>();
                }
                out.conditions.push_back(condition);
            }
        }
        // A transition with no requirement would fire the moment its state is entered, so that has
        // to be asked for with "after": 0. An empty "conditions" list counts as no requirement.
        if (out.trigger < 0 && out.after < 0 && out.conditions.empty() && t.find("after") == t.end())
            Fail(where, "needs a trigger, conditions or \"after\" (\"after\": 0 leaves at once)");
        return out;
    };

    // The second pass builds the states. It can resolve every "to" because the first pass has
    // already collected all the names.
    for (size_t i = 0; i < states->size(); ++i) {
        const Json& s = (*states)[i];
        const std::string where = source + ": states[" + std::to_string(i) + "] \"" + names[i] + "\"";
        for (auto it = s.begin(); it != s.end(); ++it)
            if (it.key() != "name" && it.key() != "calls" && it.key() != "behaviours" && it.key() != "transitions" &&
                it.key() != "textY" && it.key() != "comment")
                Fail(where, "unknown key \"" + it.key() + "\"");
        State state;
        state.name = names[i];
        if (auto y = s.find("textY"); y != s.end()) {
            // The value must lie from 0 to 1920. A negative height cannot be written because State
            // uses a value below 0 to mean that none was given.
            if (!y->is_number() || y->get<double>() < 0 || y->get<double>() > 1920) Fail(where, "\"textY\" must be a canvas height");
            state.textY = y->get<float>();
        }
        if (auto calls = s.find("calls"); calls != s.end()) {
            if (!calls->is_array()) Fail(where, "\"calls\" must be a list");
            for (size_t c = 0; c < calls->size(); ++c) {
                const Json& call = (*calls)[c];
                const std::string at = where + ".calls[" + std::to_string(c) + "]";
                if (!call.is_array() || call.empty() || !call[0].is_string()) Fail(at, "must be [NAME] or [NAME, NUMBER]");
                const std::string name = call[0].get<std::string>();
                auto k = std::find_if(CallNames.begin(), CallNames.end(), [&](const auto& e) { return e.second == name; });
                if (k == CallNames.end()) Fail(at, "unknown call \"" + name + "\"");
                // The argument starts at 0 and stays so for the calls that take none; for those,
                // writing a number is an error rather than being ignored.
                TutorialCall out{k->first, 0};
                if (TakesNoArgument(out.kind)) {
                    if (call.size() != 1) Fail(at, "\"" + name + "\" takes no number");
                } else {
                    if (call.size() != 2 || !call[1].is_number_integer()) Fail(at, "\"" + name + "\" takes one whole number");
                    out.argument = call[1].get<int>();
                }
                // The size_t cast comes after the test for negatives, since a negative int would
                // turn into a huge unsigned number. With two scrolls, 0 and 1 pass and 2 fails.
                if (out.kind == TutorialCall::Kind::ScrollVertical &&
                    (out.argument < 0 || static_cast<size_t>(out.argument) >= machine->scrolls.size()))
                    Fail(at, "scroll index " + std::to_string(out.argument) + " is outside \"scrolls\" (" +
                                 std::to_string(machine->scrolls.size()) + ")");
                // -1 is let through besides the real indices: it names no target, and is the value
                // TutorialObjects gives the mask when it hides the layer.
                if (out.kind == TutorialCall::Kind::SetHidePanel && out.argument != -1 &&
                    (out.argument < 0 || static_cast<size_t>(out.argument) >= machine->targets.size()))
                    Fail(at, "target index " + std::to_string(out.argument) + " is outside \"targets\" (" +
                                 std::to_string(machine->targets.size()) + ")");
                // Parts run from 0 to 6, and -1 is the value that marks the tutorial as over.
                if (out.kind == TutorialCall::Kind::SetTutorialPart && (out.argument < -1 || out.argument >= PartCount))
                    Fail(at, "part " + std::to_string(out.argument) + " is not -1 to " + std::to_string(PartCount - 1));
                state.calls.push_back(out);
            }
        }
        if (auto behaviours = s.find("behaviours"); behaviours != s.end()) {
            if (!behaviours->is_array()) Fail(where, "\"behaviours\" must be a list");
            for (size_t b = 0; b < behaviours->size(); ++b) {
                const Json& entry = (*behaviours)[b];
                const std::string at = where + ".behaviours[" + std::to_string(b) + "]";
                // The contains test has to come first: on a const JSON object, operator[] with a
                // missing key is undefined behaviour and does not throw.
                if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) Fail(at, "needs a \"type\"");
                const std::string type = entry["type"].get<std::string>();
                // Each behaviour type passes the keys it reads, and any other key but "type"
                // fails. An empty list means that the type takes no settings.
                auto only = [&](std::initializer_list<std::string_view> keys) {
                    for (auto it = entry.begin(); it != entry.end(); ++it)
                        if (it.key() != "type" && std::find(keys.begin(), keys.end(), it.key()) == keys.end())
                            Fail(at, "unknown key \"" + it.key() + "\" for " + type);
                };
                if (type == "TutorialSetText") {
                    only({"word"});
                    if (!entry.contains("word") || !entry["word"].is_string()) Fail(at, "needs a \"word\" (a language key)");
                    auto word = EnumWordsFromName(entry["word"].get<std::string>());
                    if (!word) Fail(at, "unknown language key \"" + entry["word"].get<std::string>() + "\"");
                    state.behaviours.push_back(std::make_unique<TutorialSetText>(*word));
                } else if (type == "TutorialCheckClick") {
                    only({"buttonIndex", "triggerName"});
                    const int index = IntField(entry, "buttonIndex", at);
                    if (index < 0 || static_cast<size_t>(index) >= machine->buttons.size())
                        Fail(at, "button index " + std::to_string(index) + " is outside \"buttons\" (" +
                                     std::to_string(machine->buttons.size()) + ")");
                    // Without a "triggerName" the press fires NextStep. A name that is given must
                    // be in the vocabulary, because SetTrigger ignores a number out of range and
                    // the step would then wait forever on that press.
                    int trigger = NextStepTrigger;
                    if (auto name = entry.find("triggerName"); name != entry.end()) {
                        if (!name->is_string()) Fail(at, "\"triggerName\" must be a name");
                        trigger = TriggerIndex(name->get<std::string>());
                        if (trigger < 0) Fail(at, "unknown trigger \"" + name->get<std::string>() + "\"");
                    }
                    state.behaviours.push_back(std::make_unique<TutorialCheckClick>(index, trigger));
                } else if (type == "TutorialCheckEnemy") {
                    only({});
                    state.behaviours.push_back(std::make_unique<TutorialCheckEnemy>());
                } else if (type == "TutorialReadParameters") {
                    only({});
                    state.behaviours.push_back(std::make_unique<TutorialReadParameters>());
                } else if (type == "TutorialFinished") {
                    only({});
                    state.behaviours.push_back(std::make_unique<TutorialFinished>());
                } else {
                    Fail(at, "unknown behaviour \"" + type + "\"");
                }
            }
        }
        if (auto transitions = s.find("transitions"); transitions != s.end()) {
            if (!transitions->is_array()) Fail(where, "\"transitions\" must be a list");
            for (size_t t = 0; t < transitions->size(); ++t)
                state.transitions.push_back(parseTransition((*transitions)[t], where + ".transitions[" + std::to_string(t) + "]"));
        }
        // The state is moved, not copied, because it owns its behaviours through unique_ptr.
        machine->_states.push_back(std::move(state));
    }
    // These transitions are tested from every state, ahead of the state's own. They go through the
    // same parser, so they too need a trigger, a condition or "after".
    if (auto any = asset.find("anyState"); any != asset.end()) {
        if (!any->is_array()) Fail(source + ": anyState", "must be a list of transitions");
        for (size_t t = 0; t < any->size(); ++t)
            machine->_anyState.push_back(parseTransition((*any)[t], source + ": anyState[" + std::to_string(t) + "]"));
    }
    for (auto it = asset.begin(); it != asset.end(); ++it)
        if (it.key() != "buttons" && it.key() != "scrolls" && it.key() != "targets" && it.key() != "states" &&
            it.key() != "anyState" && it.key() != "comment")
            Fail(source, "unknown key \"" + it.key() + "\"");
    return machine;
}

// A number out of range is ignored. A set trigger stays set until a transition is taken,
// ResetTrigger is called for it or the machine restarts, and setting it twice is the same as once.
void TutorialMachine::SetTrigger(int trigger) {
    if (trigger >= 0 && trigger < TriggerCount) _triggers[static_cast<size_t>(trigger)] = true;
}

void TutorialMachine::ResetTrigger(int trigger) {
    if (trigger >= 0 && trigger < TriggerCount) _triggers[static_cast<size_t>(trigger)] = false;
}

// Uses Cancel instead of OnStateExit because an exit can have effects on the game: leaving
// TutorialFinished's state would end the tutorial. The first state becomes current without its
// calls, its OnStateEnter hooks or onStateEntered being run. The enabled flag and the parameters
// are left as they were. It needs at least one state, which Parse guarantees.
void TutorialMachine::Restart() {
    for (auto& behaviour : _states[_current].behaviours) behaviour->Cancel();
    _triggers.fill(false);
    _current = 0;
    _timeInState = 0;
}

// A transition's trigger, wait and conditions must all be met, and those it does not have are
// skipped. Nothing is used up here: testing a trigger leaves it set, and Go clears it if the
// transition is taken.
bool TutorialMachine::Allows(const Transition& t) const {
    if (t.trigger >= 0 && !_triggers[static_cast<size_t>(t.trigger)]) return false;
    if (t.after >= 0 && _timeInState < t.after) return false;
    for (const Condition& c : t.conditions)
        if (!c.Holds(_parameters[c.parameter])) return false;
    return true;
}

// The first transition that is allowed wins, so the order in the asset is the priority. If an
// any-state transition and one of the state's own both wait for NextStep, the any-state one is
// taken.
const TutorialMachine::Transition* TutorialMachine::Pick() const {
    for (const Transition& t : _anyState)
        if (Allows(t)) return &t;
    for (const Transition& t : _states[_current].transitions)
        if (Allows(t)) return &t;
    return nullptr;
}

// Moves to another state in a fixed order: old exits, cleared triggers, new index and time, then
// the observer, the calls and the new behaviours. Going to the current state is a full exit and
// entry too.
void TutorialMachine::Go(size_t to) {
    // The exits run while _current is still the old state, and a trigger set by one of them is
    // lost in the clearing that follows. A trigger set later, during a call or OnStateEnter, is
    // kept and can cause the next hop.
    for (auto& behaviour : _states[_current].behaviours) behaviour->OnStateExit(*this);
    // A trigger nobody took belongs to the state that is over: it must not move the next one on.
    _triggers.fill(false);
    _current = to;
    _timeInState = 0;
    const State& state = _states[_current];
    // Must come before the behaviours are entered: TutorialObjects hides the text box in this
    // callback, and TutorialSetText shows it again in OnStateEnter. The other way round, the new
    // text would vanish at once.
    if (onStateEntered) onStateEntered(state);
    for (const TutorialCall& call : state.calls)
        if (onCall) onCall(call);
    for (auto& behaviour : _states[_current].behaviours) behaviour->OnStateEnter(*this);
}

void TutorialMachine::Evaluate(float deltaSeconds) {
    if (!enabled) return;
    // A negative step counts as 0, so time never runs back. Time beyond a wait is not carried
    // over: at 0.48 plus 0.03 seconds an "after" of 0.5 is met, and the next state starts from 0,
    // not 0.01.
    _timeInState += std::max(0.0f, deltaSeconds);
    // Updates run once, before any hop, so that what they set can move the machine in this same
    // evaluation. A state reached by a hop gets its first OnStateUpdate in the next one, which is
    // why TutorialReadParameters also reads on entry.
    for (auto& behaviour : _states[_current].behaviours) behaviour->OnStateUpdate(*this);
    // States that only pass the machine on (a part's entry, the end) are left in the same evaluation;
    // a cycle of such states stops here rather than spinning the frame.
    constexpr int MaxHops = 16;
    // Tests enabled before each hop because an exit hook may have stopped the machine. If 16 hops
    // are used up, the machine stays in the state it reached and goes on from there at the next
    // evaluation.
    for (int hop = 0; hop < MaxHops && enabled; ++hop) {
        const Transition* t = Pick();
        if (!t) break;
        Go(t->to);
    }
}

}  // namespace game
