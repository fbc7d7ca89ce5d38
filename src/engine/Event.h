#pragma once
// Callback lists. Subscribers are called in subscription order. A member subscriber is an (object,
// method) pair and compares equal by both, which is how it is removed again; a free function compares by
// its address; a lambda gets a Subscription id. An invocation walks the list as it was when it began:
// subscribers added during it wait for the next invocation, subscribers removed during it are still
// called this time. Nothing allocates while the list is left alone.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

using Subscription = uint64_t;

template <class... Args>
class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    template <class T>
    void Subscribe(T* object, void (T::*method)(Args...)) {
        Entry e;
        e.object = object;
        StoreMethod(e, method);
        e.call = [](const Entry& self, Args... args) {
            void (T::*m)(Args...);
            std::memcpy(&m, self.method, sizeof(m));
            (static_cast<T*>(self.object)->*m)(std::forward<Args>(args)...);
        };
        Mutable().push_back(std::move(e));
    }

    template <class T>
    void Unsubscribe(T* object, void (T::*method)(Args...)) {
        Entry key;
        key.object = object;
        StoreMethod(key, method);
        RemoveFirst([&](const Entry& e) {
            return e.object == key.object && std::memcmp(e.method, key.method, sizeof(key.method)) == 0 &&
                   !e.function;
        });
    }

    void Subscribe(void (*function)(Args...)) {
        Entry e;
        e.object = reinterpret_cast<void*>(function);
        e.call = [](const Entry& self, Args... args) {
            reinterpret_cast<void (*)(Args...)>(self.object)(std::forward<Args>(args)...);
        };
        Mutable().push_back(std::move(e));
    }

    void Unsubscribe(void (*function)(Args...)) {
        void* key = reinterpret_cast<void*>(function);
        RemoveFirst([&](const Entry& e) { return e.object == key && !e.function && IsZero(e.method); });
    }

    // Any callable; removed only through the returned id.
    Subscription Subscribe(std::function<void(Args...)> function) {
        Entry e;
        e.id = ++_nextId;
        e.function = std::make_shared<std::function<void(Args...)>>(std::move(function));
        e.call = [](const Entry& self, Args... args) { (*self.function)(std::forward<Args>(args)...); };
        Mutable().push_back(std::move(e));
        return e.id;
    }

    void Unsubscribe(Subscription id) {
        RemoveFirst([&](const Entry& e) { return e.function && e.id == id; });
    }

    template <class... CallArgs>
    void Invoke(CallArgs&&... args) const {
        if (!_entries || _entries->empty()) return;
        std::shared_ptr<const std::vector<Entry>> snapshot = _entries;  // kept alive through changes
        for (const Entry& e : *snapshot) e.call(e, args...);
    }
    template <class... CallArgs>
    void operator()(CallArgs&&... args) const { Invoke(std::forward<CallArgs>(args)...); }

    bool Empty() const { return !_entries || _entries->empty(); }
    size_t Count() const { return _entries ? _entries->size() : 0; }
    void Clear() { _entries.reset(); }

private:
    struct Entry {
        void* object = nullptr;
        alignas(void*) unsigned char method[2 * sizeof(void*)] = {};
        uint64_t id = 0;
        std::shared_ptr<std::function<void(Args...)>> function;
        void (*call)(const Entry&, Args...) = nullptr;
    };

    template <class M>
    static void StoreMethod(Entry& e, M method) {
        static_assert(sizeof(M) <= sizeof(e.method), "member pointer too large");
        std::memcpy(e.method, &method, sizeof(M));
    }
    static bool IsZero(const unsigned char* bytes) {
        for (size_t i = 0; i < 2 * sizeof(void*); ++i)
            if (bytes[i]) return false;
        return true;
    }

    // Copy on write: an invocation in progress keeps its snapshot.
    std::vector<Entry>& Mutable() {
        if (!_entries) _entries = std::make_shared<std::vector<Entry>>();
        else if (_entries.use_count() > 1) _entries = std::make_shared<std::vector<Entry>>(*_entries);
        return *_entries;
    }

    template <class Pred>
    void RemoveFirst(Pred pred) {
        if (!_entries) return;
        for (size_t i = 0; i < _entries->size(); ++i) {
            if (pred((*_entries)[i])) {
                auto& list = Mutable();
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

    std::shared_ptr<std::vector<Entry>> _entries;
    uint64_t _nextId = 0;
};

}  // namespace engine
