#pragma once
// A laser shot: a straight ray from the ship to a point on the current enemy that wanders a little while
// the ray lasts, flickering, with impact sparks at its end. It lasts `duration` seconds and the damage
// lands half-way through it.
//
// The ray is the LineRenderer on the same node: its first point is scene data (the muzzle), its second
// point is `target`, in the node's local space. `sparks` is an optional node (a child of this one) with
// the impact emitter; it is moved to `target` and plays while the ray shows.
#include <glm/vec3.hpp>

#include "engine/Connection.h"
#include "ships/ShotParticleController.h"

namespace engine {
class LineRenderer;
}

namespace game {

class LaserRayController : public ShotParticleController {
public:
    engine::LineRenderer* line = nullptr;  // found on the same node at creation when not set
    glm::vec3 target{0.0f};  // the ray's end, local to this node
    glm::vec3 drift{0.0f};   // how fast the end wanders, local units per second
    bool shooting = false;
    float elapsedTime = 0;
    bool flicker = false;
    float duration = 0.3f;
    bool setTarget = true;     // aim at the current enemy; otherwise straight ahead, 50 units out
    float randomTarget = 1;    // sideways scatter of the aim point
    float randomDrift = 1;     // largest wander speed
    engine::Node* sparks = nullptr;

    LaserRayController();

    // Two points on the ray, the sparks' emitter as the effect's emitter, hidden; hitTime = duration / 2.
    void Create() override;
    // Aims, shows the ray and starts the sparks; firing again while it shows starts it afresh.
    void Shoot() override;
    // Hides the ray at once and stops and clears the sparks.
    void Stop() override;

private:
    void FrameUpdate();
    void SetRayAlpha(float alpha);
    engine::Connection _frameHook;
};

}  // namespace game
