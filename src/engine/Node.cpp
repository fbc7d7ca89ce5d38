/*
 * Keeps a tree of nodes in which a parent owns its children, and derives world transforms from
 * local position, rotation and scale. The local setters mark the subtree stale, and the world
 * getters recompute on demand, climbing to the nearest up-to-date ancestor. Activity also flows
 * down from parent to child, and switching a node off stops the tasks below it. Deletion has two
 * steps: Node::Destroy queues a node in the scene, and Scene::FlushDestroyed later deletes it or
 * hands it to its recycler. The look-at code has one-, four- and eight-lane forms that must stay
 * in step.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "engine/FrameLoop.h"

namespace engine {

namespace {
// The same bits: a write of the value already there (also -0 over -0, not over +0) changes nothing.
template <class T>
bool SameBits(const T& a, const T& b) {
    // Comparing bits also treats a NaN written over the same NaN as unchanged, where == would call
    // them different.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

Node::Node(std::string name) : _name(std::move(name)) {}

Node::~Node() = default;

// The parent's child list owns the new node, so the returned pointer is good only until the node
// is deleted. A null parent means the scene's root.
Node* Node::Create(std::string name, Node* parent) {
    if (!parent) parent = Scene::Current().Root();
    auto node = std::make_unique<Node>(std::move(name));
    node->_parent = parent;
    node->_activeInHierarchy = parent->_activeInHierarchy;
    Node* raw = node.get();
    parent->_children.push_back(std::move(node));
    return raw;
}

// Walks one name per step: "a/b" looks for child "a", then for "b" below it. An empty path returns
// this node, and among children of the same name the first one wins. Nodes already marked for
// destruction are passed over, so a replacement with the same name can be found before the next
// flush.
Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (auto& c : current->_children)
            if (c->_name == part && !c->_destroyRequested) { next = c.get(); break; }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Node*>(current);
}

// Needs a node that already has a parent, because it is taken out of that parent's list. With
// worldPositionStays false the local values are kept, so the node takes up the same place relative
// to its new parent. Local scale is kept in both cases, so the world size can change.
void Node::SetParent(Node* parent, bool worldPositionStays) {
    if (!parent) parent = Scene::Current().Root();
    if (parent == _parent) return;
    // Read before the move, since afterwards these getters would go through the new parent.
    glm::vec3 worldPos = WorldPosition();
    glm::quat worldRot = WorldRotation();
    auto& siblings = _parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
    // Ownership is taken out of the list first; erasing a slot that still held the pointer would
    // delete this node.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    _parent = parent;
    parent->_children.push_back(std::move(self));
    // WorldRotation above left this node up to date, so the call does not stop early and reaches
    // the children as well.
    InvalidateWorld();
    UpdateActiveInHierarchy();
    if (worldPositionStays) {
        SetWorldPosition(worldPos);
        SetWorldRotation(worldRot);
    }
    if (!_activeInHierarchy) StopTasksInSubtree();
}

void Node::SetAsLastSibling() {
    if (!_parent) return;
    auto& siblings = _parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
    // Moves this node to the end and keeps the order of the others: A, B, C becomes A, C, B for B.
    std::rotate(it, it + 1, siblings.end());
}

// Switching off stops the tasks of the whole subtree; switching back on does not restart them
// here.
void Node::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    UpdateActiveInHierarchy();
    if (!active) StopTasksInSubtree();
}

void Node::UpdateActiveInHierarchy() {
    // A node counts as active only when its own flag and its parent's resulting state are both on.
    const bool active = _activeSelf && (!_parent || _parent->_activeInHierarchy);
    // Children depend on this result alone, so when it is unchanged nothing below can change. A
    // child whose own flag is off therefore ends the walk when its parent is switched on.
    if (active == _activeInHierarchy) return;
    _activeInHierarchy = active;
    for (auto& c : _children) c->UpdateActiveInHierarchy();
}

void Node::StopTasksInSubtree() {
    StopAllTasks();
    for (auto& c : _children) c->StopTasksInSubtree();
}

void Node::SetLocalPosition(const glm::vec3& position) {
    // Skipping an unchanged value keeps the cached matrices of the whole subtree usable.
    if (SameBits(position, _localPosition)) return;
    _localPosition = position;
    InvalidateWorld();
}

void Node::SetLocalRotation(const glm::quat& rotation) {
    if (SameBits(rotation, _localRotation)) return;
    _localRotation = rotation;
    InvalidateWorld();
}

void Node::SetLocalScale(const glm::vec3& scale) {
    if (SameBits(scale, _localScale)) return;
    _localScale = scale;
    InvalidateWorld();
}

// Relies on the rule that everything below a stale node is stale too, which lets it stop at the
// first stale node. UpdateWorld keeps the rule by refreshing ancestors before the node itself, so
// repeated moves between two reads cost one walk.
void Node::InvalidateWorld() {
    if (_worldStale) return;
    _worldStale = true;
    for (auto& c : _children) c->InvalidateWorld();
}

// Const because it only fills caches. The recursion climbs until it meets a node that is up to
// date, then multiplies its way back down.
void Node::UpdateWorld() const {
    if (!_worldStale) return;
    if (_parent) {
        _parent->UpdateWorld();
        _worldMatrix = _parent->_worldMatrix * LocalMatrix();
        // Rotations are multiplied as quaternions and not taken out of the matrix, where scale
        // would be mixed in.
        _worldRotation = _parent->_worldRotation * _localRotation;
    } else {
        _worldMatrix = LocalMatrix();
        _worldRotation = _localRotation;
    }
    _worldStale = false;
    // The inverses are only marked here and are computed when somebody asks for them.
    _inverseStale = true;
    _rotationInverseStale = true;
}

const glm::quat& Node::WorldToLocalRotation() const {
    UpdateWorld();
    if (_rotationInverseStale) {
        _worldToLocalRotation = glm::inverse(_worldRotation);
        _rotationInverseStale = false;
    }
    return _worldToLocalRotation;
}

// Translation times rotation times scale: a point is scaled first, then turned, then moved.
glm::mat4 Node::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), _localPosition);
    m *= glm::mat4_cast(_localRotation);
    return glm::scale(m, _localScale);
}

glm::mat4 Node::WorldMatrix() const {
    UpdateWorld();
    return _worldMatrix;
}

glm::mat4 Node::WorldToLocalMatrix() const {
    UpdateWorld();
    // One inversion serves all reads until the world matrix is rebuilt, which helps when many
    // children are placed under the same parent.
    if (_inverseStale) {
        _worldToLocal = glm::inverse(_worldMatrix);
        _inverseStale = false;
    }
    return _worldToLocal;
}

// Needs only the parent's matrix, so reading the position right after moving the node does not
// rebuild the node's own matrix.
glm::vec3 Node::WorldPosition() const {
    if (!_parent) return _localPosition;
    _parent->UpdateWorld();
    return glm::vec3(_parent->_worldMatrix * glm::vec4(_localPosition, 1.0f));
}

void Node::SetWorldPosition(const glm::vec3& position) {
    if (!_parent) { SetLocalPosition(position); return; }
    // With an unrotated, unscaled parent at (10, 0, 0), the world position (12, 0, 0) becomes the
    // local position (2, 0, 0).
    SetLocalPosition(glm::vec3(_parent->WorldToLocalMatrix() * glm::vec4(position, 1.0f)));
}

glm::quat Node::WorldRotation() const {
    UpdateWorld();
    return _worldRotation;
}

void Node::SetWorldRotation(const glm::quat& rotation) {
    if (!_parent) { SetLocalRotation(rotation); return; }
    // World is parent times local, so local is the parent's inverse times world. Normalizing keeps
    // rounding from building up over repeated calls.
    SetLocalRotation(glm::normalize(_parent->WorldToLocalRotation() * rotation));
}

// The local axes are +Z forward, +Y up and +X right; LookRotation builds its basis on the same
// convention.
glm::vec3 Node::Forward() const { return glm::normalize(WorldRotation() * glm::vec3(0, 0, 1)); }
glm::vec3 Node::Up() const { return glm::normalize(WorldRotation() * glm::vec3(0, 1, 0)); }
glm::vec3 Node::Right() const { return glm::normalize(WorldRotation() * glm::vec3(1, 0, 0)); }

void Node::LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp) {
    glm::quat rotation;
    // A target at the node's own position gives no direction, and the rotation then stays as it
    // was.
    if (LookRotation(worldTarget - WorldPosition(), worldUp, rotation)) SetWorldRotation(rotation);
}

// Builds the rotation that turns +Z towards the target with +Y as near to worldUp as possible.
// Returns false, leaving rotation untouched, when toTarget is shorter than 1e-6.
bool Node::LookRotation(const glm::vec3& toTarget, const glm::vec3& worldUp, glm::quat& rotation) {
    // Lengths are taken once and reused: v * (1 / sqrt(v.v)) is what glm::normalize computes.
    const float distance = std::sqrt(glm::dot(toTarget, toTarget));
    if (distance < 1e-6f) return false;
    const glm::vec3 dir = toTarget * (1.0f / distance);
    // With up (0, 1, 0) and direction (0, 0, 1) this gives (1, 0, 0), so looking along +Z yields
    // the identity.
    glm::vec3 side = glm::cross(worldUp, dir);
    float sideLength = std::sqrt(glm::dot(side, side));
    // Looking straight along worldUp leaves the side undefined, so another axis stands in: Y, or Z
    // when the direction is itself nearly vertical. With |dir.y| below 0.9 the cross product with
    // Y cannot come near zero. Direction (0, 1, 0) takes Z and gets the side (-1, 0, 0).
    if (sideLength < 1e-6f) {
        side = glm::cross(glm::abs(dir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1), dir);
        sideLength = std::sqrt(glm::dot(side, side));
    }
    const glm::vec3 right = side * (1.0f / sideLength);
    // Already of unit length, because dir and right are unit vectors at right angles.
    const glm::vec3 realUp = glm::cross(dir, right);
    const glm::mat3 basis(right, realUp, dir);
    rotation = glm::normalize(glm::quat_cast(basis));
    return true;
}

namespace {

// One child: LookRotation, then what SetWorldRotation does with the result, then the turn after it.
bool LocalLookRotation(const glm::vec3& toTarget, const glm::vec3& worldUp, const glm::quat& toLocal, const glm::quat* then,
                       glm::quat& rotation) {
    glm::quat world;
    // On failure the caller's rotation keeps its old value.
    if (!Node::LookRotation(toTarget, worldUp, world)) return false;
    // toLocal takes the place of the parent's WorldToLocalRotation() in SetWorldRotation.
    rotation = glm::normalize(toLocal * world);
    // As the right-hand factor, then turns the child about its own axes. The product is not
    // normalized again, and the wide versions leave it so too.
    if (then) rotation = rotation * *then;
    return true;
}

#if defined(__SSE2__)
// Four children in the lanes of SSE registers. Every lane does LookRotation's and glm's operations in
// their order (cross products, dot products, quat_cast's choice of the largest term, normalize, the
// quaternion product), so each result has the bits of the one-at-a-time sums; a lane with a special
// case (no direction, looking straight along worldUp, a zero length) is redone one at a time.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// Reads four targets and writes four rotations and four flags, so each array must have that many
// elements from the pointer on. A change to the arithmetic here has to be made in
// LocalLookRotation's path and in the eight-lane version as well.
void LocalLookRotations4(const glm::vec3* toTargets, const glm::vec3& worldUp, const glm::quat& toLocal, const glm::quat* then,
                         glm::quat* rotations, bool* turned) {
    // Regroups the vectors so that each register holds one component of four targets. The aligned
    // loads need 16-byte alignment.
    alignas(16) float tx[4], ty[4], tz[4];
    for (int i = 0; i < 4; ++i) {
        tx[i] = toTargets[i].x;
        ty[i] = toTargets[i].y;
        tz[i] = toTargets[i].z;
    }
    const __m128 x = _mm_load_ps(tx), y = _mm_load_ps(ty), z = _mm_load_ps(tz);
    const __m128 one = _mm_set1_ps(1.0f), tiny = _mm_set1_ps(1e-6f), zero = _mm_setzero_ps();
    // Direction.
    const __m128 distance = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
    // Collects the lanes to be redone. The arithmetic still runs on them, and whatever infinities
    // or NaNs it yields are thrown away at the end.
    __m128 special = _mm_cmplt_ps(distance, tiny);
    const __m128 inverseDistance = _mm_div_ps(one, distance);
    const __m128 dx = _mm_mul_ps(x, inverseDistance), dy = _mm_mul_ps(y, inverseDistance), dz = _mm_mul_ps(z, inverseDistance);
    // side = cross(worldUp, dir)
    const __m128 ux = _mm_set1_ps(worldUp.x), uy = _mm_set1_ps(worldUp.y), uz = _mm_set1_ps(worldUp.z);
    const __m128 sx = _mm_sub_ps(_mm_mul_ps(uy, dz), _mm_mul_ps(dy, uz));
    const __m128 sy = _mm_sub_ps(_mm_mul_ps(uz, dx), _mm_mul_ps(dz, ux));
    const __m128 sz = _mm_sub_ps(_mm_mul_ps(ux, dy), _mm_mul_ps(dx, uy));
    const __m128 sideLength = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, sx), _mm_mul_ps(sy, sy)), _mm_mul_ps(sz, sz)));
    special = _mm_or_ps(special, _mm_cmplt_ps(sideLength, tiny));
    const __m128 inverseSide = _mm_div_ps(one, sideLength);
    const __m128 rx = _mm_mul_ps(sx, inverseSide), ry = _mm_mul_ps(sy, inverseSide), rz = _mm_mul_ps(sz, inverseSide);
    // realUp = cross(dir, right)
    const __m128 px = _mm_sub_ps(_mm_mul_ps(dy, rz), _mm_mul_ps(ry, dz));
    const __m128 py = _mm_sub_ps(_mm_mul_ps(dz, rx), _mm_mul_ps(rz, dx));
    const __m128 pz = _mm_sub_ps(_mm_mul_ps(dx, ry), _mm_mul_ps(rx, dy));
    // quat_cast of the basis (right, realUp, dir): m[0] = right, m[1] = realUp, m[2] = dir.
    const __m128 m00 = rx, m01 = ry, m02 = rz, m10 = px, m11 = py, m12 = pz, m20 = dx, m21 = dy, m22 = dz;
    // Each of these is four times the square of one quaternion component, minus one. Looking
    // backwards with up (0, 1, 0) gives the diagonal -1, 1, -1, so fourY is 3 and the others are
    // -1; big becomes sqrt(4) * 0.5 = 1 and the result is w, x, y, z = 0, 0, 1, 0.
    const __m128 fourX = _mm_sub_ps(_mm_sub_ps(m00, m11), m22);
    const __m128 fourY = _mm_sub_ps(_mm_sub_ps(m11, m00), m22);
    const __m128 fourZ = _mm_sub_ps(_mm_sub_ps(m22, m00), m11);
    const __m128 fourW = _mm_add_ps(_mm_add_ps(m00, m11), m22);
    __m128 biggest = fourW;
    // Strictly greater, so on a tie the earlier term stays chosen.
    const __m128 isX = _mm_cmpgt_ps(fourX, biggest);
    biggest = Select(isX, fourX, biggest);
    const __m128 isY = _mm_cmpgt_ps(fourY, biggest);
    biggest = Select(isY, fourY, biggest);
    const __m128 isZ = _mm_cmpgt_ps(fourZ, biggest);
    biggest = Select(isZ, fourZ, biggest);
    const __m128 big = _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(biggest, one)), _mm_set1_ps(0.5f));
    const __m128 mult = _mm_div_ps(_mm_set1_ps(0.25f), big);
    const __m128 a = _mm_mul_ps(_mm_sub_ps(m12, m21), mult);
    const __m128 b = _mm_mul_ps(_mm_sub_ps(m20, m02), mult);
    const __m128 c = _mm_mul_ps(_mm_sub_ps(m01, m10), mult);
    const __m128 d = _mm_mul_ps(_mm_add_ps(m01, m10), mult);
    const __m128 e = _mm_mul_ps(_mm_add_ps(m20, m02), mult);
    const __m128 f = _mm_mul_ps(_mm_add_ps(m12, m21), mult);
    // The cases of the largest term, w first: (big, a, b, c), (a, big, d, e), (b, d, big, f), (c, e, f, big).
    __m128 qw = big, qx = a, qy = b, qz = c;
    // A lane can have more than one mask set, as each compare is against the largest term so far.
    // The last match must win, so these three lines have to stay in the order of the compares.
    qw = Select(isX, a, qw), qx = Select(isX, big, qx), qy = Select(isX, d, qy), qz = Select(isX, e, qz);
    qw = Select(isY, b, qw), qx = Select(isY, d, qx), qy = Select(isY, big, qy), qz = Select(isY, f, qz);
    qw = Select(isZ, c, qw), qx = Select(isZ, e, qx), qy = Select(isZ, f, qy), qz = Select(isZ, big, qz);
    // normalize: (w w + x x) + (y y + z z)
    auto normalize = [&](__m128& w, __m128& i, __m128& j, __m128& k) {
        const __m128 length = _mm_sqrt_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(w, w), _mm_mul_ps(i, i)), _mm_add_ps(_mm_mul_ps(j, j), _mm_mul_ps(k, k))));
        // glm returns the identity for a zero length and does not divide, so such a lane is left
        // to the one-at-a-time path.
        special = _mm_or_ps(special, _mm_cmple_ps(length, zero));
        const __m128 inverse = _mm_div_ps(one, length);
        w = _mm_mul_ps(w, inverse), i = _mm_mul_ps(i, inverse), j = _mm_mul_ps(j, inverse), k = _mm_mul_ps(k, inverse);
    };
    normalize(qw, qx, qy, qz);
    // toLocal * q, as glm multiplies quaternions.
    const __m128 lw = _mm_set1_ps(toLocal.w), lx = _mm_set1_ps(toLocal.x), ly = _mm_set1_ps(toLocal.y), lz = _mm_set1_ps(toLocal.z);
    // Regrouping the terms of these sums would change the rounding and so the last bits of the
    // result.
    __m128 ow = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(lw, qw), _mm_mul_ps(lx, qx)), _mm_mul_ps(ly, qy)), _mm_mul_ps(lz, qz));
    __m128 ox = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(lw, qx), _mm_mul_ps(lx, qw)), _mm_mul_ps(ly, qz)), _mm_mul_ps(lz, qy));
    __m128 oy = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(lw, qy), _mm_mul_ps(ly, qw)), _mm_mul_ps(lz, qx)), _mm_mul_ps(lx, qz));
    __m128 oz = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(lw, qz), _mm_mul_ps(lz, qw)), _mm_mul_ps(lx, qy)), _mm_mul_ps(ly, qx));
    normalize(ow, ox, oy, oz);
    if (then) {
        // o * then, as glm multiplies quaternions.
        const __m128 tw = _mm_set1_ps(then->w), tx = _mm_set1_ps(then->x), ty = _mm_set1_ps(then->y), tz = _mm_set1_ps(then->z);
        // All four sums need the old components, and ow is overwritten by the first of them.
        const __m128 pw = ow, pi = ox, pj = oy, pk = oz;
        ow = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(pw, tw), _mm_mul_ps(pi, tx)), _mm_mul_ps(pj, ty)), _mm_mul_ps(pk, tz));
        ox = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(pw, tx), _mm_mul_ps(pi, tw)), _mm_mul_ps(pj, tz)), _mm_mul_ps(pk, ty));
        oy = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(pw, ty), _mm_mul_ps(pj, tw)), _mm_mul_ps(pk, tx)), _mm_mul_ps(pi, tz));
        oz = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(pw, tz), _mm_mul_ps(pk, tw)), _mm_mul_ps(pi, ty)), _mm_mul_ps(pj, tx));
    }

    alignas(16) float rw[4], ri[4], rj[4], rk[4], odd[4];
    _mm_store_ps(rw, ow);
    _mm_store_ps(ri, ox);
    _mm_store_ps(rj, oy);
    _mm_store_ps(rk, oz);
    _mm_store_ps(odd, special);
    for (int i = 0; i < 4; ++i) {
        uint32_t flag;
        // A set lane has all bits on, which is a NaN when read as a float, so the bits are tested
        // as an integer.
        std::memcpy(&flag, &odd[i], sizeof(flag));
        if (flag) {
            // Decides turned as well: a lane without a direction reports false and keeps its old
            // rotation, while one looking along worldUp gets its substitute side and reports true.
            turned[i] = LocalLookRotation(toTargets[i], worldUp, toLocal, then, rotations[i]);
        } else {
            rotations[i] = glm::quat(rw[i], ri[i], rj[i], rk[i]);
            turned[i] = true;
        }
    }
}

// Eight children at once where the processor has AVX: the same operations in the same order on wider
// registers (AVX alone, without fused multiply-adds, rounds every step as SSE does), so the same bits.
#pragma GCC push_options
#pragma GCC target("avx")
inline __m256 Select8(__m256 mask, __m256 a, __m256 b) {
    // Expects each mask lane to be all ones or all zeros, as the compares produce; it takes a
    // where the bits are set and b elsewhere.
    return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}

// Contains AVX instructions whatever the rest of the program is built for, so the processor must
// be checked before the call, as LocalLookRotations does. The arrays need eight elements from the
// pointers on.
void LocalLookRotations8(const glm::vec3* toTargets, const glm::vec3& worldUp, const glm::quat& toLocal, const glm::quat* then,
                         glm::quat* rotations, bool* turned) {
    // The aligned 256-bit loads and stores need 32-byte alignment.
    alignas(32) float tx[8], ty[8], tz[8];
    for (int i = 0; i < 8; ++i) {
        tx[i] = toTargets[i].x;
        ty[i] = toTargets[i].y;
        tz[i] = toTargets[i].z;
    }
    const __m256 x = _mm256_load_ps(tx), y = _mm256_load_ps(ty), z = _mm256_load_ps(tz);
    const __m256 one = _mm256_set1_ps(1.0f), tiny = _mm256_set1_ps(1e-6f), zero = _mm256_setzero_ps();
    // Direction.
    const __m256 distance = _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)), _mm256_mul_ps(z, z)));
    // An ordered compare is false for NaN, like the plain < in LookRotation, so a NaN target is
    // not flagged in either form.
    __m256 special = _mm256_cmp_ps(distance, tiny, _CMP_LT_OS);
    const __m256 inverseDistance = _mm256_div_ps(one, distance);
    const __m256 dx = _mm256_mul_ps(x, inverseDistance), dy = _mm256_mul_ps(y, inverseDistance), dz = _mm256_mul_ps(z, inverseDistance);
    // side = cross(worldUp, dir)
    const __m256 ux = _mm256_set1_ps(worldUp.x), uy = _mm256_set1_ps(worldUp.y), uz = _mm256_set1_ps(worldUp.z);
    const __m256 sx = _mm256_sub_ps(_mm256_mul_ps(uy, dz), _mm256_mul_ps(dy, uz));
    const __m256 sy = _mm256_sub_ps(_mm256_mul_ps(uz, dx), _mm256_mul_ps(dz, ux));
    const __m256 sz = _mm256_sub_ps(_mm256_mul_ps(ux, dy), _mm256_mul_ps(dx, uy));
    const __m256 sideLength = _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(sx, sx), _mm256_mul_ps(sy, sy)), _mm256_mul_ps(sz, sz)));
    special = _mm256_or_ps(special, _mm256_cmp_ps(sideLength, tiny, _CMP_LT_OS));
    const __m256 inverseSide = _mm256_div_ps(one, sideLength);
    const __m256 rx = _mm256_mul_ps(sx, inverseSide), ry = _mm256_mul_ps(sy, inverseSide), rz = _mm256_mul_ps(sz, inverseSide);
    // realUp = cross(dir, right)
    const __m256 px = _mm256_sub_ps(_mm256_mul_ps(dy, rz), _mm256_mul_ps(ry, dz));
    const __m256 py = _mm256_sub_ps(_mm256_mul_ps(dz, rx), _mm256_mul_ps(rz, dx));
    const __m256 pz = _mm256_sub_ps(_mm256_mul_ps(dx, ry), _mm256_mul_ps(rx, dy));
    // quat_cast of the basis (right, realUp, dir): m[0] = right, m[1] = realUp, m[2] = dir.
    const __m256 m00 = rx, m01 = ry, m02 = rz, m10 = px, m11 = py, m12 = pz, m20 = dx, m21 = dy, m22 = dz;
    const __m256 fourX = _mm256_sub_ps(_mm256_sub_ps(m00, m11), m22);
    const __m256 fourY = _mm256_sub_ps(_mm256_sub_ps(m11, m00), m22);
    const __m256 fourZ = _mm256_sub_ps(_mm256_sub_ps(m22, m00), m11);
    const __m256 fourW = _mm256_add_ps(_mm256_add_ps(m00, m11), m22);
    __m256 biggest = fourW;
    // With the diagonal 1, -1, -1, a half turn about X, fourX is 3 and fourW is -1, so the x case
    // is chosen and the result is w, x, y, z = 0, 1, 0, 0.
    const __m256 isX = _mm256_cmp_ps(fourX, biggest, _CMP_GT_OS);
    biggest = Select8(isX, fourX, biggest);
    const __m256 isY = _mm256_cmp_ps(fourY, biggest, _CMP_GT_OS);
    biggest = Select8(isY, fourY, biggest);
    const __m256 isZ = _mm256_cmp_ps(fourZ, biggest, _CMP_GT_OS);
    biggest = Select8(isZ, fourZ, biggest);
    const __m256 big = _mm256_mul_ps(_mm256_sqrt_ps(_mm256_add_ps(biggest, one)), _mm256_set1_ps(0.5f));
    const __m256 mult = _mm256_div_ps(_mm256_set1_ps(0.25f), big);
    const __m256 a = _mm256_mul_ps(_mm256_sub_ps(m12, m21), mult);
    const __m256 b = _mm256_mul_ps(_mm256_sub_ps(m20, m02), mult);
    const __m256 c = _mm256_mul_ps(_mm256_sub_ps(m01, m10), mult);
    const __m256 d = _mm256_mul_ps(_mm256_add_ps(m01, m10), mult);
    const __m256 e = _mm256_mul_ps(_mm256_add_ps(m20, m02), mult);
    const __m256 f = _mm256_mul_ps(_mm256_add_ps(m12, m21), mult);
    // The cases of the largest term, w first: (big, a, b, c), (a, big, d, e), (b, d, big, f), (c, e, f, big).
    __m256 qw = big, qx = a, qy = b, qz = c;
    // As in the four-lane version, a later match overrides an earlier one.
    qw = Select8(isX, a, qw), qx = Select8(isX, big, qx), qy = Select8(isX, d, qy), qz = Select8(isX, e, qz);
    qw = Select8(isY, b, qw), qx = Select8(isY, d, qx), qy = Select8(isY, big, qy), qz = Select8(isY, f, qz);
    qw = Select8(isZ, c, qw), qx = Select8(isZ, e, qx), qy = Select8(isZ, f, qy), qz = Select8(isZ, big, qz);
    // normalize: (w w + x x) + (y y + z z)
    auto normalize = [&](__m256& w, __m256& i, __m256& j, __m256& k) {
        const __m256 length = _mm256_sqrt_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w, w), _mm256_mul_ps(i, i)), _mm256_add_ps(_mm256_mul_ps(j, j), _mm256_mul_ps(k, k))));
        // Runs for both normalizations, so a zero length in the second one also sends the lane to
        // the one-at-a-time path.
        special = _mm256_or_ps(special, _mm256_cmp_ps(length, zero, _CMP_LE_OS));
        const __m256 inverse = _mm256_div_ps(one, length);
        w = _mm256_mul_ps(w, inverse), i = _mm256_mul_ps(i, inverse), j = _mm256_mul_ps(j, inverse), k = _mm256_mul_ps(k, inverse);
    };
    normalize(qw, qx, qy, qz);
    // toLocal * q, as glm multiplies quaternions.
    const __m256 lw = _mm256_set1_ps(toLocal.w), lx = _mm256_set1_ps(toLocal.x), ly = _mm256_set1_ps(toLocal.y), lz = _mm256_set1_ps(toLocal.z);
    __m256 ow = _mm256_sub_ps(_mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(lw, qw), _mm256_mul_ps(lx, qx)), _mm256_mul_ps(ly, qy)), _mm256_mul_ps(lz, qz));
    __m256 ox = _mm256_sub_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(lw, qx), _mm256_mul_ps(lx, qw)), _mm256_mul_ps(ly, qz)), _mm256_mul_ps(lz, qy));
    __m256 oy = _mm256_sub_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(lw, qy), _mm256_mul_ps(ly, qw)), _mm256_mul_ps(lz, qx)), _mm256_mul_ps(lx, qz));
    __m256 oz = _mm256_sub_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(lw, qz), _mm256_mul_ps(lz, qw)), _mm256_mul_ps(lx, qy)), _mm256_mul_ps(ly, qx));
    normalize(ow, ox, oy, oz);
    if (then) {
        // o * then, as glm multiplies quaternions.
        const __m256 tw = _mm256_set1_ps(then->w), tx = _mm256_set1_ps(then->x), ty = _mm256_set1_ps(then->y), tz = _mm256_set1_ps(then->z);
        // Copies for the same reason as in the four-lane version: the sums below overwrite their
        // own inputs.
        const __m256 pw = ow, pi = ox, pj = oy, pk = oz;
        ow = _mm256_sub_ps(_mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(pw, tw), _mm256_mul_ps(pi, tx)), _mm256_mul_ps(pj, ty)), _mm256_mul_ps(pk, tz));
        ox = _mm256_sub_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(pw, tx), _mm256_mul_ps(pi, tw)), _mm256_mul_ps(pj, tz)), _mm256_mul_ps(pk, ty));
        oy = _mm256_sub_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(pw, ty), _mm256_mul_ps(pj, tw)), _mm256_mul_ps(pk, tx)), _mm256_mul_ps(pi, tz));
        oz = _mm256_sub_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(pw, tz), _mm256_mul_ps(pk, tw)), _mm256_mul_ps(pi, ty)), _mm256_mul_ps(pj, tx));
    }

    alignas(32) float rw[8], ri[8], rj[8], rk[8], odd[8];
    _mm256_store_ps(rw, ow);
    _mm256_store_ps(ri, ox);
    _mm256_store_ps(rj, oy);
    _mm256_store_ps(rk, oz);
    _mm256_store_ps(odd, special);
    for (int i = 0; i < 8; ++i) {
        uint32_t flag;
        std::memcpy(&flag, &odd[i], sizeof(flag));
        if (flag) {
            turned[i] = LocalLookRotation(toTargets[i], worldUp, toLocal, then, rotations[i]);
        } else {
            rotations[i] = glm::quat(rw[i], ri[i], rj[i], rk[i]);
            turned[i] = true;
        }
    }
}
#pragma GCC pop_options
#endif

}  // namespace

// Turns many children of one parent at once, taking the widest batches first and going on from the
// same index with narrower ones. Fifteen targets are done as 8 + 4 + 3 with AVX and as 4 + 4 + 4 +
// 3 with SSE2 alone. rotations and turned must be at least as long as toTargets.
void Node::LocalLookRotations(std::span<const glm::vec3> toTargets, const glm::vec3& worldUp, const glm::quat& toLocal,
                              std::span<glm::quat> rotations, std::span<bool> turned, const glm::quat* then) {
    size_t i = 0;
#if defined(__SSE2__)
    // The processor is asked once and the answer is kept for later calls.
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        for (; i + 8 <= toTargets.size(); i += 8) LocalLookRotations8(&toTargets[i], worldUp, toLocal, then, &rotations[i], &turned[i]);
    for (; i + 4 <= toTargets.size(); i += 4) LocalLookRotations4(&toTargets[i], worldUp, toLocal, then, &rotations[i], &turned[i]);
#endif
    // Takes what the batches left over, or everything in a build without SSE2.
    for (; i < toTargets.size(); ++i) turned[i] = LocalLookRotation(toTargets[i], worldUp, toLocal, then, rotations[i]);
}

// An angle of 90 about Y turns forward from (0, 0, 1) to (1, 0, 0).
glm::quat Node::EulerToQuat(const glm::vec3& degrees) {
    glm::vec3 r = glm::radians(degrees);
    // Applied Z first, then X, then Y: q = qy * qx * qz.
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

// The reverse of EulerToQuat, using the same Y, X, Z order. Several sets of angles can describe
// one rotation, so the angles returned need not be those once set.
glm::vec3 Node::QuatToEuler(const glm::quat& q) {
    glm::mat4 m = glm::mat4_cast(q);
    float x, y, z;
    glm::extractEulerAngleYXZ(m, y, x, z);
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        // Brings each angle into 0 up to but not including 360: -90 becomes 270. A tiny negative
        // such as -0.000001 rounds to exactly 360 when shifted, and the second test turns that
        // into 0.
        if (deg[i] < 0) deg[i] += 360.0f;
        if (deg[i] >= 360.0f) deg[i] -= 360.0f;
    }
    return deg;
}

glm::vec3 Node::LocalEulerAngles() const { return QuatToEuler(_localRotation); }
void Node::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }

// Only queues the node; FlushDestroyed does the deletion, so pointers to it hold until then. Null,
// or a node already marked, is ignored.
void Node::Destroy(Node* node, float delaySeconds) {
    if (!node || node->_destroyRequested) return;
    Scene& scene = Scene::Current();
    double due = FrameLoop::Instance().Time() + std::max(0.0f, delaySeconds);
    // Without a delay the node is marked at once, which hides it from Find, and its tasks stop.
    // With a delay it goes on living normally until it is due.
    if (delaySeconds <= 0) {
        node->_destroyRequested = true;
        node->StopTasksInSubtree();
    }
    // -1 lies before any game time from zero up, so the next flush takes it. A delay of 2.5 at
    // time 10 is due at 12.5.
    scene._pending.push_back({node, delaySeconds <= 0 ? -1.0 : due});
}

// Tells the subtree that it is going, children before the node's own components. It frees nothing:
// the caller does that by erasing the node from its owner's list.
void Node::DestroyNow() {
    _destroyRequested = true;
    StopAllTasks();
    for (auto& c : _children) c->DestroyNow();
    for (auto& c : _components) c->OnDestroy();
}

void Node::Recycle() {
    // Called directly because SetActive returns early on a node that is already off and would then
    // stop nothing.
    StopTasksInSubtree();
    // Cleared so that the node can be found and destroyed again after it is reused.
    _destroyRequested = false;
    SetActive(false);
    _recycler->Recycle(*this);
}

Scene& Scene::Current() {
    static Scene scene;
    return scene;
}

// The root is a plain member and not made by Node::Create, so it sits in no child list and lives
// as long as the scene.
Scene::Scene() : _root("Root") {}

// Works in three passes: collect the due nodes, strike out those that go with an ancestor, then
// recycle or delete the rest.
void Scene::FlushDestroyed(double gameTime) {
    if (_pending.empty()) return;
    // Take the due entries first: OnDestroy may destroy more nodes.
    _due.clear();
    for (size_t i = 0; i < _pending.size();) {
        // The small margin keeps rounding in the due time from putting a node off to a later
        // flush.
        if (_pending[i].due <= gameTime + 1e-9) {
            // A node destroyed twice (with delays) is due once.
            if (std::find(_due.begin(), _due.end(), _pending[i].node) == _due.end()) _due.push_back(_pending[i].node);
            // The next entry slides into this place, so the index stays where it is.
            _pending.erase(_pending.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // A node whose ancestor is also deleted goes with the ancestor; decided before anything is deleted.
    // An ancestor that goes back to its pool takes nothing with it.
    for (Node*& node : _due)
        for (Node* a = node->_parent; a; a = a->_parent)
            if (!a->_recycler && std::find(_due.begin(), _due.end(), a) != _due.end()) { node = nullptr; break; }
    // If A and its child B are both due, B's entry is null by now and B goes with A. If A has a
    // recycler, B is still listed and is handled by itself.
    for (Node* node : _due) {
        if (!node) continue;
        if (node->_recycler) {
            node->Recycle();
            continue;
        }
        // Runs before the clean-up of _pending, because an OnDestroy may queue nodes of this very
        // subtree. Other nodes queued there wait for a later flush.
        node->DestroyNow();
        // Drop pending entries inside the subtree that is about to disappear.
        std::erase_if(_pending, [node](const Pending& p) {
            // Climbs the _parent links, so it has to run while the subtree still exists.
            for (Node* a = p.node; a; a = a->_parent)
                if (a == node) return true;
            return false;
        });
        Node* parent = node->_parent;
        auto& siblings = parent->_children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [node](auto& c) { return c.get() == node; });
        // Erasing the owning pointer frees the node and everything below it.
        if (it != siblings.end()) siblings.erase(it);
    }
}

// Empties the scene but keeps the root. Nodes with a recycler are deleted too and are not handed
// back.
void Scene::Clear() {
    _pending.clear();
    // Every OnDestroy runs before the first node is freed, so a callback can still reach nodes
    // elsewhere in the tree.
    for (auto& c : _root._children) c->DestroyNow();
    _root._children.clear();
}

}  // namespace engine
