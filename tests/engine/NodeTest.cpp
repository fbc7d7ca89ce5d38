/*
 * Exercises scene nodes: world transforms through parents, look rotations singly and in batches,
 * destruction at the end of a frame, building from templates, cached transforms and recycling.
 * Nodes live in the shared Scene::Current(), and Node::Destroy only marks them; they go when
 * FrameLoop::Instance().RunFrame reaches the end of a frame, so the destruction tests check once
 * before the frame and again after it. Probe counts OnDestroy calls for those tests. For the
 * cache, the Composed helpers work out each value afresh from the local ones and
 * ExpectCacheFollows compares a whole subtree with them.
 */
#include "engine/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <functional>
#include <glm/gtc/epsilon.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/FrameLoop.h"
#include "engine/NodeTemplate.h"

using namespace engine;

namespace {

class NodeTest : public ::testing::Test {};

// The tolerance is absolute and applies to each component separately, so larger coordinates need a
// larger eps.
bool Near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }

// Adds to a counter owned by the test, which must still exist when the frame that destroys the
// node runs.
struct Probe : Component {
    int* destroyed;
    explicit Probe(int* d) : destroyed(d) {}
    void OnDestroy() override { ++*destroyed; }
};

}  // namespace

// The parent's quarter turn carries the child's local +Z onto world +X, so 5 along Z lands at 10 +
// 5 = 15. In the other direction, world (10, 3, 0) is (0, 3, 0) from the parent, and a turn about
// Y leaves that as it is.
TEST_F(NodeTest, WorldTransformsComposeThroughParents) {
    Node* parent = Node::Create("parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalEulerAngles({0, 90, 0});  // +Z turns to +X
    Node* child = parent->CreateChild("child");
    child->SetLocalPosition({0, 0, 5});
    EXPECT_TRUE(Near(child->WorldPosition(), {15, 0, 0}));
    EXPECT_TRUE(Near(child->Forward(), {1, 0, 0}));
    child->SetWorldPosition({10, 3, 0});
    EXPECT_TRUE(Near(child->LocalPosition(), {0, 3, 0}));
}

// A target straight behind could be faced by pitching over backwards just as well as by turning
// round; the check on Up accepts only the turn. The second target lies above the node, so Forward
// must tilt as well.
TEST_F(NodeTest, LookAtPointsForwardAtTheTargetWithUpKept) {
    Node* n = Node::Create("n");
    n->SetLocalPosition({0, 0, 0});
    n->LookAt({0, 0, -10});
    EXPECT_TRUE(Near(n->Forward(), {0, 0, -1}));
    EXPECT_TRUE(Near(n->Up(), {0, 1, 0}));
    n->LookAt({10, 10, 0});
    EXPECT_TRUE(Near(n->Forward(), glm::normalize(glm::vec3(1, 1, 0))));
}

// The batch gives every child the bits LookAt gives it, whatever lane it lands in: directions all
// round (each quaternion term the largest in turn), the special cases among ordinary ones, odd counts
// that leave a remainder after the groups of eight (with AVX) and four; and with a turn after the look
// (a bank), the bits of multiplying by it one at a time.
TEST_F(NodeTest, LocalLookRotationsMatchLookAtBitForBit) {
    std::vector<glm::vec3> toTargets;
    uint32_t state = 12345;
    // A fixed seed gives the same directions on every run. The top 24 bits fit a float exactly, so
    // dividing by 2^24 gives 0 up to but not including 1, and the result lies from -1 up to 1. The
    // unsigned state simply wraps round.
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1 << 24) * 2 - 1;
    };
    for (int i = 0; i < 997; ++i) toTargets.emplace_back(next() * 60, next() * 60, next() * 60);
    const glm::vec3 specials[] = {{0, 0, 0}, {0, 1e-7f, 0}, {0, 5, 0}, {0, -3, 0}, {0, 0, -8}, {0, 0, 8},
                                  {1e-30f, 7, 0}, {-0.0f, 0, -1}, {1e30f, 0, 0}};
    // Positions 1, 8, 15 and so on to 57 put the nine special cases in all eight places of a group
    // of eight, among ordinary neighbours. The total becomes 1006, which is 125 eights, one four
    // and two left over, so each path is used.
    for (size_t k = 0; k < std::size(specials); ++k) toTargets.insert(toTargets.begin() + static_cast<std::ptrdiff_t>(k * 7 + 1), specials[k]);
    const glm::quat parents[] = {glm::quat(1, 0, 0, 0), glm::angleAxis(2.5f, glm::normalize(glm::vec3(0.3f, -1, 0.4f))),
                                 glm::inverse(glm::angleAxis(-0.7f, glm::normalize(glm::vec3(1, 0.2f, 0))))};
    const glm::vec3 ups[] = {{0, 1, 0}, glm::normalize(glm::vec3(0.2f, 1, -0.1f))};
    // Fills the batch's slots and the reference alike and is not the identity, so for a direction
    // that gives no look, a slot overwritten on one side only shows as a difference.
    const glm::quat untouched(0.5f, 0.5f, 0.5f, 0.5f);
    const glm::quat bank = glm::angleAxis(glm::radians(-11.3f), glm::vec3(0, 0, 1));
    // The cast is needed because the elements of a braced list must share one type, and a bare
    // nullptr has its own.
    for (const glm::quat* then : {static_cast<const glm::quat*>(nullptr), &bank}) {
        for (const glm::quat& toLocal : parents) {
            for (const glm::vec3& up : ups) {
                SCOPED_TRACE(then ? "then a bank" : "the look alone");
                std::vector<glm::quat> rotations(toTargets.size(), untouched);
                // A vector<bool> packs its bits and has no bool pointer to make a span from, hence
                // the plain array. Its entries start unset, so the batch has to write false as
                // well as true.
                std::unique_ptr<bool[]> turned(new bool[toTargets.size()]);
                Node::LocalLookRotations(toTargets, up, toLocal, rotations, std::span<bool>(turned.get(), toTargets.size()), then);
                int different = 0, kept = 0;
                for (size_t i = 0; i < toTargets.size(); ++i) {
                    // One at a time, as LookAt turns a child: LookRotation, then SetWorldRotation's sum.
                    glm::quat reference = untouched;
                    const bool looks = Node::LookRotation(toTargets[i], up, reference);
                    // The order matters for the bits: the turn into the parent's space is
                    // normalized first, and the bank is then multiplied on the right, about the
                    // node's own Z, without normalizing again.
                    if (looks) reference = glm::normalize(toLocal * reference);
                    if (looks && then) reference = reference * *then;
                    EXPECT_EQ(turned[i], looks) << i;
                    kept += !looks;
                    // Compares bits, as == would take -0.0 for 0.0 and would never find a NaN
                    // equal to itself.
                    if (std::memcmp(&rotations[i], &reference, sizeof(glm::quat)) != 0) ++different;
                }
                EXPECT_EQ(different, 0);
                // Directions straight along up, such as (0, 5, 0), still count as looks; just the
                // two with next to no length are refused.
                EXPECT_EQ(kept, 2) << "the zero and the tiny direction";
            }
        }
    }
}

// Near compares numbers and not turns, so -22 is written as 338: the angles come back between 0
// and 360. The tolerance is a hundredth of a degree.
TEST_F(NodeTest, EulerAnglesRoundTrip) {
    const glm::vec3 cases[] = {{-22 + 360, 0, 0}, {10, 20, 30}, {0, 270, 0}, {45, 0, 15}};
    for (auto e : cases) EXPECT_TRUE(Near(Node::QuatToEuler(Node::EulerToQuat(e)), e, 1e-2f)) << e.x << "," << e.y << "," << e.z;
}

// Only a is asked to go, but the count reaches 2 because its child b goes with it. Until the frame
// ends no OnDestroy has run, although look-ups already pass the node by.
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

// The delay is counted in the time given to RunFrame: four frames of 1/45 come to 0.089 s, short
// of 0.1, and the fifth brings it to 0.111.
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
    EXPECT_TRUE(Near(n->LocalPosition(), {1, 2, 3}));
    ASSERT_NE(n->Find("Gun"), nullptr);
    // The component comes out as a DataComponent that carries its key from the template, "Look",
    // as its type.
    auto* look = n->GetComponent<DataComponent>();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->type, "Look");

    // One unclosed object, a position with two numbers, children that are not a list, and a name
    // that is not a string. Each must throw a runtime_error naming the template, so that the
    // message leads to the file at fault.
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

namespace {

// The world transform composed afresh from the local ones, with no cache involved.
glm::mat4 ComposedWorld(const Node* n) {
    glm::mat4 m(1.0f);
    // Goes from the node upwards, putting each parent's matrix on the left. For tip this gives top
    // * middle * leaf * tip, which applies the node's own transform first.
    for (; n; n = n->Parent()) m = n->LocalMatrix() * m;
    return m;
}

// Multiplies rotations only and leaves scale out, so WorldRotation is held to the product of the
// local turns even where uneven scale skews the world matrix.
glm::quat ComposedRotation(const Node* n) {
    glm::quat q(1, 0, 0, 0);
    for (; n; n = n->Parent()) q = n->LocalRotation() * q;
    return q;
}

// A node counts as active only if it and all its ancestors have their own flag set; one inactive
// ancestor is enough to end the walk.
bool ComposedActive(const Node* n) {
    for (; n; n = n->Parent())
        if (!n->ActiveSelf()) return false;
    return true;
}

bool NearMatrix(const glm::mat4& a, const glm::mat4& b, float eps = 1e-4f) {
    // glm matrices are indexed by column, so this compares four columns of four numbers.
    for (int c = 0; c < 4; ++c)
        if (!glm::all(glm::epsilonEqual(a[c], b[c], eps))) return false;
    return true;
}

// Every node of the subtree reads as freshly composed: matrix, inverse, position, rotation, activity.
void ExpectCacheFollows(const Node* n, const std::string& step) {
    // The traces stack up through the recursion, so a failure shows the step and the path of nodes
    // down to the one that is wrong.
    SCOPED_TRACE(step + " / " + n->Name());
    const glm::mat4 world = ComposedWorld(n);
    EXPECT_TRUE(NearMatrix(n->WorldMatrix(), world));
    // The inverse is checked by multiplying it with the fresh matrix, which must give the
    // identity; an inverse left over from before the change would not.
    EXPECT_TRUE(NearMatrix(n->WorldToLocalMatrix() * world, glm::mat4(1.0f)));
    EXPECT_TRUE(Near(n->WorldPosition(), glm::vec3(world[3])));
    const glm::quat q = ComposedRotation(n);
    // q and -q are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(n->WorldRotation(), q)), 1.0f, 1e-5f);
    EXPECT_EQ(n->ActiveInHierarchy(), ComposedActive(n));
    for (size_t i = 0; i < n->ChildCount(); ++i) ExpectCacheFollows(n->Child(i), step);
}

// Only notes what it is handed and deletes nothing, so the test can go on using the node.
struct Recycled : NodeRecycler {
    std::vector<Node*> nodes;
    void Recycle(Node& node) override { nodes.push_back(&node); }
};

}  // namespace

TEST_F(NodeTest, CachedWorldTransformsFollowEveryChange) {
    // top -> middle -> leaf -> tip, and a second branch other -> otherChild to move things into.
    Node* top = Node::Create("top");
    Node* middle = top->CreateChild("middle");
    Node* leaf = middle->CreateChild("leaf");
    Node* tip = leaf->CreateChild("tip");
    Node* other = Node::Create("other");
    Node* otherChild = other->CreateChild("otherChild");
    top->SetLocalPosition({1, 2, 3});
    middle->SetLocalEulerAngles({0, 90, 0});
    leaf->SetLocalPosition({0, 0, 4});
    tip->SetLocalPosition({1, 0, 0});
    other->SetLocalPosition({-5, 0, 0});
    other->SetLocalEulerAngles({30, 0, 0});

    // The steps build on each other, so their order counts. The leaf goes from middle to
    // otherChild, back to middle, to the scene root, to top, and then out from under the inactive
    // top and back. Near the end the leaf is inactive itself while its parent is switched off and
    // on, which must not wake it.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"the leaf moves", [&] { leaf->SetLocalPosition({2, 1, 4}); }},
        {"the leaf turns", [&] { leaf->SetLocalEulerAngles({10, 20, 30}); }},
        {"the leaf grows", [&] { leaf->SetLocalScale({2, 2, 2}); }},
        {"the parent turns", [&] { middle->SetLocalRotation(Node::EulerToQuat({0, 45, 10})); }},
        {"the grandparent moves", [&] { top->SetLocalPosition({-7, 0, 9}); }},
        {"the grandparent shrinks unevenly", [&] { top->SetLocalScale({0.5f, 1, 3}); }},
        {"the parent is placed in world space", [&] { middle->SetWorldPosition({4, 4, 4}); }},
        {"the parent is turned in world space", [&] { middle->SetWorldRotation(Node::EulerToQuat({5, 6, 7})); }},
        {"the grandparent looks elsewhere", [&] { top->LookAt({100, -20, 3}); }},
        {"the same value again", [&] { leaf->SetLocalPosition(leaf->LocalPosition()); }},
        {"reparented, keeping its local transform", [&] { leaf->SetParent(otherChild); }},
        {"the new grandparent moves", [&] { other->SetLocalPosition({0, 8, 0}); }},
        {"reparented, keeping its world transform", [&] { leaf->SetParent(middle, true); }},
        {"under the scene root", [&] { leaf->SetParent(nullptr); }},
        {"back under the tree", [&] { leaf->SetParent(top); }},
        {"the grandparent is deactivated", [&] { top->SetActive(false); }},
        {"the tip moves under an inactive ancestor", [&] { tip->SetLocalPosition({0, 3, 0}); }},
        {"moved out from under the inactive node", [&] { leaf->SetParent(otherChild); }},
        {"moved back under it", [&] { leaf->SetParent(middle); }},
        {"the grandparent is active again", [&] { top->SetActive(true); }},
        {"the leaf itself is deactivated", [&] { leaf->SetActive(false); }},
        {"its parent is deactivated and activated", [&] { middle->SetActive(false); middle->SetActive(true); }},
        {"the leaf is active again", [&] { leaf->SetActive(true); }},
    };
    // Read everything first each time, so that a change that fails to mark the cache shows.
    ExpectCacheFollows(top, "at first");
    ExpectCacheFollows(other, "at first");
    // Each check also reads the cached values again, so the next change meets a filled cache and
    // has to mark it stale.
    for (const auto& [name, change] : steps) {
        change();
        ExpectCacheFollows(top, name);
        ExpectCacheFollows(other, name);
        // The leaf is checked by itself because for one step it hangs under the scene root,
        // outside both trees.
        ExpectCacheFollows(leaf, name);
    }
    // A node created under an inactive one is inactive in the hierarchy from the start.
    middle->SetActive(false);
    EXPECT_FALSE(middle->CreateChild("late")->ActiveInHierarchy());
    // The leaf went back under middle in the steps above, so it follows middle even though its own
    // flag is still set.
    EXPECT_FALSE(leaf->ActiveInHierarchy());
}

TEST_F(NodeTest, ARecycledNodeGoesBackToItsPoolInsteadOfBeingDeleted) {
    int destroyed = 0;
    Recycled pool;
    Node* kept = Node::Create("kept");
    kept->AddComponent<Probe>(&destroyed);
    Node* inner = kept->CreateChild("inner");
    kept->SetRecycler(&pool);

    // The second round uses the same node again, which works only if recycling has cleared the
    // destroy request. SetActive(true) is needed because the node comes back from the first round
    // inactive.
    for (float delay : {0.0f, 0.1f}) {
        SCOPED_TRACE(delay);
        pool.nodes.clear();
        kept->SetActive(true);
        Node::Destroy(kept, delay);
        Node::Destroy(kept, delay);  // twice is once
        if (delay == 0) {
            EXPECT_EQ(Scene::Current().Root()->Find("kept"), nullptr) << "not found while it is due";
        }
        // At most six frames, one more than the five that 0.1 s takes at 1/45, and it stops at the
        // first handover so that the count below is taken right after it.
        for (int i = 0; i < 6 && pool.nodes.empty(); ++i) FrameLoop::Instance().RunFrame(1.0 / 45);
        ASSERT_EQ(pool.nodes.size(), 1u);
        EXPECT_EQ(pool.nodes[0], kept);
        EXPECT_EQ(destroyed, 0) << "not destroyed, so no OnDestroy";
        EXPECT_FALSE(kept->IsDestroyRequested());
        EXPECT_FALSE(kept->ActiveSelf());
        EXPECT_EQ(kept->Find("inner"), inner) << "its subtree is kept whole";
        FrameLoop::Instance().RunFrame(1.0 / 45);
        EXPECT_EQ(pool.nodes.size(), 1u) << "handed over once";
    }
    // A descendant due in the same frame is still deleted on its own; without a recycler it all goes.
    Node::Destroy(inner);
    // inner has no recycler, so it is deleted, while kept goes to the pool in the same frame. That
    // is why kept can still be read below and has no children.
    Node::Destroy(kept);
    FrameLoop::Instance().RunFrame(1.0 / 45);
    EXPECT_EQ(kept->ChildCount(), 0u);
    // With the recycler taken away the same node is destroyed for good, and its Probe is counted
    // for the first time. This also ends its link to pool, a local of this test.
    kept->SetRecycler(nullptr);
    Node::Destroy(kept);
    FrameLoop::Instance().RunFrame(1.0 / 45);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Scene::Current().Root()->ChildCount(), 0u);
}

// The child is due in its own right and also goes with its parent, with a node between them. A
// count of 2 means that each Probe was told once, and nothing pending means that no request for a
// deleted node is left for a later frame.
TEST_F(NodeTest, ANodeAndItsAncestorDueTogetherAreDestroyedOnceInEitherOrder) {
    for (bool childFirst : {true, false}) {
        SCOPED_TRACE(childFirst ? "child first" : "parent first");
        int destroyed = 0;
        Node* parent = Node::Create("parent");
        parent->AddComponent<Probe>(&destroyed);
        Node* child = parent->CreateChild("middle")->CreateChild("child");
        child->AddComponent<Probe>(&destroyed);
        if (childFirst) Node::Destroy(child);
        Node::Destroy(parent);
        if (!childFirst) Node::Destroy(child);
        FrameLoop::Instance().RunFrame(1.0 / 45);
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(Scene::Current().Root()->ChildCount(), 0u);
        EXPECT_EQ(Scene::Current().PendingDestroyCount(), 0u);
    }
}

// The count stays at 3, so the node is moved and not added again, and b and c keep their order.
// Asking again when it is already last changes nothing.
TEST_F(NodeTest, SetAsLastSiblingMovesANodeToTheEndOfItsParentsChildren) {
    Node* parent = Node::Create("parent");
    Node* a = parent->CreateChild("a");
    Node* b = parent->CreateChild("b");
    Node* c = parent->CreateChild("c");
    a->SetAsLastSibling();
    ASSERT_EQ(parent->ChildCount(), 3u);
    EXPECT_EQ(parent->Child(0), b);
    EXPECT_EQ(parent->Child(1), c);
    EXPECT_EQ(parent->Child(2), a);
    a->SetAsLastSibling();
    EXPECT_EQ(parent->Child(2), a);
}
