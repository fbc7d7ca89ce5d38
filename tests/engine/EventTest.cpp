#include "engine/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Event;

namespace {

struct Listener {
    std::vector<std::string>* log;
    std::string name;
    Event<int>* event = nullptr;
    Listener* victim = nullptr;
    void OnValue(int v) { log->push_back(name + ":" + std::to_string(v)); }
    void Other(int v) { log->push_back(name + " other:" + std::to_string(v)); }
    void RemovesVictim(int v) {
        log->push_back(name + ":" + std::to_string(v));
        event->Unsubscribe(victim, &Listener::OnValue);
    }
    void AddsSelfAgain(int v) {
        log->push_back(name + ":" + std::to_string(v));
        event->Subscribe(this, &Listener::Other);
    }
};

std::vector<std::string>* freeLog;
void FreeFunction(int v) { freeLog->push_back("free:" + std::to_string(v)); }

}  // namespace

TEST(EventTest, CallsInSubscriptionOrderAndRemovesByObjectAndMethod) {
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    Event<int> e;
    e.Subscribe(&a, &Listener::OnValue);
    e.Subscribe(&b, &Listener::OnValue);
    e.Subscribe(&a, &Listener::Other);
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a other:1"}));

    log.clear();
    e.Unsubscribe(&a, &Listener::OnValue);  // same object, same method: only that one goes
    e.Unsubscribe(&b, &Listener::Other);    // never subscribed: nothing happens
    e.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b:2", "a other:2"}));
}

TEST(EventTest, SubscriberRemovedDuringInvocationIsStillCalledThatTime) {
    std::vector<std::string> log;
    Event<int> e;
    Listener victim{&log, "victim"};
    Listener remover{&log, "remover", &e, &victim};
    e.Subscribe(&remover, &Listener::RemovesVictim);
    e.Subscribe(&victim, &Listener::OnValue);
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"remover:1", "victim:1"}));
    log.clear();
    e.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"remover:2"}));
}

TEST(EventTest, SubscriberAddedDuringInvocationWaitsForTheNext) {
    std::vector<std::string> log;
    Event<int> e;
    Listener adder{&log, "adder", &e};
    e.Subscribe(&adder, &Listener::AddsSelfAgain);
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"adder:1"}));
    EXPECT_EQ(e.Count(), 2u);
}

TEST(EventTest, FreeFunctionsAndLambdas) {
    std::vector<std::string> log;
    freeLog = &log;
    Event<int> e;
    e.Subscribe(&FreeFunction);
    auto id = e.Subscribe(std::function<void(int)>([&](int v) { log.push_back("lambda:" + std::to_string(v)); }));
    e.Invoke(3);
    e.Unsubscribe(&FreeFunction);
    e.Invoke(4);
    e.Unsubscribe(id);
    e.Invoke(5);
    EXPECT_EQ(log, (std::vector<std::string>{"free:3", "lambda:3", "lambda:4"}));
    EXPECT_TRUE(e.Empty());
}
