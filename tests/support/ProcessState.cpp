/*
 * Lists what is still subscribed, running or listening in the process-wide engine and game objects
 * as readable lines, and puts those objects back to fixed start values. FinishTest joins the two:
 * it destroys the scene, so that what the nodes own goes with them, then takes the list, reports a
 * non-empty one as a single failure, and resets in either case. The list has to be taken before
 * the reset, which would empty it.
 */
#include "support/ProcessState.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "common/TemplateList.h"
#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/PendingAction.h"
#include "engine/Event.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Task.h"
#include "engine/TimeSource.h"
#include "presentation/WarpFXController.h"
#include "ships/GameConfigSerializer.h"

namespace testing_support {

namespace {

// __cxa_demangle returns a buffer from malloc, hence std::free as the deleter. When it reports a
// failure, the mangled name is used as it stands.
std::string Demangled(const std::type_info* type) {
    if (!type) return "(unknown)";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

// Only the subscribers' types are read, so one template serves events of every signature.
template <class... Args>
void AddSubscribers(std::vector<std::string>& lines, const char* list, const engine::Event<Args...>& event) {
    for (const std::type_info* type : event.SubscriberTypes()) lines.push_back(std::string(list) + ": " + Demangled(type));
}

std::string HostName(const engine::TaskHost* host) {
    // A node is a host too, so it is tried first: its name tells more than its class. A null host
    // gives a null node here and falls through to the next line.
    if (auto* node = dynamic_cast<const engine::Node*>(host)) return "node \"" + node->Name() + "\"";
    return host ? Demangled(&typeid(*host)) : std::string("(no host)");
}

}  // namespace

// A further class-wide event has to be added both here and in ResetProcessState, or its leftovers
// go unreported and stay for the next test.
std::vector<std::string> Leftovers() {
    std::vector<std::string> lines;
    engine::FrameLoop& loop = engine::FrameLoop::Instance();
    AddSubscribers(lines, "frame loop input", loop.input);
    AddSubscribers(lines, "frame loop earlyUpdate", loop.earlyUpdate);
    AddSubscribers(lines, "frame loop update", loop.update);
    AddSubscribers(lines, "frame loop lateUpdate", loop.lateUpdate);
    AddSubscribers(lines, "frame loop draw", loop.draw);
    AddSubscribers(lines, "Enemy::OnDestroy", game::Enemy::OnDestroy);
    AddSubscribers(lines, "CustomDateTime::OnGetTime", game::CustomDateTime::OnGetTime);
    for (const engine::TaskHost* host : engine::TaskScheduler::Instance().RunningHosts())
        lines.push_back("running task of " + HostName(host));
    for (const game::MessageSystem::ListenerInfo& listener : game::MessageSystem::Listeners())
        lines.push_back("bus listener for " + std::string(game::MessageTypeName(listener.type)) + ": " +
                        Demangled(listener.handlerType));
    return lines;
}

void ResetProcessState() {
    // Tasks and nodes first: what they own may still hold connections to the lists cleared after.
    engine::TaskScheduler::Instance().StopAll();
    engine::Scene::Current().Clear();
    game::MessageSystem::Reset();  // destroys the bus's host node
    engine::Scene::Current().Clear();
    engine::FrameLoop::Instance().Reset();
    game::Enemy::OnDestroy.Clear();
    game::CustomDateTime::ResetForTests();
    game::PendingAction::Clear();
    game::TemplateList::ClearDictionaries();
    game::GameConfigSerializer::allyConfig.clear();
    game::NumberFormatter::style = game::NumberFormatter::Style::Simplified;
    game::Enemy::extraGoldChance = game::Const::enemyExtraGoldChance;
    game::Enemy::extraGoldMultiplier = 1.0f;
    game::WarpFXController::canRestart = true;
    engine::Resources::ClearRoots();
    engine::Settings::Shared() = engine::Settings();
    engine::TimeSource::UseReal();
    engine::Random::InitState(0);
    engine::Log::SetListener({});
    engine::Log::CloseFile();
    engine::Log::SetStderr(true);
    engine::Log::SetFileLimit(engine::Log::DefaultFileLimitBytes);
    engine::Log::ResetRepeats();
}

void FinishTest() {
    // Taken off before the scene is destroyed, so that a message logged during the destruction
    // cannot reach the listener of a fixture that is already gone.
    engine::Log::SetListener({});
    engine::Scene::Current().Clear();
    const std::vector<std::string> leftovers = Leftovers();
    if (!leftovers.empty()) {
        std::string list;
        for (const std::string& line : leftovers) list += "\n  " + line;
        // ADD_FAILURE does not return from the function, as FAIL would, so the reset below still
        // runs after a failure.
        ADD_FAILURE() << "Still hooked into the game after the test and its scene were gone:" << list;
    }
    ResetProcessState();
}

}  // namespace testing_support
