#include "common/MessageSystem.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/MessageProcessor.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Stopwatch.h"

namespace game {

namespace {

// A delivery in progress: a connection ending moves its position when it removes a handler at or
// before it, so the walk neither skips nor repeats a handler.
struct Delivery {
    MessageType type;
    std::ptrdiff_t position;
};

struct Listener {
    uint64_t id;
    MessageHandlerDelegate handler;
};

struct BusState final : engine::ConnectionSource {
    // A key, once created, stays (its list may be empty): that is what makes SendMessage return true.
    std::unordered_map<MessageType, std::vector<Listener>> listeners;
    std::deque<MessageSystem::Message> queue;
    std::vector<Delivery*> deliveries;  // innermost last (a handler may send with now)
    uint64_t nextId = 0;                // never reused, also across resets

    void Disconnect(uint64_t id) override {
        for (auto& [type, list] : listeners) {
            auto found = std::find_if(list.begin(), list.end(), [id](const Listener& l) { return l.id == id; });
            if (found == list.end()) continue;
            std::ptrdiff_t index = found - list.begin();
            list.erase(found);
            for (Delivery* delivery : deliveries)
                if (delivery->type == type && index <= delivery->position) --delivery->position;
            return;
        }
    }

    bool IsConnected(uint64_t id) const override {
        for (const auto& [type, list] : listeners)
            for (const Listener& l : list)
                if (l.id == id) return true;
        return false;
    }
};

// Shared, so the connections can tell when the bus itself has gone (late in shutdown).
const std::shared_ptr<BusState>& StatePointer() {
    static const std::shared_ptr<BusState> state = std::make_shared<BusState>();
    return state;
}

BusState& State() { return *StatePointer(); }

// Plain values, so a host destroyed late in shutdown can still report itself safely.
MessageProcessor* host = nullptr;
engine::TaskHandle drainTask;
bool startingHost = false;

std::string TypeName(MessageType type) {
    std::string_view name = MessageTypeName(type);
    return name.empty() ? std::to_string(static_cast<int32_t>(type)) : std::string(name);
}

}  // namespace

std::string_view MessageTypeName(MessageType type) {
    switch (type) {
        case MessageType::AllyAvailable: return "AllyAvailable";
        case MessageType::AllyBought: return "AllyBought";
        case MessageType::PowerUpAvailable: return "PowerUpAvailable";
        case MessageType::PowerUpBought: return "PowerUpBought";
        case MessageType::RelicsNotificationShow: return "RelicsNotificationShow";
        case MessageType::RelicsNotificationHide: return "RelicsNotificationHide";
        case MessageType::DiamondsShow: return "DiamondsShow";
        case MessageType::DiamondsHide: return "DiamondsHide";
        case MessageType::DiamondGoldShow: return "DiamondGoldShow";
        case MessageType::DiamondAutofingerShow: return "DiamondAutofingerShow";
        case MessageType::DiamondRelicShow: return "DiamondRelicShow";
        case MessageType::UsersData: return "UsersData";
        case MessageType::RequestLeaderboard: return "RequestLeaderboard";
        case MessageType::Restart: return "Restart";
        case MessageType::NotationChange: return "NotationChange";
    }
    return {};
}

engine::Connection MessageSystem::AttachListener(MessageType type, MessageHandlerDelegate handler) {
    // A host whose task has ended (its node was destroyed or deactivated, or the scheduler was stopped)
    // is replaced, so queued messages always have someone to drain them.
    if (!startingHost && (!host || !drainTask.IsRunning())) {
        if (host) {
            engine::Node* old = host->node;
            host = nullptr;
            engine::Node::Destroy(old);
        }
        engine::Node* node = engine::Node::Create("Message Processor");
        host = node->AddComponent<MessageProcessor>();
        // The task runs at once up to its first wait and may already deliver what is queued; a handler
        // attaching from in there must not start another host.
        startingHost = true;
        drainTask = node->StartTask(ProcessMessages());
        startingHost = false;
    }

    BusState& state = State();
    std::vector<Listener>& list = state.listeners[type];
    if (std::any_of(list.begin(), list.end(), [&](const Listener& l) { return l.handler == handler; })) {
        engine::Log::Error("MessageSystem - Attached duplicate listener: " + TypeName(type));
        return {};
    }
    const uint64_t id = ++state.nextId;
    list.push_back(Listener{id, handler});
    return engine::Connection(std::weak_ptr<engine::ConnectionSource>(StatePointer()), id);
}

bool MessageSystem::SendMessage(MessageType type, std::shared_ptr<BaseMessage> message, bool now) {
    BusState& state = State();
    if (!state.listeners.contains(type)) return false;
    if (now) {
        Deliver(type, message.get());
        return true;
    }
    state.queue.push_back(Message{type, std::move(message)});
    return true;
}

size_t MessageSystem::QueuedCount() { return State().queue.size(); }

std::vector<MessageSystem::ListenerInfo> MessageSystem::Listeners() {
    std::vector<ListenerInfo> all;
    for (const auto& [type, list] : State().listeners)
        for (const Listener& l : list) all.push_back(ListenerInfo{type, l.handler.Type()});
    std::stable_sort(all.begin(), all.end(), [](const ListenerInfo& a, const ListenerInfo& b) { return a.type < b.type; });
    return all;
}

void MessageSystem::Reset() {
    BusState& state = State();
    state.listeners.clear();
    state.queue.clear();
    drainTask.Stop();
    drainTask = {};
    if (host) {
        engine::Node* old = host->node;
        host = nullptr;
        engine::Node::Destroy(old);
    }
}

void MessageSystem::Deliver(MessageType type, BaseMessage* message) {
    BusState& state = State();
    Delivery delivery{type, 0};
    state.deliveries.push_back(&delivery);
    struct Unregister {
        Delivery* delivery;
        ~Unregister() {
            auto& deliveries = State().deliveries;
            deliveries.erase(std::find(deliveries.begin(), deliveries.end(), delivery));
        }
    } unregister{&delivery};

    for (;; ++delivery.position) {
        auto entry = state.listeners.find(type);  // looked up again: Reset may run inside a handler
        if (entry == state.listeners.end() || delivery.position >= static_cast<std::ptrdiff_t>(entry->second.size()))
            break;
        // A copy: the list may grow (and move) while the handler runs.
        MessageHandlerDelegate handler = entry->second[static_cast<size_t>(delivery.position)].handler;
        handler(message);
    }
}

engine::Task MessageSystem::ProcessMessages() {
    engine::Stopwatch stopwatch;
    Message held;
    for (;;) {
        BusState& state = State();
        if (state.queue.empty()) {
            co_await engine::EndOfFrame{};
            if (stopwatch.IsRunning()) stopwatch.Reset();
            continue;
        }
        if (!stopwatch.IsRunning()) stopwatch.Start();
        held = std::move(state.queue.front());
        state.queue.pop_front();

        // The check comes after taking a message, so at least one is delivered per frame: the one held
        // here goes first at the next resume, and the budget counts from then.
        double elapsedMilliseconds = static_cast<double>(stopwatch.ElapsedTicks()) / 10'000.0;
        if (elapsedMilliseconds > maxQueueProcessingTime) {
            co_await engine::EndOfFrame{};
            stopwatch.Restart();
        }

        Deliver(held.type, held.message.get());
        held.message.reset();
    }
}

void MessageSystem::ForgetHost(const MessageProcessor* processor) {
    if (host == processor) {
        host = nullptr;
        drainTask = {};
    }
}

}  // namespace game
