#include "engine/Node.h"

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/FrameLoop.h"
#include "engine/NodeTemplate.h"

using namespace engine;

namespace {

class NodeTest : public ::testing::Test {};

bool Near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }

struct Probe : Component {
    int* destroyed;
    explicit Probe(int* d) : destroyed(d) {}
    void OnDestroy() override { ++*destroyed; }
};

}  // namespace

TEST_F(NodeTest, WorldTransformsComposeThroughParents) {
    Node* parent = Node::Create("parent");
    parent->localPosition = {10, 0, 0};
    parent->SetLocalEulerAngles({0, 90, 0});  // +Z turns to +X
    Node* child = parent->CreateChild("child");
    child->localPosition = {0, 0, 5};
    EXPECT_TRUE(Near(child->WorldPosition(), {15, 0, 0}));
    EXPECT_TRUE(Near(child->Forward(), {1, 0, 0}));
    child->SetWorldPosition({10, 3, 0});
    EXPECT_TRUE(Near(child->localPosition, {0, 3, 0}));
}

TEST_F(NodeTest, LookAtPointsForwardAtTheTargetWithUpKept) {
    Node* n = Node::Create("n");
    n->localPosition = {0, 0, 0};
    n->LookAt({0, 0, -10});
    EXPECT_TRUE(Near(n->Forward(), {0, 0, -1}));
    EXPECT_TRUE(Near(n->Up(), {0, 1, 0}));
    n->LookAt({10, 10, 0});
    EXPECT_TRUE(Near(n->Forward(), glm::normalize(glm::vec3(1, 1, 0))));
}

TEST_F(NodeTest, EulerAnglesRoundTrip) {
    const glm::vec3 cases[] = {{-22 + 360, 0, 0}, {10, 20, 30}, {0, 270, 0}, {45, 0, 15}};
    for (auto e : cases) EXPECT_TRUE(Near(Node::QuatToEuler(Node::EulerToQuat(e)), e, 1e-2f)) << e.x << "," << e.y << "," << e.z;
}

TEST_F(NodeTest, DestroyIsDeferredToTheEndOfTheFrame) {
    int destroyed = 0;
    Node* a = Node::Create("a");
    a->AddComponent<Probe>(&destroyed);
    a->CreateChild("b")->AddComponent<Probe>(&destroyed);
    Node::Destroy(a);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(Scene::Current().Root()->Find("a"), nullptr);  // already gone for look-ups
    FrameLoop::Instance().RunFrame(1.0 / 45);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(Scene::Current().Root()->ChildCount(), 0u);
}

TEST_F(NodeTest, DelayedDestroyWaitsForGameTime) {
    int destroyed = 0;
    Node* a = Node::Create("a");
    a->AddComponent<Probe>(&destroyed);
    Node::Destroy(a, 0.1f);
    for (int i = 0; i < 4; ++i) FrameLoop::Instance().RunFrame(1.0 / 45);
    EXPECT_EQ(destroyed, 0);
    FrameLoop::Instance().RunFrame(1.0 / 45);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(NodeTest, TemplatesInstantiateNodesAndComponents) {
    auto t = NodeTemplate::Parse(R"({"name":"Ship","position":[1,2,3],"components":{"Look":{"size":2}},
        "children":[{"name":"Gun"}]})", "Test/Ship");
    Node* n = t->Instantiate();
    EXPECT_EQ(n->Name(), "Ship");
    EXPECT_TRUE(Near(n->localPosition, {1, 2, 3}));
    ASSERT_NE(n->Find("Gun"), nullptr);
    auto* look = n->GetComponent<DataComponent>();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->type, "Look");

    const char* broken[] = {"{", R"({"position":[1,2]})", R"({"children":{}})", R"({"children":[{"name":3}]})"};
    for (const char* text : broken) {
        try {
            NodeTemplate::Parse(text, "Test/Broken");
            ADD_FAILURE() << "accepted " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Test/Broken"), std::string::npos) << e.what();
        }
    }
}
