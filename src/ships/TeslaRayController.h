#pragma once
// An electric arc shot: a jagged polyline from the ship toward a point straight ahead that bows sideways
// and jitters every frame while it lasts, with sparks at its end. The damage lands half-way through.
//
// The arc is the LineRenderer on the same node, in its local space; `sparks` (optional, a child of this
// node) holds the impact emitter.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Connection.h"
#include "ships/ShotParticleController.h"

namespace engine {
class LineRenderer;
}

namespace game {

class TeslaRayController : public ShotParticleController {
public:
    engine::LineRenderer* line = nullptr;  // found on the same node at creation when not set
    glm::vec3 target{0.0f};
    glm::vec3 displacement{0.0f};  // this frame's sideways bow at the middle of the arc
    bool shooting = false;
    float elapsedTime = 0;
    float duration = 0.3f;
    int32_t vertices = 10;
    float randomTarget = 0.3f;  // jitter of every point
    float randomCurve = 0.5f;   // largest bow
    engine::Node* sparks = nullptr;

    TeslaRayController();

    // The sparks' emitter as the effect's emitter, the arc hidden; hitTime = duration / 2.
    void Create() override;
    void Shoot() override;
    // Hides the arc at once and stops and clears the sparks.
    void Stop() override;

    // Lays the arc out afresh toward target: point 0 at the origin, point k at k / vertices of the way,
    // bowed by displacement (most at the middle) and jittered.
    void Reshape();

private:
    // Sizes the line and the bow weights for the current vertex count.
    void SizeArc();
    void FrameUpdate();
    engine::Connection _frameHook;
    // How far the arc bows at each point (a sine over the arc): the same for every shape of one vertex
    // count, so it is worked out once.
    std::vector<float> _bows;
};

}  // namespace game
