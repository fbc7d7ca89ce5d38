/*
 * Exercises game::Pool through Pop, Push and Count, with a callback that makes the objects, a null
 * callback and the default constructor. FloatingText counts its resets, so a test can tell when
 * Reset ran; Owner keeps callback-made objects alive and counts them, so a test can tell a reused
 * object from a new one. Each test builds its own pool, and only the refusal test touches shared
 * state, the listener of engine::Log.
 */
#include "common/Pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"

using game::IPoolable;
using game::Pool;

namespace {

struct FloatingText : IPoolable {
    std::string text = "fresh";
    // Reset leaves this counter alone, so it shows how often the object was reset over its whole
    // life.
    int resets = 0;
    void Reset() override {
        text = "fresh";
        ++resets;
    }
};

struct OtherPoolable : IPoolable {
    void Reset() override {}
};

// Objects owned outside the pool, as scene components are.
struct Owner {
    // Each object has its own heap allocation, so pointers already handed to a pool stay valid
    // when the vector grows.
    std::vector<std::unique_ptr<IPoolable>> objects;
    int made = 0;
    template <class T>
    IPoolable* Make() {
        ++made;
        objects.push_back(std::make_unique<T>());
        return objects.back().get();
    }
};

TEST(PoolTest, PopOnEmptyPoolCallsTheConstructorEachTime) {
    Owner owner;
    Pool<FloatingText> pool(4, [&] { return owner.Make<FloatingText>(); });
    EXPECT_EQ(pool.Count(), 0u) << "nothing is made in advance";
    EXPECT_EQ(owner.made, 0);

    FloatingText* a = pool.Pop();
    FloatingText* b = pool.Pop();
    EXPECT_EQ(owner.made, 2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The callback returns an IPoolable* and Pop a FloatingText*; the comparison converts back to
    // the base and shows that both are one object.
    EXPECT_EQ(a, owner.objects[0].get());
}

TEST(PoolTest, PushedObjectComesBackResetAndLastInFirstOut) {
    Owner owner;
    Pool<FloatingText> pool(2, [&] { return owner.Make<FloatingText>(); });
    FloatingText* a = pool.Pop();
    FloatingText* b = pool.Pop();
    a->text = "-120";
    b->text = "-75";

    pool.Push(a);
    EXPECT_EQ(a->text, "fresh") << "reset happens on push";
    EXPECT_EQ(a->resets, 1);
    pool.Push(b);
    EXPECT_EQ(pool.Count(), 2u);

    EXPECT_EQ(pool.Pop(), b);
    EXPECT_EQ(pool.Pop(), a);
    EXPECT_EQ(b->text, "fresh");
    EXPECT_EQ(owner.made, 2) << "reused objects need no constructor call";
    EXPECT_EQ(pool.Count(), 0u);

    pool.Pop();
    EXPECT_EQ(owner.made, 3) << "an emptied pool makes new objects again";
}

TEST(PoolTest, DefaultConstructorMakesObjectsThatLiveWithThePool) {
    Pool<FloatingText> pool(1);
    FloatingText* a = pool.Pop();
    FloatingText* b = pool.Pop();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->text, "fresh");
    a->text = "x";
    pool.Push(a);
    EXPECT_EQ(pool.Pop(), a);
    EXPECT_EQ(a->text, "fresh");
    // Both stay valid until the pool goes; the sanitizer build reports a leak or a double free otherwise.
}

TEST(PoolTest, ConstructorResultsThatAreNotTheType) {
    Pool<FloatingText> none(1, [] { return static_cast<IPoolable*>(nullptr); });
    EXPECT_EQ(none.Pop(), nullptr);

    Pool<FloatingText> noConstructor(1, nullptr);
    EXPECT_EQ(noConstructor.Pop(), nullptr);

    Owner owner;
    Pool<FloatingText> wrong(1, [&] { return owner.Make<OtherPoolable>(); });
    EXPECT_THROW(wrong.Pop(), std::logic_error);
}

TEST(PoolTest, NullAndRepeatedPushesAreRefused) {
    std::vector<std::string> errors;
    engine::Log::SetListener([&](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Error) errors.emplace_back(text);
    });
    Pool<FloatingText> pool(2);
    FloatingText* a = pool.Pop();
    pool.Push(nullptr);
    pool.Push(a);
    pool.Push(a);
    // The listener refers to the local errors vector, so it is taken off before that goes out of
    // scope.
    engine::Log::SetListener({});

    // One error is for the null and one for the second push of a; the first push is accepted,
    // which leaves a count of 1.
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(pool.Count(), 1u);
    EXPECT_EQ(pool.Pop(), a);
    EXPECT_NE(pool.Pop(), a) << "a twice-pushed object must not be handed out twice";
}

}  // namespace
