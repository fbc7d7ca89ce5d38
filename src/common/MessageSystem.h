#pragma once
// The process-wide publish/subscribe bus keyed by MessageType. A message is delivered at once inside
// the sender's call, or queued and delivered by a draining task at the end of each frame under a small
// time budget, so bursts of notifications spread over several frames. Main thread only.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/Task.h"

namespace game {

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
    MessageHandlerDelegate(T* object, bool (T::*method)(BaseMessage*)) : _object(object) {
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

private:
    void* _object = nullptr;
    alignas(void*) unsigned char _method[2 * sizeof(void*)] = {};
    bool (*_call)(void*, const unsigned char*, BaseMessage*) = nullptr;
};

class MessageSystem {
public:
    static constexpr double maxQueueProcessingTime = 0.16667;  // milliseconds per frame

    static void AttachListener(MessageType type, MessageHandlerDelegate handler);
    static void DetachListener(MessageType type, MessageHandlerDelegate handler);
    // False when nobody ever attached to the type (the message is dropped, not queued).
    static bool SendMessage(MessageType type, std::shared_ptr<BaseMessage> message, bool now);

    static size_t QueuedCount();
    // Forgets every listener, the queue and the draining task's host (tests, shutdown).
    static void Reset();
};

}  // namespace game
