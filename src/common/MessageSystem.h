#pragma once
// The process-wide publish/subscribe bus keyed by MessageType. A message is delivered at once inside
// the sender's call, or queued and delivered by a draining task at the end of each frame under a small
// time budget, so bursts of notifications spread over several frames. Main thread only.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/Connection.h"
#include "engine/Task.h"

namespace game {

class MessageProcessor;

enum class MessageType : int32_t {
    AllyAvailable = 0,
    AllyBought = 1,
    PowerUpAvailable = 2,
    PowerUpBought = 3,
    RelicsNotificationShow = 4,
    RelicsNotificationHide = 5,
    DiamondsShow = 6,
    DiamondsHide = 7,
    DiamondGoldShow = 8,
    DiamondAutofingerShow = 9,
    DiamondRelicShow = 10,
    UsersData = 11,
    RequestLeaderboard = 12,
    Restart = 13,
    NotationChange = 14,
};

// The enumerator's name ("Restart"); empty for a value outside the enumeration.
std::string_view MessageTypeName(MessageType type);

// Base of message payloads; most messages carry none (null).
class BaseMessage {
public:
    virtual ~BaseMessage() = default;
};

// A handler bound to one method of one object; equal when both are the same.
class MessageHandlerDelegate {
public:
    MessageHandlerDelegate() = default;
    template <class T>
    MessageHandlerDelegate(T* object, bool (T::*method)(BaseMessage*)) : _object(object), _type(&typeid(T)) {
        static_assert(sizeof(method) <= sizeof(_method));
        std::memcpy(_method, &method, sizeof(method));
        _call = [](void* o, const unsigned char* m, BaseMessage* msg) {
            bool (T::*fn)(BaseMessage*);
            std::memcpy(&fn, m, sizeof(fn));
            return (static_cast<T*>(o)->*fn)(msg);
        };
    }
    bool operator()(BaseMessage* message) const { return _call(_object, _method, message); }
    bool operator==(const MessageHandlerDelegate& o) const {
        return _object == o._object && std::memcmp(_method, o._method, sizeof(_method)) == 0;
    }
    explicit operator bool() const { return _call != nullptr; }
    // The object's class, for naming a listener that outlived its test.
    const std::type_info* Type() const { return _type; }

private:
    void* _object = nullptr;
    const std::type_info* _type = nullptr;
    alignas(void*) unsigned char _method[2 * sizeof(void*)] = {};
    bool (*_call)(void*, const unsigned char*, BaseMessage*) = nullptr;
};

// Attaching returns a connection that the listener keeps as a member: the handler stays attached exactly
// as long as the connection.
//
// Delivery walks a type's live handler list by position and re-reads its length at every step, so a
// handler attached during a delivery receives that message too. Detaching (a connection ending) during a
// delivery moves the walk's position along with the list: a handler that detaches itself (or an earlier
// one) does not make the next handler miss the message, and a handler detached before its turn is not
// called. Handler results are ignored on both paths.
class MessageSystem {
public:
    static constexpr double maxQueueProcessingTime = 0.16667;  // milliseconds per frame

    // A queued message.
    struct Message {
        MessageType type = MessageType::AllyAvailable;
        std::shared_ptr<BaseMessage> message;
    };

    // A listener still attached, for naming what outlived its test.
    struct ListenerInfo {
        MessageType type;
        const std::type_info* handlerType;  // the listening object's class
    };

    // Creates the "Message Processor" host and its draining task when there is none (or its task has
    // ended). The task runs at once up to its first wait, so messages a destroyed host left in the queue
    // go out inside that call, before the new handler is added. Attaching an equal handler twice logs an
    // error, keeps the first and returns an empty connection for the second.
    static engine::Connection AttachListener(MessageType type, MessageHandlerDelegate handler);
    // False when nobody ever attached to the type (the message is dropped, not queued). With now, every
    // handler is called before this returns; otherwise the message is queued and delivered at the end
    // of a frame to the handlers the type has then.
    static bool SendMessage(MessageType type, std::shared_ptr<BaseMessage> message, bool now);

    static size_t QueuedCount();
    // Every listener attached, by type in enumeration order, then in attach order.
    static std::vector<ListenerInfo> Listeners();
    // Forgets every listener and every type ever attached to (their connections are left with nothing
    // to end), the queue and the draining task's host (tests, shutdown).
    static void Reset();

private:
    friend class MessageProcessor;
    // The draining task: at the end of each frame it delivers queued messages in order until the budget
    // is spent, at least one per frame.
    static engine::Task ProcessMessages();
    static void Deliver(MessageType type, BaseMessage* message);
    static void ForgetHost(const MessageProcessor* host);
};

}  // namespace game
