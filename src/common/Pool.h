#pragma once
// Keeps released objects of one type for reuse, so that short-lived things shown often (the floating
// combat texts) are not created and thrown away again and again.
//
// Ownership: the pool never destroys an object it hands out or keeps.
//  - With a PoolConstructor, the constructor decides who owns the new object; typically it is a
//    component of a freshly instantiated node, owned by the scene. The pool only holds pointers.
//  - With the default constructor (Pool(initialSize)), the pool allocates each T itself and keeps it
//    alive for as long as the pool lives, so the pointers it hands out must not outlive it.
// A popped object belongs to the caller until it is pushed back. Main thread only.
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "engine/Log.h"

namespace game {

// An object that can go back into a pool: Reset puts it back into its initial state.
class IPoolable {
public:
    virtual ~IPoolable() = default;
    virtual void Reset() = 0;
};

// Makes a new poolable object (null when it cannot); the pool checks that it is of the pool's type.
using PoolConstructor = std::function<IPoolable*()>;

template <class T>
class Pool {
    static_assert(std::is_base_of_v<IPoolable, T>, "pooled types implement IPoolable");

public:
    // Room for initialSize released objects; nothing is created in advance.
    Pool(int initialSize, PoolConstructor constructor) : constructor(std::move(constructor)) {
        stack.reserve(static_cast<size_t>(std::max(0, initialSize)));
    }

    // The same with a constructor that makes a T with its parameterless constructor, kept by the pool.
    explicit Pool(int initialSize)
        : Pool(initialSize, [this]() -> IPoolable* {
              created.push_back(std::make_unique<T>());
              return created.back().get();
          }) {}

    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // The most recently released object, else a new one from the constructor (null if it made none).
    // Throws std::logic_error when the constructor makes an object of another type.
    T* Pop() {
        if (!stack.empty()) {
            T* item = stack.back();
            stack.pop_back();
            return item;
        }
        IPoolable* made = constructor ? constructor() : nullptr;
        if (!made) return nullptr;
        T* item = dynamic_cast<T*>(made);
        if (!item) throw std::logic_error("Pool - constructor made an object of another type");
        // Room to take back everything made so far: the release of an object, later in play, never
        // allocates; the growth happens here, beside the making of a new object.
        ++_made;
        if (stack.capacity() < _made) stack.reserve(_made);
        return item;
    }

    // Resets the object and keeps it for the next Pop. Null, or an object already in the pool, is
    // logged and ignored (pooling it twice would hand it to two users).
    void Push(T* item) {
        if (!item) {
            engine::Log::Error("Pool - pushed a null object");
            return;
        }
        if (std::find(stack.begin(), stack.end(), item) != stack.end()) {
            engine::Log::Error("Pool - pushed an object that is already in the pool");
            return;
        }
        item->Reset();
        stack.push_back(item);
    }

    // Released objects waiting for reuse.
    size_t Count() const { return stack.size(); }
    // Room for count released objects at once, for objects made by their owner rather than through
    // Pop (ships made at load): when all of them come back, none of the pushes allocates.
    void Reserve(size_t count) {
        if (stack.capacity() < count) stack.reserve(count);
    }

private:
    std::vector<T*> stack;  // last in, first out
    PoolConstructor constructor;
    size_t _made = 0;  // objects the constructor made
    std::vector<std::unique_ptr<T>> created;  // what the default constructor made
};

}  // namespace game
