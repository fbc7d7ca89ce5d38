#include "engine/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/FrameLoop.h"

using engine::Connection;
using engine::Event;

namespace {

struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void OnValue(int v) { log->push_back(name + ":" + std::to_string(v)); }
    void Other(int v) { log->push_back(name + " other:" + std::to_string(v)); }
};

std::vector<std::string>* freeLog;
void FreeFunction(int v) { freeLog->push_back("free:" + std::to_string(v)); }

}  // namespace

TEST(EventTest, AMethodFixedAtCompileTimeTakesItsTurnLikeAnyOther) {
    // Subscribe<&T::Method>(object): in subscription order among the other kinds, on an object of a
    // derived class, paused, named, and gone with its connection.
    struct Loud : Listener {};
    std::vector<std::string> log;
    Listener a{&log, "a"};
    Loud b;
    b.log = &log;
    b.name = "b";
    Event<int> e;
    Connection first = e.Subscribe(&a, &Listener::OnValue);
    std::optional<Connection> fixed{e.Subscribe<&Listener::Other>(&b)};
    Connection last = e.Subscribe<&Listener::OnValue>(&a);
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b other:1", "a:1"}));
    const auto types = e.SubscriberTypes();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(*types[1], typeid(Loud));

    log.clear();
    fixed->SetPaused(true);
    e.Invoke(2);
    fixed->SetPaused(false);
    fixed.reset();
    e.Invoke(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "a:2", "a:3", "a:3"}));
    EXPECT_EQ(e.Count(), 2u);
}

TEST(EventTest, CallsInSubscriptionOrderUntilEachConnectionEnds) {
    std::vector<std::string> log;
    freeLog = &log;
    Listener a{&log, "a"}, b{&log, "b"};
    Event<int> e;
    std::optional<Connection> aValue{e.Subscribe(&a, &Listener::OnValue)};
    Connection bValue = e.Subscribe(&b, &Listener::OnValue);
    Connection aOther = e.Subscribe(&a, &Listener::Other);
    std::optional<Connection> free{e.Subscribe(&FreeFunction)};
    Connection lambda = e.Subscribe([&](int v) { log.push_back("lambda:" + std::to_string(v)); });
    EXPECT_EQ(e.Count(), 5u);
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a other:1", "free:1", "lambda:1"}));

    // Same object, another method: only the connection that ends goes, wherever it stands.
    log.clear();
    aValue.reset();
    free.reset();
    e.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b:2", "a other:2", "lambda:2"}));

    log.clear();
    lambda.Disconnect();
    lambda.Disconnect();  // twice is harmless
    EXPECT_FALSE(lambda.Connected());
    EXPECT_TRUE(bValue.Connected());
    e.Invoke(3);
    EXPECT_EQ(log, (std::vector<std::string>{"b:3", "a other:3"}));
    EXPECT_EQ(e.Count(), 2u);
}

TEST(EventTest, AMovedConnectionKeepsTheSubscriptionAndAssignmentEndsTheOldOne) {
    int first = 0, second = 0;
    Event<> e;
    Connection a = e.Subscribe([&] { ++first; });
    Connection moved(std::move(a));
    EXPECT_FALSE(a.Connected()) << "the moved-from connection holds nothing";
    EXPECT_TRUE(moved.Connected());
    a = Connection();  // assigning to a moved-from one ends nothing
    e.Invoke();
    EXPECT_EQ(first, 1);

    // Assigning over a live connection ends its subscription and takes the other's.
    Connection other = e.Subscribe([&] { ++second; });
    moved = std::move(other);
    e.Invoke();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(e.Count(), 1u);

    // Moved into a container that grows: the subscriptions survive every move.
    std::vector<Connection> held;
    for (int i = 0; i < 20; ++i) held.push_back(e.Subscribe([&] { ++first; }));
    e.Invoke();
    EXPECT_EQ(first, 21);
    held.clear();
    EXPECT_EQ(e.Count(), 1u);

    Connection never;
    EXPECT_FALSE(never.Connected());
    never.Disconnect();
}

TEST(EventTest, AConnectionOutlivingItsListEndsNothing) {
    int calls = 0;
    Connection kept;
    {
        Event<> e;
        kept = e.Subscribe([&] { ++calls; });
        EXPECT_TRUE(kept.Connected());
    }
    EXPECT_FALSE(kept.Connected());
    kept.Disconnect();  // must not reach the freed list (the sanitizer build would report it)

    Event<> cleared;
    Connection c = cleared.Subscribe([&] { ++calls; });
    cleared.Clear();
    EXPECT_FALSE(c.Connected());
    cleared.Invoke();
    EXPECT_EQ(calls, 0);
    // A later subscription is not ended by the old connection.
    Connection fresh = cleared.Subscribe([&] { ++calls; });
    c.Disconnect();
    cleared.Invoke();
    EXPECT_EQ(calls, 1);
}

// What happens to the rest of an invocation when a subscriber changes the list while it runs.
TEST(EventTest, InvocationWalksTheListAsItWasButSkipsThoseDisconnectedMeanwhile) {
    std::vector<std::string> log;
    Event<int> e;
    Listener victim{&log, "victim"}, late{&log, "late"};
    Connection first, second, third, added;
    first = e.Subscribe([&](int v) {
        log.push_back("first:" + std::to_string(v));
        if (v == 1) {
            third.Disconnect();                              // its turn has not come: skipped
            added = e.Subscribe(&late, &Listener::OnValue);  // waits for the next invocation
        }
    });
    second = e.Subscribe([&](int v) {
        log.push_back("second:" + std::to_string(v));
        if (v == 1) second.Disconnect();  // itself, while it runs
    });
    third = e.Subscribe(&victim, &Listener::OnValue);
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first:1", "second:1"}));
    log.clear();
    e.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first:2", "late:2"}));
    EXPECT_EQ(e.Count(), 2u);
}

TEST(EventTest, ASubscriberDestroyedByAnotherDuringTheInvocationIsNotCalled) {
    // The second subscriber lives in an object the first one destroys: calling it would use freed memory.
    struct Panel {
        std::vector<std::string>* log;
        Connection hook;
        void OnClick() { log->push_back("panel"); }
    };
    std::vector<std::string> log;
    Event<> click;
    auto panel = std::make_unique<Panel>(Panel{&log, {}});
    Connection closer = click.Subscribe([&] {
        log.push_back("closer");
        panel.reset();
    });
    panel->hook = click.Subscribe(panel.get(), &Panel::OnClick);
    click.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"closer"}));
    EXPECT_EQ(click.Count(), 1u);
}

TEST(EventTest, AListDestroyedByItsOwnSubscriberFinishesTheInvocation) {
    // A button whose click handler removes the button: the list stays until the invocation is over.
    std::vector<std::string> log;
    auto button = std::make_unique<Event<>>();
    Connection removes = button->Subscribe([&] {
        log.push_back("removes");
        button.reset();
    });
    Connection after = button->Subscribe([&] { log.push_back("after"); });
    button->Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"removes", "after"}));
    EXPECT_FALSE(after.Connected());
}

TEST(EventTest, NestedInvocationsEachWalkTheirOwnList) {
    std::vector<std::string> log;
    Event<int> e;
    Connection last;
    Connection outer = e.Subscribe([&](int v) {
        log.push_back("outer:" + std::to_string(v));
        if (v == 1) {
            e.Invoke(2);  // the inner one disconnects `last`: the outer one must skip it too
            EXPECT_FALSE(last.Connected());
        }
    });
    last = e.Subscribe([&](int v) {
        log.push_back("last:" + std::to_string(v));
        last.Disconnect();
    });
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"outer:1", "outer:2", "last:2"}));
    EXPECT_EQ(e.Count(), 1u);
}

TEST(EventTest, ASubscriberThatThrowsLeavesTheListUsable) {
    int calls = 0;
    Event<> e;
    Connection throws = e.Subscribe([&] {
        ++calls;
        throw std::runtime_error("boom");
    });
    Connection other = e.Subscribe([&] { ++calls; });
    EXPECT_THROW(e.Invoke(), std::runtime_error);
    throws.Disconnect();  // after an interrupted invocation: removed at once, not left as a tombstone
    e.Invoke();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(e.Count(), 1u);
}

namespace {

// Subscribes to the frame loop and to a click list in its constructor, then throws when told to.
struct ThrowingPanel {
    explicit ThrowingPanel(bool fail) : update(engine::FrameLoop::Instance().update.Subscribe(this, &ThrowingPanel::Update)) {
        click = clicks.Subscribe([this] { ++presses; });
        if (fail) throw std::runtime_error("layout is missing a widget");
    }
    void Update() { ++updates; }
    static inline Event<> clicks;
    int updates = 0;
    int presses = 0;
    Connection update;
    Connection click;
};

}  // namespace

// The reason connections exist: an object that subscribes in its constructor and then throws is
// destroyed half-built, and nothing of it may stay on the frame loop.
TEST(EventTest, AConstructorThatThrowsAfterSubscribingLeavesNothingBehind) {
    auto& loop = engine::FrameLoop::Instance();
    const size_t hooks = loop.update.Count();
    EXPECT_THROW(ThrowingPanel{true}, std::runtime_error);
    EXPECT_EQ(loop.update.Count(), hooks);
    EXPECT_TRUE(ThrowingPanel::clicks.Empty());
    loop.RunFrame(1.0 / 45);  // would call into the dead object's stack frame
    ThrowingPanel::clicks.Invoke();

    ThrowingPanel built(false);
    loop.RunFrame(1.0 / 45);
    ThrowingPanel::clicks.Invoke();
    EXPECT_EQ(built.updates, 1);
    EXPECT_EQ(built.presses, 1);
}

TEST(EventTest, SubscriberTypesNameWhoIsStillConnected) {
    Event<int> e;
    std::vector<std::string> log;
    Listener a{&log, "a"};
    Connection member = e.Subscribe(&a, &Listener::OnValue);
    auto lambda = [](int) {};
    Connection callable = e.Subscribe(lambda);
    EXPECT_EQ(e.SubscriberTypes(), (std::vector<const std::type_info*>{&typeid(Listener), &typeid(lambda)}));
    member.Disconnect();
    EXPECT_EQ(e.SubscriberTypes(), (std::vector<const std::type_info*>{&typeid(lambda)}));
}

TEST(EventTest, APausedSubscriberIsSkippedWhereItStandsAndCalledInItsTurnOnceUnpaused) {
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
    Event<int> e;
    Connection ca = e.Subscribe(&a, &Listener::OnValue);
    Connection cb = e.Subscribe(&b, &Listener::OnValue);
    Connection cc = e.Subscribe(&c, &Listener::OnValue);
    cb.SetPaused(true);
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "c:1"}));
    EXPECT_TRUE(cb.Connected()) << "paused is still connected";
    EXPECT_EQ(e.Count(), 3u);

    // Unpaused, it is called in its old place, not at the end. Pausing twice is once.
    log.clear();
    cb.SetPaused(true);
    cb.SetPaused(false);
    e.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "b:2", "c:2"}));

    // During an invocation: unpaused before its turn, it is called; paused before its turn, skipped.
    {
        std::vector<std::string> seen;
        Listener x{&seen, "x"}, y{&seen, "y"};
        Event<int> g;
        Connection cx, cy;
        Connection toggle = g.Subscribe([&](int v) {
            seen.push_back("toggle:" + std::to_string(v));
            cx.SetPaused(true);
            cy.SetPaused(false);
        });
        cx = g.Subscribe(&x, &Listener::OnValue);
        cy = g.Subscribe(&y, &Listener::OnValue);
        cy.SetPaused(true);
        g.Invoke(3);
        EXPECT_EQ(seen, (std::vector<std::string>{"toggle:3", "y:3"}));
    }

    // Connections made after a paused one still find their own entries.
    log.clear();
    cb.SetPaused(false);
    ca.Disconnect();
    Listener d{&log, "d"};
    Connection cd = e.Subscribe(&d, &Listener::OnValue);
    cd.SetPaused(true);
    e.Invoke(4);
    EXPECT_EQ(log, (std::vector<std::string>{"b:4", "c:4"}));
    cd.SetPaused(false);
    cd.Disconnect();
    cd.SetPaused(true);  // ended: nothing to pause
    EXPECT_FALSE(cd.Connected());
}

// Entries ended during an invocation are removed after it; the paused state of the others stays with
// them as they close up, and a subscriber ended while paused is never called again.
TEST(EventTest, PausesStayWithTheirSubscribersWhenEndedOnesAreRemoved) {
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"}, c{&log, "c"}, d{&log, "d"}, f{&log, "f"};
    Event<int> e;
    Connection ca = e.Subscribe(&a, &Listener::OnValue);
    Connection cb;
    Connection ender = e.Subscribe([&](int) {
        ca.Disconnect();
        cb.Disconnect();  // paused when it ends
    });
    cb = e.Subscribe(&b, &Listener::OnValue);
    Connection cc = e.Subscribe(&c, &Listener::OnValue);
    Connection cd = e.Subscribe(&d, &Listener::OnValue);
    Connection cf = e.Subscribe(&f, &Listener::OnValue);
    cb.SetPaused(true);
    cd.SetPaused(true);
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "c:1", "f:1"}));
    log.clear();
    e.Invoke(2);  // a and b are gone; d is still paused, c and f still run
    EXPECT_EQ(log, (std::vector<std::string>{"c:2", "f:2"}));
    log.clear();
    cd.SetPaused(false);
    cc.SetPaused(true);
    e.Invoke(3);
    EXPECT_EQ(log, (std::vector<std::string>{"d:3", "f:3"}));
    EXPECT_EQ(e.Count(), 4u);  // the ender, c, d, f
}

// Long lists, most of them paused (the frame loop's hooks of sleeping emitters): the awake ones are
// called in order however far along they stand, and a pause or a wake during the invocation takes
// effect for those whose turn has not come, near it or far behind.
TEST(EventTest, LongListsCallTheAwakeInOrderAndFollowPausesMadeDuringTheCall) {
    for (const int n : {2, 63, 64, 65, 130, 200}) {
        SCOPED_TRACE(testing::Message() << n << " subscribers");
        std::vector<int> called;
        Event<> e;
        std::vector<Connection> connections(static_cast<size_t>(n));
        bool steer = false;
        std::optional<Connection> late;
        for (int i = 0; i < n; ++i)
            connections[static_cast<size_t>(i)] = e.Subscribe([&, i] {
                called.push_back(i);
                if (i != 0 || !steer) return;
                // The first wakes the last and puts one far behind it to sleep.
                connections[static_cast<size_t>(n - 1)].SetPaused(false);
                if (n > 66) connections[66].SetPaused(true);
                late = e.Subscribe([&] { called.push_back(-1); });  // waits for the next invocation
            });
        for (int i = 0; i < n; ++i) connections[static_cast<size_t>(i)].SetPaused(i % 3 != 0);

        e.Invoke();
        std::vector<int> expected;
        for (int i = 0; i < n; ++i)
            if (i % 3 == 0) expected.push_back(i);
        EXPECT_EQ(called, expected);

        called.clear();
        steer = true;
        e.Invoke();
        expected.clear();
        for (int i = 0; i < n; ++i)
            if ((i % 3 == 0 && i != 66) || i == n - 1) expected.push_back(i);
        EXPECT_EQ(called, expected);

        // Ending some closes the list up; the rest keep their pauses and their order.
        called.clear();
        steer = false;
        for (int i = 0; i < n; i += 2) connections[static_cast<size_t>(i)].Disconnect();
        e.Invoke();
        expected.clear();
        for (int i = 1; i < n; i += 2)
            if ((i % 3 == 0 && i != 66) || i == n - 1) expected.push_back(i);
        expected.push_back(-1);
        EXPECT_EQ(called, expected);
    }
}
