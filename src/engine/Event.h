#pragma once
// Callback lists. Subscribers are called in subscription order. Subscribing (an object and one of its
// methods, or any callable) returns a Connection that the subscriber keeps as a member: the subscription
// lasts exactly as long as the connection, so no dead object stays subscribed.
//
// An invocation walks the list as it was when it began: subscribers added during it wait for the next
// invocation. A subscriber disconnected during it is skipped if its turn has not come yet, since its
// object may be gone by then. The list outlives an owner destroyed by one of its own subscribers (a
// button whose click handler removes the button) until the invocation ends. Nothing allocates while the
// list is left alone. A paused subscriber (Connection::SetPaused) is skipped where it stands; unpaused
// during an invocation, it is called if its turn has not come yet.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/Connection.h"

namespace engine {

template <class... Args>
class Event {
public:
    Event() = default;
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // The object's method; the object may be of a class derived from the method's.
    template <class T, class U>
        requires std::derived_from<T, U>
    Connection Subscribe(T* object, void (U::*method)(Args...));
    // The same with the method fixed at compile time (Subscribe<&T::Method>(object)): the call goes
    // straight to it, for the hooks that run every frame in numbers.
    template <auto Method, class T>
        requires std::is_member_function_pointer_v<decltype(Method)> && std::invocable<decltype(Method), T*, Args...>
    Connection Subscribe(T* object);
    // Any callable taking the arguments (a lambda, a free function).
    template <class F>
        requires std::invocable<F&, Args...>
    Connection Subscribe(F&& function);

    template <class... CallArgs>
    void Invoke(CallArgs&&... args) const;
    template <class... CallArgs>
    void operator()(CallArgs&&... args) const { Invoke(std::forward<CallArgs>(args)...); }

    // Subscribers still connected.
    bool Empty() const { return Count() == 0; }
    size_t Count() const;
    // Disconnects everyone (their connections stay, with nothing left to end).
    void Clear();
    // The type of every subscriber still connected, in order: the object's class, or the callable's
    // type. For naming what outlived its test.
    std::vector<const std::type_info*> SubscriberTypes() const;

private:
    struct Entry {
        uint64_t id = 0;
        bool live = true;
        bool paused = false;
        void* object = nullptr;
        alignas(void*) unsigned char method[2 * sizeof(void*)] = {};
        // On the heap, so that it stays put while it runs even if the list grows and moves.
        std::unique_ptr<std::function<void(Args...)>> function;
        void (*call)(const Entry&, Args...) = nullptr;
        const std::type_info* type = nullptr;
    };

    // Shared with the invocations in progress; connections hold it weakly.
    struct List final : ConnectionSource {
        std::vector<Entry> entries;
        // Per entry, whether an invocation calls it (live and not paused): an invocation scans these
        // bytes instead of the entries, most of which may be paused (sleeping particle systems).
        std::vector<unsigned char> runs;
        uint64_t nextId = 0;
        int invoking = 0;      // nested invocations in progress
        bool hasDead = false;  // entries disconnected during an invocation, removed after it
        // The list itself, once its event is destroyed during an invocation: it lives on until the
        // outermost invocation ends. Invocations hold no reference of their own, since a copy of the
        // shared pointer costs two atomic operations per invocation once the game runs a thread.
        std::shared_ptr<List> orphaned;

        void Disconnect(uint64_t id) override;
        bool IsConnected(uint64_t id) const override;
        void SetPaused(uint64_t id, bool paused) override;
        void RemoveDead();
    };

    Connection Add(Entry entry);

    std::shared_ptr<List> _list;
};

// ---- Definitions (templates) -------------------------------------------------------------------

template <class... Args>
template <class T, class U>
    requires std::derived_from<T, U>
Connection Event<Args...>::Subscribe(T* object, void (U::*method)(Args...)) {
    static_assert(sizeof(method) <= sizeof(Entry::method), "member pointer too large");
    Entry e;
    e.object = static_cast<U*>(object);
    std::memcpy(e.method, &method, sizeof(method));
    e.call = [](const Entry& self, Args... args) {
        void (U::*m)(Args...);
        std::memcpy(&m, self.method, sizeof(m));
        (static_cast<U*>(self.object)->*m)(std::forward<Args>(args)...);
    };
    e.type = &typeid(T);
    return Add(std::move(e));
}

template <class... Args>
template <auto Method, class T>
    requires std::is_member_function_pointer_v<decltype(Method)> && std::invocable<decltype(Method), T*, Args...>
Connection Event<Args...>::Subscribe(T* object) {
    Entry e;
    e.object = object;
    e.call = [](const Entry& self, Args... args) { (static_cast<T*>(self.object)->*Method)(std::forward<Args>(args)...); };
    e.type = &typeid(T);
    return Add(std::move(e));
}

template <class... Args>
template <class F>
    requires std::invocable<F&, Args...>
Connection Event<Args...>::Subscribe(F&& function) {
    Entry e;
    e.function = std::make_unique<std::function<void(Args...)>>(std::forward<F>(function));
    e.call = [](const Entry& self, Args... args) { (*self.function)(std::forward<Args>(args)...); };
    e.type = &typeid(std::decay_t<F>);
    return Add(std::move(e));
}

template <class... Args>
Connection Event<Args...>::Add(Entry entry) {
    if (!_list) _list = std::make_shared<List>();
    entry.id = ++_list->nextId;
    const uint64_t id = entry.id;
    _list->entries.push_back(std::move(entry));
    _list->runs.push_back(1);
    return Connection(std::weak_ptr<ConnectionSource>(_list), id);
}

template <class... Args>
Event<Args...>::~Event() {
    // Destroyed by one of its own subscribers: the invocations in progress finish the walk.
    if (_list && _list->invoking > 0) {
        List* const list = _list.get();
        list->orphaned = std::move(_list);
    }
}

template <class... Args>
template <class... CallArgs>
void Event<Args...>::Invoke(CallArgs&&... args) const {
    if (!_list || _list->entries.empty()) return;
    List* const list = _list.get();  // kept alive through the invocation by `orphaned` if need be
    struct Depth {
        List& list;
        explicit Depth(List& l) : list(l) { ++list.invoking; }
        ~Depth() {
            if (--list.invoking != 0) return;
            list.RemoveDead();
            if (list.orphaned) std::shared_ptr<List> last = std::move(list.orphaned);  // the list ends here
        }
    } depth(*list);
    // By index: entries added meanwhile may move the vector, and they are past `count` anyway.
    const size_t count = list->entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (!list->runs[i]) continue;
        const Entry& e = list->entries[i];
        e.call(e, args...);
    }
}

template <class... Args>
size_t Event<Args...>::Count() const {
    if (!_list) return 0;
    size_t n = 0;
    for (const Entry& e : _list->entries) n += e.live;
    return n;
}

template <class... Args>
void Event<Args...>::Clear() {
    if (!_list) return;
    for (Entry& e : _list->entries) e.live = false;
    std::fill(_list->runs.begin(), _list->runs.end(), 0);
    _list->hasDead = true;
    if (_list->invoking == 0) _list->RemoveDead();
}

template <class... Args>
std::vector<const std::type_info*> Event<Args...>::SubscriberTypes() const {
    std::vector<const std::type_info*> types;
    if (_list)
        for (const Entry& e : _list->entries)
            if (e.live) types.push_back(e.type);
    return types;
}

template <class... Args>
void Event<Args...>::List::Disconnect(uint64_t id) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id != id || !entries[i].live) continue;
        if (invoking > 0) {
            // Not erased now: an invocation is walking the list by index.
            entries[i].live = false;
            runs[i] = 0;
            hasDead = true;
        } else {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
}

template <class... Args>
bool Event<Args...>::List::IsConnected(uint64_t id) const {
    for (const Entry& e : entries)
        if (e.id == id) return e.live;
    return false;
}

template <class... Args>
void Event<Args...>::List::SetPaused(uint64_t id, bool paused) {
    // Entries stay in the order of their ids (they are only appended and erased).
    auto it = std::lower_bound(entries.begin(), entries.end(), id, [](const Entry& e, uint64_t key) { return e.id < key; });
    if (it == entries.end() || it->id != id) return;
    it->paused = paused;
    runs[static_cast<size_t>(it - entries.begin())] = it->live && !paused;
}

template <class... Args>
void Event<Args...>::List::RemoveDead() {
    if (!hasDead) return;
    hasDead = false;
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].live) continue;
        if (kept != i) {
            entries[kept] = std::move(entries[i]);
            runs[kept] = runs[i];
        }
        ++kept;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
    runs.resize(kept);
}

}  // namespace engine
