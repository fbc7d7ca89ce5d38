#include "presentation/CameraControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <span>

#include "engine/FrameLoop.h"
#include "presentation/WarpFXController.h"

namespace game {

CameraControl* CameraControl::Instance = nullptr;

CameraControl::CameraControl() {
    Instance = this;
    transitionTime = std::max({cameraSmoothSpeed, playerSmoothSpeed, playerTraslateSpeed});
}

CameraControl::~CameraControl() { OnDestroy(); }

void CameraControl::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void CameraControl::Init(const glm::vec3& enemyPosition) {
    cameraTranform = node;
    cameraLook = currentCameraLook = currentPlayerLook = enemyPosition;
    transitionTime = std::max({cameraSmoothSpeed, playerSmoothSpeed, playerTraslateSpeed});
    if (!_lateUpdate.Connected()) _lateUpdate = engine::FrameLoop::Instance().lateUpdate.Subscribe(this, &CameraControl::Update);
}

glm::vec3 CameraControl::RigPosition() const {
    const engine::Node* rig = cameraTranform ? cameraTranform : node;
    return rig ? rig->WorldPosition() : glm::vec3(0);
}

void CameraControl::StartTransition(const glm::vec3& look, const glm::vec3& destination, int direction) {
    WarpFXController::canRestart = false;
    cameraOrigin = currentCameraLook;
    cameraLook = look;
    playerDestination = destination;
    playerOrigin = RigPosition();
    elapsedTime = 0;
    transitioning = true;
    endAngle = static_cast<float>(direction) * 15.0f * (std::abs(direction) == 2 ? 0.7f : 1.0f);
}

void CameraControl::ResetPosition() {
    const glm::vec3 shift = RigPosition();
    currentCameraLook -= shift;
    // A move in progress continues in the shifted world.
    cameraLook -= shift;
    cameraOrigin -= shift;
    currentPlayerLook -= shift;
    playerOrigin -= shift;
    playerDestination -= shift;
    if (engine::Node* rig = cameraTranform ? cameraTranform : node) rig->SetWorldPosition(glm::vec3(0));
    if (Player) Player->SetWorldPosition(glm::vec3(0));
    if (alliesContainer) alliesContainer->SetWorldPosition(glm::vec3(0));
}

glm::vec3 CameraControl::Smooth(const glm::vec3& origin, const glm::vec3& destination, float t) {
    if (t > 1) return destination;
    return origin + (destination - origin) * (t * t * t * (10 + t * (6 * t - 15)));
}

glm::vec3 CameraControl::SmoothTraslate(const glm::vec3& origin, const glm::vec3& destination, float t) {
    if (t > 1) return destination;
    const float s = std::cos((t - 1) * glm::half_pi<float>());
    return origin + (destination - origin) * (s * s * (3 - 2 * s));
}

void CameraControl::Roll(engine::Node* ship, const glm::quat& bank) const { ship->SetLocalRotation(ship->LocalRotation() * bank); }

void CameraControl::TurnAllies(const glm::quat& roll) const {
    // Each ally looks at the ships' look point, then banks: the same sums as LookAt and Roll, but the
    // formation's world matrix and inverse rotation, shared by all of them, are taken once, the look
    // rotations are worked out several ships at a time, and each ship's rotation is written once.
    constexpr size_t Batch = 8;
    engine::Node* batch[Batch];
    glm::vec3 toTargets[Batch];
    glm::quat rotations[Batch];
    bool turned[Batch];
    size_t count = 0;
    const engine::Node* formation = nullptr;
    glm::mat4 formationWorld(1.0f);
    glm::quat formationToLocal(1.0f, 0.0f, 0.0f, 0.0f);
    auto flush = [&] {
        // The bank is applied in the same lanes as the look.
        engine::Node::LocalLookRotations(std::span<const glm::vec3>(toTargets, count), glm::vec3(0, 1, 0), formationToLocal,
                                         std::span<glm::quat>(rotations, count), std::span<bool>(turned, count), &roll);
        for (size_t i = 0; i < count; ++i)
            batch[i]->SetLocalRotation(turned[i] ? rotations[i] : batch[i]->LocalRotation() * roll);
        count = 0;
    };
    for (engine::Node* ally : allies) {
        if (!ally) continue;
        engine::Node* parent = ally->Parent();
        if (!parent) {  // a root node: its world transform is its local one
            glm::quat look = ally->LocalRotation();  // kept when the look point is where the ship is
            engine::Node::LookRotation(currentPlayerLook - ally->LocalPosition(), glm::vec3(0, 1, 0), look);
            ally->SetLocalRotation(look * roll);
            continue;
        }
        if (parent != formation || count == Batch) {
            if (count) flush();
            if (parent != formation) {
                formation = parent;
                formationWorld = parent->WorldMatrix();
                formationToLocal = glm::inverse(parent->WorldRotation());
            }
        }
        // The ship's world position, as WorldPosition works it out.
        const glm::vec3 position(formationWorld * glm::vec4(ally->LocalPosition(), 1.0f));
        batch[count] = ally;
        toTargets[count] = currentPlayerLook - position;
        ++count;
    }
    if (count) flush();
}

glm::vec3 CameraControl::Heading(float t) const {
    auto direction = [](glm::vec3 v) {
        const float length = glm::length(v);
        return length > 1e-6f ? v / length : glm::vec3(0, 0, 1);
    };
    const glm::vec3 from = direction(cameraOrigin - playerOrigin);
    const glm::vec3 to = direction(cameraLook - playerDestination);
    if (t >= 1) return to;
    const float s = t <= 0 ? 0 : t * t * t * (t * (t * 6 - 15) + 10);
    const float cosAngle = glm::clamp(glm::dot(from, to), -1.0f, 1.0f);
    const float angle = std::acos(cosAngle);
    if (angle < 1e-4f || angle > glm::pi<float>() - 1e-3f) return direction(from + (to - from) * s);
    return direction((std::sin((1 - s) * angle) * from + std::sin(s * angle) * to) / std::sin(angle));
}

void CameraControl::Update() {
    if (!transitioning) return;
    elapsedTime += engine::FrameLoop::Instance().DeltaTime();

    currentCameraLook = Smooth(cameraOrigin, cameraLook, elapsedTime / cameraSmoothSpeed);
    // The rig reaches its destination before the look point reaches the new enemy, so the line from the
    // rig to the look point would swing round behind the fleet for a moment. The heading therefore turns
    // on its own curve, from the line of sight the move began with to the one it ends with, and the
    // camera aims far out along it so its own offset in the rig does not bend it.
    const glm::vec3 heading = Heading(elapsedTime / cameraSmoothSpeed);
    if (cam) cam->LookAt(cam->WorldPosition() + heading * 10000.0f);

    currentPlayerLook = Smooth(cameraOrigin, cameraLook, elapsedTime / playerSmoothSpeed);
    if (Player) Player->LookAt(currentPlayerLook);
    if (alliesContainer) alliesContainer->LookAt(alliesContainer->WorldPosition() + heading * 10000.0f);

    const float bankProgress = elapsedTime / cameraSmoothSpeed;
    const float bank = bankProgress < 1 ? (1 - std::cos(glm::two_pi<float>() * bankProgress)) / 2 : 0;
    // One turn about the forward axis for every ship, worked out once.
    const glm::quat roll = glm::angleAxis(glm::radians(bank * endAngle), glm::vec3(0, 0, 1));
    if (Player) Roll(Player, roll);
    TurnAllies(roll);

    const glm::vec3 position = SmoothTraslate(playerOrigin, playerDestination, elapsedTime / playerTraslateSpeed);
    if (engine::Node* rig = cameraTranform ? cameraTranform : node) rig->SetWorldPosition(position);
    if (Player) Player->SetWorldPosition(position);
    if (alliesContainer) alliesContainer->SetWorldPosition(position);

    if (elapsedTime > transitionTime) {
        transitioning = false;
        WarpFXController::canRestart = true;
    }
}

}  // namespace game
