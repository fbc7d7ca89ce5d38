#pragma once
// Moves the fleet from one enemy to the next: the camera rig (camera, player ship and the allies'
// formation) glides to a point in front of the next enemy while the camera, the player ship and the
// allies turn towards it, the ships banking into the turn and back. The ships turn fastest, the rig
// arrives next and the camera finishes its turn last. It also recentres the rig on the world origin when
// the game controller shifts the world back, so coordinates stay small however far the fleet travels.
// The end of a move allows restarts again (WarpFXController::canRestart).
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Connection.h"
#include "engine/Node.h"

namespace game {

class CameraControl : public engine::Component {
public:
    static CameraControl* Instance;

    CameraControl();
    ~CameraControl() override;
    void OnDestroy() override;

    // Scene references, set by the scene builder before Init.
    engine::Node* cam = nullptr;
    engine::Node* Player = nullptr;
    engine::Node* alliesContainer = nullptr;
    std::vector<engine::Node*> allies;
    engine::Node* cameraTranform = nullptr;  // the rig itself (this component's node)

    glm::vec3 cameraLook{0.0f};         // where the camera looks at the end of the move
    glm::vec3 cameraOrigin{0.0f};       // where it looked when the move began
    glm::vec3 currentCameraLook{0.0f};  // where it looks now
    glm::vec3 currentPlayerLook{0.0f};  // where the ships look now
    glm::vec3 playerOrigin{0.0f};       // the rig's position when the move began
    glm::vec3 playerDestination{0.0f};

    // Durations in seconds of the camera's turn, the ships' turn and the rig's translation.
    float cameraSmoothSpeed = 0.7f;
    float playerSmoothSpeed = 0.2f;
    float playerTraslateSpeed = 0.5f;
    float transitionTime = 0;  // the longest of the three, fixed by Init

    bool transitioning = false;
    float elapsedTime = 0;
    float endAngle = 0;  // degrees of bank at the height of the move

    // The creation step: every look point starts at the current enemy's position, the rig is this
    // node, and the per-frame work joins the frame loop.
    void Init(const glm::vec3& enemyPosition);

    // Moves on: look at cameraLook, travel to playerDestination; direction is the difference of the two
    // places' turn directions and decides the bank (15 degrees per step, 21 for two steps).
    void StartTransition(const glm::vec3& cameraLook, const glm::vec3& playerDestination, int direction);
    // The world was shifted by minus the rig's position: follow it and put the rig back at the origin.
    void ResetPosition();

    // Eased from origin to destination (smootherstep); destination once t passes 1.
    static glm::vec3 Smooth(const glm::vec3& origin, const glm::vec3& destination, float t);
    // Eased on a quarter sine, then smoothstep; destination once t passes 1.
    static glm::vec3 SmoothTraslate(const glm::vec3& origin, const glm::vec3& destination, float t);

    // Per-frame work while a move runs (the frame loop's late update).
    void Update();

    glm::vec3 RigPosition() const;
    // The camera's heading at progress t of its turn: eased from the line of sight the move began with
    // (rig to look point) to the one it ends with.
    glm::vec3 Heading(float t) const;

private:
    // Banks the ship by the turn about its forward axis.
    void Roll(engine::Node* ship, const glm::quat& bank) const;
    // Turns every ally towards currentPlayerLook and banks it by roll, as LookAt then Roll would.
    void TurnAllies(const glm::quat& roll) const;
    engine::Connection _lateUpdate;  // from the first Init on
};

}  // namespace game
