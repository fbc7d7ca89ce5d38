#pragma once
// Scene objects: a name, an active flag, a parent, children, a transform and components. The world uses
// +Z as forward, +Y as up and +X as right. Destroying a node is deferred to the end of the frame (or a
// delay of game time); deactivating a node or any of its ancestors stops the tasks of its whole subtree.
//
// A node keeps its world transform and whether it is active in the hierarchy, so that reading them costs
// no walk up the parent chain: the local transform is written only through its setters, and every change
// (of the transform, the parent or the active flag) marks the subtree below for recomputation. A
// transform set to the value it already has changes nothing.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Task.h"

namespace engine {

class Node;
class NodeRecycler;

// Behaviour or plain data hung on a node. Owned by the node; destroyed with it.
class Component {
public:
    virtual ~Component() = default;
    Node* node = nullptr;
    // Called once when the node is really destroyed (end of frame), before the component is deleted.
    virtual void OnDestroy() {}
};

class Node : public TaskHost {
public:
    explicit Node(std::string name = "Node");
    ~Node() override;

    // A new node under parent, or under the scene root when parent is null. The parent owns it.
    static Node* Create(std::string name, Node* parent = nullptr);
    Node* CreateChild(std::string name) { return Create(std::move(name), this); }

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    Node* Parent() const { return _parent; }
    size_t ChildCount() const { return _children.size(); }
    Node* Child(size_t index) const { return _children[index].get(); }
    // A descendant by "child/grandchild" names; null when missing.
    Node* Find(std::string_view path) const;
    // Moves the node under another parent (null: the scene root), keeping its local transform or, with
    // worldPositionStays, its world position and rotation.
    void SetParent(Node* parent, bool worldPositionStays = false);

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);
    bool CanRunTasks() const override { return !_destroyRequested && ActiveInHierarchy(); }

    // Transform, relative to the parent.
    const glm::vec3& LocalPosition() const { return _localPosition; }
    void SetLocalPosition(const glm::vec3& position);
    const glm::quat& LocalRotation() const { return _localRotation; }
    void SetLocalRotation(const glm::quat& rotation);
    const glm::vec3& LocalScale() const { return _localScale; }
    void SetLocalScale(const glm::vec3& scale);

    glm::mat4 LocalMatrix() const;
    glm::mat4 WorldMatrix() const;
    // The inverse of WorldMatrix: world space into this node's space.
    glm::mat4 WorldToLocalMatrix() const;
    glm::vec3 WorldPosition() const;
    void SetWorldPosition(const glm::vec3& position);
    glm::quat WorldRotation() const;
    void SetWorldRotation(const glm::quat& rotation);
    glm::vec3 Forward() const;  // world +Z of this node
    glm::vec3 Up() const;
    glm::vec3 Right() const;
    // Turns the node so that its forward axis points at the world point, with up as close to worldUp
    // as possible.
    void LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
    // The world rotation LookAt gives a node that sees its target along toTarget (target minus the
    // node's world position); false, leaving rotation alone, when the target is (nearly) where the node is.
    // For turning many nodes at once with the same sums as LookAt.
    static bool LookRotation(const glm::vec3& toTarget, const glm::vec3& worldUp, glm::quat& rotation);
    // LookAt for many children of one parent at once, with the same sums and so the same bits: for each
    // toTargets[i], the local rotation LookAt would give a child of a parent whose inverse world rotation
    // is toLocal, in rotations[i], and turned[i] true; turned[i] false, rotations[i] left alone, when the
    // target is where the child is. Four at a time where the processor offers it. The spans are as long
    // as toTargets. With then, each turned rotation is followed by it (rotations[i] * *then, as glm
    // multiplies), in the same lanes: a formation that looks and then banks.
    static void LocalLookRotations(std::span<const glm::vec3> toTargets, const glm::vec3& worldUp, const glm::quat& toLocal,
                                   std::span<glm::quat> rotations, std::span<bool> turned, const glm::quat* then = nullptr);
    // Euler angles in degrees, applied Z, then X, then Y.
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);
    static glm::quat EulerToQuat(const glm::vec3& degrees);
    static glm::vec3 QuatToEuler(const glm::quat& rotation);

    // Components.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        raw->node = this;
        _components.push_back(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren() const {
        if (T* t = GetComponent<T>()) return t;
        for (auto& child : _children)
            if (T* t = child->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    size_t ComponentCount() const { return _components.size(); }
    Component* ComponentAt(size_t i) const { return _components[i].get(); }

    // Deferred destruction: at the end of this frame, or once delaySeconds of game time have passed.
    // A node with a recycler is not deleted then: it is deactivated and handed to the recycler (its pool).
    static void Destroy(Node* node, float delaySeconds = 0);
    bool IsDestroyRequested() const { return _destroyRequested; }
    void SetRecycler(NodeRecycler* recycler) { _recycler = recycler; }

    // Moves the node to the end of its parent's children (drawn after its siblings, found last).
    void SetAsLastSibling();

private:
    friend class Scene;
    void StopTasksInSubtree();
    void DestroyNow();
    void Recycle();
    // Marks the cached world transforms of the subtree stale. A stale node's descendants are all stale
    // already (computing a node's transform computes its ancestors' first), so the walk stops there.
    void InvalidateWorld();
    void UpdateWorld() const;
    const glm::quat& WorldToLocalRotation() const;
    void UpdateActiveInHierarchy();

    std::string _name;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _destroyRequested = false;
    Node* _parent = nullptr;
    NodeRecycler* _recycler = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    std::vector<std::unique_ptr<Component>> _components;

    glm::vec3 _localPosition{0.0f};
    glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 _localScale{1.0f};
    // The cached world transform; valid while _worldStale is false. The inverse is computed on demand.
    mutable bool _worldStale = true;
    mutable bool _inverseStale = true;
    mutable bool _rotationInverseStale = true;
    mutable glm::mat4 _worldMatrix{1.0f};
    mutable glm::quat _worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::mat4 _worldToLocal{1.0f};
    mutable glm::quat _worldToLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};  // children turned in world space need it
};

// Takes back nodes whose destruction fell due instead of letting them be deleted: a pool of nodes built
// once and reused. The node arrives deactivated, still under its parent, no longer marked for
// destruction, its tasks stopped; the recycler moves it wherever it keeps its nodes.
class NodeRecycler {
public:
    virtual ~NodeRecycler() = default;
    virtual void Recycle(Node& node) = 0;
};

// The node tree of the running game and its deferred destroys.
class Scene {
public:
    static Scene& Current();
    Node* Root() { return &_root; }
    // Destroys the nodes that fell due; the frame loop calls it at the end of every frame.
    void FlushDestroyed(double gameTime);
    size_t PendingDestroyCount() const { return _pending.size(); }
    // Destroys everything under the root at once (tests, shutdown).
    void Clear();

private:
    friend class Node;
    Scene();
    Node _root;
    struct Pending { Node* node; double due; };
    std::vector<Pending> _pending;
    std::vector<Node*> _due;  // kept between flushes, so a flush allocates nothing
};

}  // namespace engine
