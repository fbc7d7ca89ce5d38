#include "presentation/CameraControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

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
    if (_subscribed) {
        engine::FrameLoop::Instance().lateUpdate.Unsubscribe(this, &CameraControl::Update);
        _subscribed = false;
    }
    if (Instance == this) Instance = nullptr;
}

void CameraControl::Init(const glm::vec3& enemyPosition) {
    cameraTranform = node;
    cameraLook = currentCameraLook = currentPlayerLook = enemyPosition;
    transitionTime = std::max({cameraSmoothSpeed, playerSmoothSpeed, playerTraslateSpeed});
    if (!_subscribed) {
        engine::FrameLoop::Instance().lateUpdate.Subscribe(this, &CameraControl::Update);
        _subscribed = true;
    }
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

void CameraControl::Roll(engine::Node* ship, float degrees) const {
    ship->localRotation = ship->localRotation * glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}

void CameraControl::Update() {
    if (!transitioning) return;
    elapsedTime += engine::FrameLoop::Instance().DeltaTime();

    const glm::vec3 rigPosition = RigPosition();
    currentCameraLook = Smooth(cameraOrigin, cameraLook, elapsedTime / cameraSmoothSpeed);
    if (cam) {
        // Aim along the rig's line of sight, far out, so the camera's own offset in the rig does not bend
        // its heading.
        const glm::vec3 toLook = currentCameraLook - rigPosition;
        if (glm::length(toLook) > 1e-6f) cam->LookAt(currentCameraLook + glm::normalize(toLook) * 10000.0f);
    }

    currentPlayerLook = Smooth(cameraOrigin, cameraLook, elapsedTime / playerSmoothSpeed);
    if (Player) Player->LookAt(currentPlayerLook);
    if (alliesContainer) alliesContainer->LookAt(currentCameraLook);

    const float bankProgress = elapsedTime / cameraSmoothSpeed;
    const float bank = bankProgress < 1 ? (1 - std::cos(glm::two_pi<float>() * bankProgress)) / 2 : 0;
    const float roll = bank * endAngle;
    if (Player) Roll(Player, roll);
    for (engine::Node* ally : allies) {
        if (!ally) continue;
        ally->LookAt(currentPlayerLook);
        Roll(ally, roll);
    }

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
