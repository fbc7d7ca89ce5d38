/*
 * Exercises the message bus, which calls the listeners attached to a message type either at once
 * or from a queue emptied near the end of each frame. Test listeners write to a shared log, and
 * most checks compare that log with the exact order expected. Time is virtual: a listener can
 * pretend to be slow by moving the clock, which lets the tests measure the per-frame budget
 * without waiting. The queue is worked off by a task on a host node in the scene, so the later
 * tests destroy the node or stop the task and look at what survives. Bus, scene, scheduler and
 * frame loop are shared by the whole process, so a test with several cases has to clear them
 * between cases.
 */
#include "common/MessageSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/DateTime.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Task.h"
#include "engine/TimeSource.h"

using game::BaseMessage;
using game::MessageHandlerDelegate;
using game::MessageSystem;
using game::MessageTypeName;
using game::MessageType;

namespace {

// A payload that says which message it is.
struct Numbered : BaseMessage {
    explicit Numbered(int id) : id(id) {}
    int id;
};

// Gives 0 for a null payload and for one of another type, so the tests number their payloads from
// 1 to keep the two apart.
int IdOf(BaseMessage* message) {
    auto* numbered = dynamic_cast<Numbered*>(message);
    return numbered ? numbered->id : 0;
}

std::shared_ptr<BaseMessage> Payload(int id) { return std::make_shared<Numbered>(id); }

// Writes "name" or "name:id" to a shared log; may act and take time (virtual clock) when called.
struct Listener {
    // Keeps a pointer to the log, so the log must outlive the listener; the tests pass the
    // fixture's own.
    Listener(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(&log) {}
    std::string name;
    std::vector<std::string>* log;
    // Run after the call has been logged, so whatever it sends at once appears in the log behind
    // this listener's own entry.
    std::function<void()> action;
    // Ticks that each call adds to the virtual clock; 10,000 make one millisecond.
    int64_t costTicks = 0;
    bool result = false;
    // Plain pointers, kept for comparing identity and counting calls. They do not keep a payload
    // alive and must not be followed later.
    std::vector<BaseMessage*> received;
    std::vector<uint64_t> frames;
    // What attached it, by type (an empty one for a duplicate); ending one detaches it from that type.
    std::vector<std::pair<MessageType, engine::Connection>> connections;

    // Records the call first, then spends the time, then acts. A handler that detaches itself or
    // sends another message therefore already has its own call in the log and in received.
    bool On(BaseMessage* message) {
        int id = IdOf(message);
        log->push_back(id ? name + ":" + std::to_string(id) : name);
        received.push_back(message);
        frames.push_back(engine::FrameLoop::Instance().FrameCount());
        if (costTicks) engine::TimeSource::Advance(costTicks);
        if (action) action();
        return result;
    }
    // A second handler on the same object, for showing that a duplicate means the same object and
    // the same method.
    bool Other(BaseMessage*) {
        log->push_back(name + ".Other");
        return false;
    }
    // Builds a new delegate on each call. Two of them still count as the same handler, because the
    // bus compares what they point to.
    MessageHandlerDelegate Handler() { return MessageHandlerDelegate(this, &Listener::On); }
};

class MessageSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::TimeSource::UseVirtual(engine::DateTime::FromParts(2024, 3, 1, 12, 0, 0, 0, engine::DateTimeKind::Local));
        // Keeps error lines only, so a test can require that there were none, or exactly the ones
        // it lists.
        engine::Log::SetListener([this](engine::LogLevel level, std::string_view text) {
            if (level == engine::LogLevel::Error) errors.emplace_back(text);
        });
    }
    // For a test that runs several cases: the bus, the scene and the frame loop as at the start.
    static void Clean() {
        MessageSystem::Reset();
        engine::TaskScheduler::Instance().StopAll();
        engine::Scene::Current().Clear();
        engine::FrameLoop::Instance().Reset();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::FrameLoop::Instance().RunFrame(1.0 / 45.0);
    }
    // Counts the live hosts under the root. A node marked for destruction remains a child until
    // the frame ends, so it is passed over; otherwise a host and its replacement would count as
    // two.
    static int HostCount() {
        engine::Node* root = engine::Scene::Current().Root();
        int count = 0;
        for (size_t i = 0; i < root->ChildCount(); ++i)
            if (root->Child(i)->Name() == "Message Processor" && !root->Child(i)->IsDestroyRequested()) ++count;
        return count;
    }
    static void Attach(MessageType type, Listener& listener) {
        // The connection is kept even when the attach was refused as a duplicate, so an index into
        // connections follows the order of the Attach calls.
        listener.connections.emplace_back(type, MessageSystem::AttachListener(type, listener.Handler()));
    }
    // Ends the listener's first connection to the type that is still attached.
    static void Detach(MessageType type, Listener& listener) {
        for (auto& [attachedTo, connection] : listener.connections) {
            // Connections that have ended, or were empty from the start, stay in the list, so they
            // have to be skipped to reach one that still holds something.
            if (attachedTo == type && connection.Connected()) {
                connection.Disconnect();
                return;
            }
        }
    }

    std::vector<std::string> log;
    std::vector<std::string> errors;
};

// A type no listener has ever attached to is refused: SendMessage returns false and queues
// nothing, whether sent now or later. Once a listener attaches, new messages are accepted.
TEST_F(MessageSystemTest, TypeNobodyAttachedToIsDroppedForGood) {
    Listener other("other", log);
    Attach(MessageType::NotationChange, other);

    EXPECT_FALSE(MessageSystem::SendMessage(MessageType::AllyAvailable, Payload(1), false));
    EXPECT_FALSE(MessageSystem::SendMessage(MessageType::AllyAvailable, Payload(2), true));
    EXPECT_EQ(MessageSystem::QueuedCount(), 0u);

    Listener late("late", log);
    Attach(MessageType::AllyAvailable, late);
    Frames(3);
    EXPECT_TRUE(log.empty()) << "a dropped message must not turn up once someone listens";

    EXPECT_TRUE(MessageSystem::SendMessage(MessageType::AllyAvailable, Payload(3), false));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"late:3"}));
}

// The bus still knows a type after its last listener has left, so sending returns true, unlike for
// a type that never had one.
TEST_F(MessageSystemTest, TypeWhoseListenersAllLeftAcceptsAndDeliversToNobody) {
    Listener a("a", log), b("b", log);
    Attach(MessageType::PowerUpBought, a);
    Attach(MessageType::PowerUpBought, b);
    Detach(MessageType::PowerUpBought, b);
    Detach(MessageType::PowerUpBought, a);

    EXPECT_TRUE(MessageSystem::SendMessage(MessageType::PowerUpBought, nullptr, false));
    EXPECT_TRUE(MessageSystem::SendMessage(MessageType::PowerUpBought, nullptr, true));
    // Only the first message is in the queue; the one sent at once was finished within the call.
    EXPECT_EQ(MessageSystem::QueuedCount(), 1u);
    Frames(2);
    EXPECT_EQ(MessageSystem::QueuedCount(), 0u);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(MessageSystemTest, DuplicateAttachIsLoggedOnceAndCalledOnce) {
    const std::pair<MessageType, const char*> cases[] = {
        {MessageType::Restart, "MessageSystem - Attached duplicate listener: Restart"},
        {MessageType::DiamondAutofingerShow, "MessageSystem - Attached duplicate listener: DiamondAutofingerShow"},
    };
    for (auto [type, text] : cases) {
        SCOPED_TRACE(text);
        log.clear();
        errors.clear();
        Listener panel("panel", log), twin("twin", log);
        Attach(type, panel);
        Attach(type, panel);
        // The same method of another object, and another method of the same object, are different.
        Attach(type, twin);
        engine::Connection other = MessageSystem::AttachListener(type, MessageHandlerDelegate(&panel, &Listener::Other));
        // Four attaches, one error: the other object and the other method are accepted without
        // complaint.
        EXPECT_EQ(errors, (std::vector<std::string>{text}));
        EXPECT_TRUE(panel.connections[0].second.Connected());
        EXPECT_FALSE(panel.connections[1].second.Connected()) << "the duplicate holds nothing";

        // One message at once and one through the queue, so the expected log holds two full
        // rounds, each with the panel called a single time.
        MessageSystem::SendMessage(type, nullptr, true);
        MessageSystem::SendMessage(type, nullptr, false);
        Frames(1);
        EXPECT_EQ(log, (std::vector<std::string>{"panel", "twin", "panel.Other", "panel", "twin", "panel.Other"}));

        // Ending the duplicate's empty connection leaves the first one attached.
        log.clear();
        panel.connections[1].second.Disconnect();
        MessageSystem::SendMessage(type, nullptr, true);
        EXPECT_EQ(log, (std::vector<std::string>{"panel", "twin", "panel.Other"}));

        // One detach removes it entirely: no second copy was kept.
        log.clear();
        // Detach passes over connections that have ended, so this ends the first connection, the
        // one that really holds the handler.
        Detach(type, panel);
        MessageSystem::SendMessage(type, nullptr, true);
        EXPECT_EQ(log, (std::vector<std::string>{"twin", "panel.Other"}));
        MessageSystem::Reset();
    }
}

TEST_F(MessageSystemTest, AConnectionEndsItsOwnHandlerOnlyAndNothingAfterAReset) {
    Listener a("a", log), b("b", log);
    Attach(MessageType::UsersData, a);
    Attach(MessageType::UsersData, b);
    Attach(MessageType::NotationChange, a);
    {
        // A listener that goes detaches itself.
        Listener passing("passing", log);
        // The connection lives in the listener, so it ends when passing goes out of scope; the
        // sends that follow must not reach the destroyed object.
        Attach(MessageType::UsersData, passing);
        MessageSystem::SendMessage(MessageType::UsersData, nullptr, true);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "passing"}));

    log.clear();
    Detach(MessageType::UsersData, a);
    MessageSystem::SendMessage(MessageType::UsersData, nullptr, true);
    MessageSystem::SendMessage(MessageType::NotationChange, nullptr, true);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"})) << "a still listens to the other type";

    // After a reset the old connections hold nothing, and ending them leaves the new listeners alone.
    MessageSystem::Reset();
    EXPECT_FALSE(b.connections[0].second.Connected());
    Listener c("c", log);
    Attach(MessageType::UsersData, c);
    // Destroying the old connections ends them. Were they still tied to a place in the list, this
    // could take away c, which attached after the reset.
    b.connections.clear();
    log.clear();
    MessageSystem::SendMessage(MessageType::UsersData, nullptr, true);
    EXPECT_EQ(log, (std::vector<std::string>{"c"}));
    EXPECT_TRUE(errors.empty());
}

// The listing is grouped by type and keeps attach order within a type: AllyAvailable comes first
// although it was attached last, and the two Restart handlers stay in the order they came.
TEST_F(MessageSystemTest, ListenersNameTypeAndObjectInAttachOrder) {
    struct Panel {
        bool On(BaseMessage*) { return false; }
    } panel;
    Listener a("a", log);
    Attach(MessageType::Restart, a);
    engine::Connection panelRestart = MessageSystem::AttachListener(MessageType::Restart, MessageHandlerDelegate(&panel, &Panel::On));
    Attach(MessageType::AllyAvailable, a);
    const auto listeners = MessageSystem::Listeners();
    ASSERT_EQ(listeners.size(), 3u);
    EXPECT_EQ(listeners[0].type, MessageType::AllyAvailable);
    EXPECT_EQ(listeners[0].handlerType, &typeid(Listener));
    EXPECT_EQ(listeners[1].type, MessageType::Restart);
    EXPECT_EQ(listeners[1].handlerType, &typeid(Listener));
    EXPECT_EQ(listeners[2].type, MessageType::Restart);
    EXPECT_EQ(listeners[2].handlerType, &typeid(Panel));
    panelRestart.Disconnect();
    EXPECT_EQ(MessageSystem::Listeners().size(), 2u);
}

// Attaches twice for each type to provoke the log line that carries its name. For 99 that line
// falls back to the number, while MessageTypeName itself gives an empty text.
TEST_F(MessageSystemTest, TypeNamesInLogLines) {
    const std::pair<MessageType, const char*> names[] = {
        {MessageType::AllyAvailable, "AllyAvailable"},
        {MessageType::AllyBought, "AllyBought"},
        {MessageType::PowerUpAvailable, "PowerUpAvailable"},
        {MessageType::PowerUpBought, "PowerUpBought"},
        {MessageType::RelicsNotificationShow, "RelicsNotificationShow"},
        {MessageType::RelicsNotificationHide, "RelicsNotificationHide"},
        {MessageType::DiamondsShow, "DiamondsShow"},
        {MessageType::DiamondsHide, "DiamondsHide"},
        {MessageType::DiamondGoldShow, "DiamondGoldShow"},
        {MessageType::DiamondAutofingerShow, "DiamondAutofingerShow"},
        {MessageType::DiamondRelicShow, "DiamondRelicShow"},
        {MessageType::UsersData, "UsersData"},
        {MessageType::RequestLeaderboard, "RequestLeaderboard"},
        {MessageType::Restart, "Restart"},
        {MessageType::NotationChange, "NotationChange"},
        // A value outside the enumeration is named by its number.
        {static_cast<MessageType>(99), "99"},
    };
    for (auto [type, name] : names) {
        errors.clear();
        Listener a("a", log);
        Attach(type, a);
        Attach(type, a);
        EXPECT_EQ(errors, (std::vector<std::string>{std::string("MessageSystem - Attached duplicate listener: ") + name}));
        EXPECT_EQ(MessageTypeName(type), type == static_cast<MessageType>(99) ? "" : std::string_view(name));
    }
}

// A message sent at once is delivered inside the call, ahead of one of the same type already
// waiting. The queued one keeps its place and arrives with the frame.
TEST_F(MessageSystemTest, SendNowCallsEveryHandlerBeforeReturningAndOvertakesTheQueue) {
    Listener timedBonus("bonus", log), shipPanel("ship", log);
    timedBonus.result = true;  // results are ignored: delivery goes on
    Attach(MessageType::Restart, timedBonus);
    Attach(MessageType::Restart, shipPanel);

    auto queued = Payload(7);
    EXPECT_TRUE(MessageSystem::SendMessage(MessageType::Restart, queued, false));
    EXPECT_TRUE(MessageSystem::SendMessage(MessageType::Restart, nullptr, true));
    EXPECT_EQ(log, (std::vector<std::string>{"bonus", "ship"}));
    // A null payload reaches the handlers as a null pointer, so handlers must allow for it.
    EXPECT_EQ(shipPanel.received, (std::vector<BaseMessage*>{nullptr}));
    EXPECT_EQ(MessageSystem::QueuedCount(), 1u);

    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"bonus", "ship", "bonus:7", "ship:7"}));
    EXPECT_EQ(shipPanel.received.back(), queued.get()) << "the payload object itself is shared";
}

// Follows messages of two types through one queue and uses the frame loop's own phases to pin down
// when delivery happens.
TEST_F(MessageSystemTest, QueuedMessagesArriveAtTheEndOfTheFrameInSendOrder) {
    Listener badgeUp("up", log), badgeDown("down", log);
    Attach(MessageType::AllyAvailable, badgeUp);
    Attach(MessageType::AllyBought, badgeDown);

    MessageSystem::SendMessage(MessageType::AllyAvailable, Payload(1), false);
    MessageSystem::SendMessage(MessageType::AllyBought, Payload(2), false);
    std::weak_ptr<BaseMessage> last;
    {
        auto payload = Payload(3);
        // A weak pointer watches the payload without keeping it alive, which shows who holds it:
        // the queue until delivery, then nobody.
        last = payload;
        MessageSystem::SendMessage(MessageType::AllyAvailable, payload, false);
    }
    EXPECT_FALSE(last.expired()) << "the queue keeps the payload after the sender let go";
    EXPECT_TRUE(log.empty());

    // Sent during the frame's updates, delivered after the task phase and before drawing.
    size_t seenAfterTasks = 99, seenAtDraw = 99;
    auto& loop = engine::FrameLoop::Instance();
    engine::Connection update = loop.update.Subscribe([] {
        // Sends in the second frame alone; the first frame's checks are not disturbed.
        if (engine::FrameLoop::Instance().FrameCount() == 2) MessageSystem::SendMessage(MessageType::AllyBought, Payload(4), false);
    });
    engine::Connection lateUpdate = loop.lateUpdate.Subscribe([&] { seenAfterTasks = log.size(); });
    engine::Connection draw = loop.draw.Subscribe([&] { seenAtDraw = log.size(); });

    Frames(1);
    // Nothing had been delivered at lateUpdate, yet all three had by the time of drawing, so
    // delivery lies between the two phases.
    EXPECT_EQ(seenAfterTasks, 0u);
    EXPECT_EQ(seenAtDraw, 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"up:1", "down:2", "up:3"}));
    EXPECT_TRUE(last.expired()) << "a delivered payload is not kept by the bus";

    Frames(1);
    // The message sent in this frame's update is still missing at lateUpdate and present at
    // drawing: it did not wait for another frame.
    EXPECT_EQ(seenAfterTasks, 3u);
    EXPECT_EQ(seenAtDraw, 4u);
    EXPECT_EQ(log.back(), "down:4");
}

// The budget is about a sixth of a millisecond per frame, counted from the first message taken in the
// frame; the check comes after taking a message, so every frame delivers at least one.
TEST_F(MessageSystemTest, BudgetSpreadsSlowHandlersOverFramesInOrderExactlyOnce) {
    struct Case {
        int64_t costTicks;  // per handler call; 10,000 ticks are one millisecond
        std::vector<int> perFrame;
    };
    // With 600 ticks per call, messages are taken at 0, 600 and 1200 and handled; the fourth is
    // taken at 1800, over the budget of about 1666, and is held for the next frame. That gives 3,
    // 3, 3 and 1. At 1666 the second message is just in time, at 1667 it is not, so one per frame
    // is left.
    const Case cases[] = {
        {0, {10}},
        {600, {3, 3, 3, 1}},
        {1000, {2, 2, 2, 2, 2}},
        {1666, {2, 2, 2, 2, 2}},  // 0.1666 ms is still within the budget
        {1667, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {200000, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cost " << c.costTicks);
        Clean();
        log.clear();
        Listener panel("panel", log);
        panel.costTicks = c.costTicks;
        Attach(MessageType::NotationChange, panel);
        for (int id = 1; id <= 10; ++id) MessageSystem::SendMessage(MessageType::NotationChange, Payload(id), false);

        std::vector<int> perFrame;
        // The slowest cases need ten frames; the five extra would reveal a message delivered
        // twice.
        for (int frame = 0; frame < 15; ++frame) {
            size_t before = log.size();
            Frames(1);
            // Frames without a delivery are left out, so the idle ones at the end do not add zeros
            // to the list.
            if (log.size() != before) perFrame.push_back(static_cast<int>(log.size() - before));
            // Time passing between frames is not charged to the next frame's budget.
            engine::TimeSource::Advance(5 * 10'000);
        }
        EXPECT_EQ(perFrame, c.perFrame);
        std::vector<std::string> expected;
        for (int id = 1; id <= 10; ++id) expected.push_back("panel:" + std::to_string(id));
        EXPECT_EQ(log, expected);
        EXPECT_EQ(MessageSystem::QueuedCount(), 0u);
    }
}

// At 1000 ticks a call two messages fit in a frame. If the budget still ran from the last
// delivery, the idle second would have used it up and only message 2 would arrive here; 3 shows
// that counting starts afresh.
TEST_F(MessageSystemTest, IdleFramesDoNotEatTheNextBudget) {
    Listener panel("panel", log);
    panel.costTicks = 1000;
    Attach(MessageType::NotationChange, panel);
    MessageSystem::SendMessage(MessageType::NotationChange, Payload(1), false);
    Frames(1);
    ASSERT_EQ(log.size(), 1u);

    Frames(2);
    engine::TimeSource::Advance(10'000'000);  // a second with nothing queued
    MessageSystem::SendMessage(MessageType::NotationChange, Payload(2), false);
    MessageSystem::SendMessage(MessageType::NotationChange, Payload(3), false);
    MessageSystem::SendMessage(MessageType::NotationChange, Payload(4), false);
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"panel:1", "panel:2", "panel:3"}));
    Frames(1);
    EXPECT_EQ(log.back(), "panel:4");
}

TEST_F(MessageSystemTest, MessageQueuedByAHandlerGoesToTheBack) {
    Listener notation("notation", log), shop("shop", log);
    notation.action = [&] {
        // Sends on its first call only; otherwise notation:3 would queue another message as well.
        if (notation.received.size() == 1) MessageSystem::SendMessage(MessageType::DiamondsShow, Payload(9), false);
    };
    Attach(MessageType::NotationChange, notation);
    Attach(MessageType::DiamondsShow, shop);
    MessageSystem::SendMessage(MessageType::NotationChange, Payload(1), false);
    MessageSystem::SendMessage(MessageType::DiamondsShow, Payload(2), false);
    MessageSystem::SendMessage(MessageType::NotationChange, Payload(3), false);

    Frames(1);
    // When 9 is sent, 2 and 3 are already waiting, so it is delivered after them, though still in
    // the same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"notation:1", "shop:2", "notation:3", "shop:9"}));
    EXPECT_EQ(shop.frames, (std::vector<uint64_t>{1, 1})) << "within budget: the same frame";
}

// The restart button panel detaches itself inside its Restart handler.
TEST_F(MessageSystemTest, HandlerDetachingItselfDoesNotCostTheNextOneTheMessage) {
    // Both ways of sending must give the same log. Each case sends twice: the first message
    // reaches all three listeners, the second finds the button gone.
    for (bool now : {true, false}) {
        SCOPED_TRACE(now ? "sent now" : "queued");
        Clean();
        log.clear();
        Listener restartButton("button", log), b("b", log), c("c", log);
        // The handler is removed while the bus is walking the list. If the walk did not allow for
        // the list moving up by one, b would be skipped for this message.
        restartButton.action = [&] { Detach(MessageType::Restart, restartButton); };
        Attach(MessageType::Restart, restartButton);
        Attach(MessageType::Restart, b);
        Attach(MessageType::Restart, c);

        MessageSystem::SendMessage(MessageType::Restart, nullptr, now);
        MessageSystem::SendMessage(MessageType::Restart, nullptr, now);
        Frames(1);
        EXPECT_EQ(log, (std::vector<std::string>{"button", "b", "c", "b", "c"}));
        EXPECT_TRUE(errors.empty());
    }
}

// Changes to the list take effect in the delivery that is under way: a removed listener that has
// not had its turn is not called, and a newly attached one is.
TEST_F(MessageSystemTest, DeliveryFollowsListChangesMadeByHandlers) {
    Listener a("a", log), b("b", log), c("c", log), d("d", log), late("late", log);
    // b removes the handler before it and the one after it, and brings in a new one.
    b.action = [&] {
        // Removing a, which was already called, shifts the rest forward. The walk must shift too,
        // or d would be missed.
        Detach(MessageType::Restart, a);
        Detach(MessageType::Restart, c);
        Attach(MessageType::Restart, late);
    };
    for (Listener* l : {&a, &b, &c, &d}) Attach(MessageType::Restart, *l);

    MessageSystem::SendMessage(MessageType::Restart, nullptr, true);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d", "late"}));

    // A handler sending the same type at once starts a nested delivery; both walks stay in step.
    log.clear();
    b.action = [&] {
        // This is b's second call, counting the one from the first send. Without the condition the
        // action would run on each call.
        if (b.received.size() == 2) {
            Detach(MessageType::Restart, b);
            MessageSystem::SendMessage(MessageType::Restart, Payload(5), true);
        }
    };
    MessageSystem::SendMessage(MessageType::Restart, nullptr, true);
    // The list is now b, d, late. b detaches itself and sends 5, which goes to d and late before
    // the call returns; the outer delivery then carries on with d and late and its own null
    // payload.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "d:5", "late:5", "d", "late"}));
}

// The host node runs the queue, while listeners and queued messages are kept apart from it. Losing
// the host therefore only pauses delivery until an attach of whatever type creates a new one.
TEST_F(MessageSystemTest, OneHostNodeIsCreatedOnFirstAttachAndReplacedAfterItIsDestroyed) {
    EXPECT_EQ(HostCount(), 0);
    Listener a("a", log);
    MessageSystem::SendMessage(MessageType::Restart, nullptr, false);
    EXPECT_EQ(HostCount(), 0) << "sending does not create the host";

    Attach(MessageType::Restart, a);
    Attach(MessageType::NotationChange, a);
    EXPECT_EQ(HostCount(), 1);

    // A scene change destroys the host: queued messages wait for the next one.
    MessageSystem::SendMessage(MessageType::Restart, Payload(1), false);
    engine::Scene::Current().Clear();
    // With no host to run the queue, frames pass without a delivery, and the message stays
    // counted.
    Frames(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(MessageSystem::QueuedCount(), 1u);

    Listener b("b", log);
    // b attaches to an unrelated type on purpose: what matters is that an attach happens, not for
    // which message.
    Attach(MessageType::UsersData, b);
    EXPECT_EQ(HostCount(), 1);
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1"})) << "the listener map outlives the host";

    // Destroyed from inside the game: gone at the end of the frame, then replaced on the next attach.
    engine::Node* root = engine::Scene::Current().Root();
    // Destroy only marks the node; it remains in the tree until the frame has run, which is why
    // the checks below come after a frame.
    engine::Node::Destroy(root->Find("Message Processor"));
    Frames(1);
    EXPECT_EQ(root->Find("Message Processor"), nullptr);
    // Accepted although there is no host, because a is still attached to Restart; it waits until
    // the next line brings a new host.
    MessageSystem::SendMessage(MessageType::Restart, Payload(2), false);
    Attach(MessageType::AllyBought, b);
    Frames(1);
    EXPECT_EQ(HostCount(), 1);
    EXPECT_EQ(log.back(), "a:2");
}

// Here the node is still in the scene but its task is dead, so finding a host by name would not be
// enough. The attach must notice that the task has stopped and put a new host in place.
TEST_F(MessageSystemTest, HostWhoseTaskWasStoppedIsReplacedOnAttach) {
    Listener a("a", log);
    Attach(MessageType::Restart, a);
    engine::TaskScheduler::Instance().StopAll();
    MessageSystem::SendMessage(MessageType::Restart, Payload(1), false);
    Frames(1);
    EXPECT_TRUE(log.empty());

    Attach(MessageType::NotationChange, a);
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));
    EXPECT_EQ(engine::Scene::Current().Root()->ChildCount(), 1u) << "the stale host went away";
}

TEST_F(MessageSystemTest, MessageHeldByADestroyedTaskIsLostAndTheRestStillArrive) {
    Listener slow("slow", log);
    // Two milliseconds a call, far over the budget, so each frame delivers one message and the
    // task has already taken the next when it breaks off.
    slow.costTicks = 20'000;
    Attach(MessageType::RequestLeaderboard, slow);
    for (int id = 1; id <= 3; ++id) MessageSystem::SendMessage(MessageType::RequestLeaderboard, Payload(id), false);
    Frames(1);
    ASSERT_EQ(log, (std::vector<std::string>{"slow:1"}));  // 2 is held over the budget break

    // Destroys the host's task while it holds message 2, which is no longer in the queue and goes
    // with it. Message 3 was still queued, so the host created by the next attach delivers it.
    engine::Scene::Current().Clear();
    Attach(MessageType::UsersData, slow);
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"slow:1", "slow:3"}));
}

}  // namespace
