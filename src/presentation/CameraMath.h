#pragma once
// The battle camera's projection in one place, so the renderer, the sky pass and the HUD (which pins
// health rings and floating numbers to ships) all agree on where a world point lands. Engine space uses
// +Z forward, +Y up, +X right; the matrices here turn that into the usual clip space (-Z forward).
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

namespace game {

class CameraMath {
public:
    static constexpr float VerticalFovDegrees = 60;
    static constexpr float NearPlane = 0.5f;
    static constexpr float FarPlane = 20000;
    // The play field is a 1080 x 1920 canvas held upright.
    static constexpr float CanvasAspect = 1080.0f / 1920.0f;

    // World to view space for a camera whose node has this world matrix (its forward is its +Z).
    static glm::mat4 ViewMatrix(const glm::mat4& cameraWorld);
    // Perspective with the fixed vertical field of view; aspect is width / height.
    static glm::mat4 ProjectionMatrix(float aspect);

    // Where a world point appears on the canvas (1080 x 1920, origin top-left), or none when it is
    // behind the camera. Points off screen still get coordinates outside the canvas.
    static std::optional<glm::vec2> WorldToCanvas(const glm::mat4& viewProjection, const glm::vec3& world);

    // The rotation that takes a direction in the camera's own space to the sky's: first the sky turn
    // (the sky camera's rotation, about the viewer's own axes), then the camera's world orientation.
    static glm::mat3 SkyBasis(const glm::quat& cameraWorldRotation, const glm::quat& skyRotation);
    // The sky direction seen through a point of the screen (ndc in -1..1, +Y up). fov narrows the view
    // towards the centre: 1 is the normal view, values towards 0 stretch the middle of the sky over
    // the whole screen (the warp tunnel). The sky shader does the same sum per pixel.
    static glm::vec3 SkyDirection(const glm::vec2& ndc, float aspect, float fov, const glm::mat3& skyBasis);
};

}  // namespace game
