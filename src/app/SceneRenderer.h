#pragma once
// Draws the 3D battle view with OpenGL 3.3: the sky (two cube-map slots blended by the sky material's
// "_Blend", narrowed by "_FOV"), the star field and every particle emitter, the enemy ships of the
// roster and the player's ship as procedural meshes, 3D labels, shot rays and explosions. It reads the
// scene's nodes as plain data and never changes game state.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>

#include "app/HudLayerPlan.h"

namespace game {
class GameScene;
}

namespace app {

// The portrait play field inside the window, in window pixels (origin top-left): the 1080 x 1920 canvas
// scaled to fit and centred, the rest letterboxed.
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    int windowWidth = 0, windowHeight = 0;
    bool operator==(const Viewport&) const = default;
};

class FrameDamage;

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    // Needs a current GL 3.3 core context. False with a reason when a shader or texture cannot be made.
    bool Init(std::string& error);
    // Draws the scene into the viewport of the current framebuffer; realTime animates the glow and
    // shimmer of the ships. Every pixel of the viewport is painted (the sky first) and the depth is
    // cleared here, so the caller need not clear the viewport. hiddenRows rows at the bottom of the
    // viewport, covered by opaque interface, are left undrawn.
    void Render(const game::GameScene& scene, const Viewport& viewport, double realTime, int hiddenRows = 0);
    // Render in two halves, for a frame drawn again only where it changed: Prepare reads the scene once
    // a frame (and draws the pictures the frame copies from, the sky's and the tunnel's), adding what
    // the view will show to damage when given; Draw then paints the prepared view, as Render does,
    // but only inside clip (window pixels, y down), once for each part of the frame to draw again.
    void Prepare(const game::GameScene& scene, const Viewport& viewport, double realTime, int hiddenRows, FrameDamage* damage);
    void Draw(const PixelRect& clip);
    // Where a world point appears, in canvas units (1080 x 1920, origin top-left); none when behind
    // the camera. The HUD uses it to place the enemy's health ring and the floating texts.
    std::optional<glm::vec2> WorldToCanvas(const game::GameScene& scene, const glm::vec3& world) const;
    // Ships smaller on screen than this (bounding-sphere diameter, window pixels) are lit per vertex,
    // larger ones per pixel; 0 lights every ship per pixel. For side-by-side looks and tests.
    void SetVertexLitBelow(float pixels);
    // The allies, a few dozen pixels across, are below it: their faces are flat and a few pixels
    // each, so per-pixel light changes next to nothing there, while a software rasteriser shades
    // every 4 x 4 block a triangle touches in full. The player's ship, the enemy and bosses are above.
    static constexpr float DefaultVertexLitBelow = 120;
    void Shutdown();
    // The skies are generated in the background as they are wanted; true once the skies the last
    // Render showed are finished (an offscreen capture waits for it).
    bool SkiesFinished() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace app
