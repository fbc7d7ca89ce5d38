#include "app/SceneRenderer.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/FrameDamage.h"
#include "app/GlColourTarget.h"
#include "app/GlProgram.h"
#include "app/GlShaderSource.h"
#include "app/GlShipModels.h"
#include "app/GlSkyboxes.h"
#include "app/GlTextAtlas.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "scene/GameScene.h"
#include "engine/Label3D.h"
#include "engine/LineRenderer.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/NodeTemplate.h"
#include "engine/ParticleSystem.h"
#include "engine/Resources.h"
#include "presentation/CameraControl.h"
#include "presentation/CameraMath.h"
#include "shipmesh/ShipLook.h"
#include "presentation/WarpFXController.h"
#include "ships/Player.h"

namespace app {

namespace {

using game::CameraMath;

// Sky faces are generated at this size: the sky is soft, and a larger face only costs start-up time.
constexpr int SkyFaceSize = 512;
// How much of its motion a fast particle smears into a streak, in seconds.
constexpr float StreakSeconds = 0.035f;
// Faint dust hangs in the space around the camera so that travel between enemies reads as motion.
constexpr int DustCount = 140;
constexpr float DustCell = 150;

// ---------------------------------------------------------------------------------------------------

struct SpriteInstance {
    glm::vec3 center;
    float size;
    glm::vec3 axis;
    float core;
    glm::vec4 color;
};

struct RibbonVertexData {
    glm::vec3 position;
    float across;
    glm::vec4 color;
};

struct GlyphVertexData {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
};

// A vertex buffer refilled every frame. It only grows, so a steady scene stops allocating.
struct StreamBuffer {
    GLuint vao = 0, vbo = 0;
    size_t capacity = 0;

    void Create() {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
    }
    void Release() {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        vao = vbo = 0;
        capacity = 0;
    }
    void Upload(const void* data, size_t bytes) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        if (bytes > capacity) {
            capacity = std::max(bytes, capacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        } else {
            // Orphan the old storage so the driver need not wait for last frame's draws.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }
};

void Attribute(GLuint index, GLint size, GLsizei stride, size_t offset, bool instanced) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    if (instanced) glVertexAttribDivisor(index, 1);
}

glm::vec4 ToVec4(const engine::Color& c) { return {c.r, c.g, c.b, c.a}; }

float ScaleOf(const glm::mat4& m) { return glm::length(glm::vec3(m[0])); }

// Window pixels a unit spans at unit distance on the view's centre line, for a view this many pixels high.
float PixelsPerUnit(int viewportHeight) {
    return static_cast<float>(viewportHeight) * 0.5f / std::tan(glm::radians(CameraMath::VerticalFovDegrees) * 0.5f);
}

// The glow's breathing, 0..1; a steady glow sits in the middle.
float Pulse(const game::ShipLook& look, double realTime) {
    if (look.pulse <= 0) return 0.5f;
    return 0.5f + 0.5f * static_cast<float>(std::sin(std::fmod(realTime * look.pulse, 1.0) * glm::two_pi<double>()));
}

struct ShipDraw {
    const GlShipModel* model;
    glm::mat4 world;
    bool boss;
};

// The ship programs: lit per pixel, the same with the treasure ships' sheen, and lit per vertex for
// ships too small on screen for it to show (the sheen is always drawn per pixel).
enum ShipVariant { PixelLit, PixelLitShimmer, VertexLit, ShipVariantCount };
struct ParticleDraw {
    const engine::ParticleSystem* system;
    glm::mat4 world;
};
struct LineDraw {
    const engine::LineRenderer* line;
    glm::mat4 world;
};
struct LabelDraw {
    const engine::Label3D* label;
    glm::mat4 world;
};
struct RibbonRange {
    GLint first;
    GLsizei count;
    bool glow;
};

}  // namespace

struct SceneRenderer::Impl {
    bool ready = false;
    struct SkyProgram {
        GlProgram program;
        GLint cubeA = -1, cubeB = -1, blend = -1, fov = -1, halfExtent = -1, basis = -1, time = -1;
    };
    // [blend][warp]
    SkyProgram skyPrograms[2][2];
    struct ShipProgram {
        GlProgram program;
        GLint model = -1, normalMatrix = -1, viewProjection = -1, eye = -1, keyDirection = -1, keyColor = -1,
              fillDirection = -1, fillColor = -1, rimColor = -1, emissive = -1, time = -1, size = -1, cubeA = -1,
              cubeB = -1, blend = -1, skyFromWorld = -1;
    };
    // [ShipVariant]
    ShipProgram shipPrograms[ShipVariantCount];
    float vertexLitBelowPixels = DefaultVertexLitBelow;
    struct SpriteProgram {
        GlProgram program;
        GLint view = -1, projection = -1, pixelAngle = -1;
    };
    // [streak]: the round glows and the streaks, drawn in a pass each.
    SpriteProgram spritePrograms[2];
    GlProgram ribbon, glyph, skyCopy;
    GLint skyCopyPicture = -1;
    GLint ribbonViewProjection = -1, ribbonGlow = -1;
    GLint glyphViewProjection = -1, glyphAtlas = -1, glyphTexel = -1;

    GLuint emptyVao = 0;
    GLuint skySampler = 0;
    GLuint blackCube = 0;
    StreamBuffer sprites, ribbons, glyphs;
    GlShipModels models;
    GlSkyboxes skies;
    GlTextAtlas font;

    // The player's ship look, read once from its content file.
    bool playerLookLoaded = false;
    const GlShipModel* playerModel = nullptr;

    // Per-frame lists; cleared, never shrunk.
    std::vector<ShipDraw> shipDraws;
    // The ships in the order they are drawn: nearest first, so that the depth test turns away the
    // pixels of ships behind them before they are shaded.
    std::vector<const ShipDraw*> shipOrder;
    // The program each ship is drawn with, by its place in shipDraws.
    std::vector<ShipVariant> shipVariants;
    // Each ship's window bounds (pixels, y down, as its damage marks them), by its place in shipDraws,
    // worked out with the damage: a part of the frame a ship's bounds miss does not draw it. Empty when
    // the frame has no damage (drawn whole); a ship whose bounds are empty shows nowhere in the view.
    mutable std::vector<PixelRect> shipRects;
    std::vector<std::pair<float, const ShipDraw*>> shipDepths;
    std::vector<ParticleDraw> particleDraws;
    std::vector<LineDraw> lineDraws;
    std::vector<LabelDraw> labelDraws;
    std::vector<SpriteInstance> spriteData;
    std::vector<RibbonVertexData> ribbonData;
    std::vector<RibbonRange> ribbonRanges;
    std::vector<glm::vec3> linePoints;
    std::vector<GlyphVertexData> glyphData;
    std::vector<GlTextAtlas::GlyphQuad> glyphQuads;

    // The aspect of the last drawn view, which WorldToCanvas projects with.
    float aspect = CameraMath::CanvasAspect;
    // This frame's rows at the bottom of the view that opaque interface covers.
    int hiddenRows = 0;

    // Current sky state, read from the sky material each frame: the slots' full cube maps (black when
    // the slot is not drawn this frame) and their ambient cubes for the ships.
    GLuint cubeA = 0, cubeB = 0, ambientA = 0, ambientB = 0;
    float blend = 0, fov = 1;
    glm::mat3 skyFromWorld{1.0f};

    // The warp's tunnel is soft and costly, so it is drawn at half size and stretched over the view.
    GLuint tunnelFbo = 0, tunnelTexture = 0;
    int tunnelWidth = 0, tunnelHeight = 0;

    // A settled sky (one slot, no tunnel) only changes when the camera turns, a warp moves on or a sky
    // arrives: it is drawn once into a view-sized picture and copied from there while nothing changed.
    // A software rasteriser pays for every sampled texel, so this saves most of a frame.
    struct SkyKey {
        GLuint texture = 0;
        size_t uploads = 0;
        glm::mat3 basis{0.0f};
        glm::vec2 halfExtent{0, 0};
        int width = 0, height = 0;
        bool operator==(const SkyKey&) const = default;
    };
    GLuint skyCacheFbo = 0, skyCacheTexture = 0;
    int skyCacheWidth = 0, skyCacheHeight = 0;
    std::optional<SkyKey> skyCacheKey;
    // The settled sky's key of the last frame, and whether this frame draws the sky straight into the
    // frame: while the camera turns the key changes every frame, and a picture drawn to be copied
    // once costs a second pass over the view (and a switch of target) for nothing.
    std::optional<SkyKey> lastSkyKey;
    bool skyDirect = false;

    // Dust: fixed points tiled through space; the camera's motion between frames streaks them.
    std::vector<glm::vec3> dust;
    glm::vec3 lastEye{0.0f};
    double lastTime = -1;
    float warpFlow = 0;  // how far the warp stream has carried the dust

    bool Init(std::string& error);
    void Release();
    void LoadPlayerLook();
    const engine::Node* CameraNode(const game::GameScene& scene) const;
    void Collect(const engine::Node* node, const glm::mat4& parentWorld, const engine::Node* gameRoot, bool inGame,
                 const engine::Node* playerNode, const game::Enemy* target);
    void OrderShips();
    void EnsureSkyCache(int width, int height);
    void UseSkyProgram() const;
    // Whether this frame's sky is drawn after the ships, at the far plane behind them.
    bool SkyBehindShips() const { return !skyTunnel && (skyMixing || skyDirect); }
    void DrawSky() const;
    void EnsureTunnelTarget(int width, int height);
    void DrawShips(const glm::mat4& viewProjection, const glm::vec3& eye, const glm::quat& cameraRotation,
                   double realTime, const PixelRect& clip);
    void BuildSprites(double realTime);
    void AddDust(const glm::vec3& eye, const glm::quat& cameraRotation, double realTime);
    void DrawSprites(const glm::mat4& view, const glm::mat4& projection, float viewportHeight);
    void BuildLines(const glm::vec3& eye);
    void DrawLines(const glm::mat4& viewProjection);
    void BuildLabels(const glm::vec3& right, const glm::vec3& up);
    void DrawLabels(const glm::mat4& viewProjection);
    void PrepareSky(const game::GameScene& scene, float time);
    void AddDamage(FrameDamage& damage, double realTime) const;
    // Window pixels (y down) of a world point; false when it lies behind the near plane.
    bool ToWindow(const glm::vec3& world, glm::vec2& at, float& depth) const;

    // What Prepare made for Draw.
    enum class Prepared { Nothing, Black, Scene };
    Prepared prepared = Prepared::Nothing;
    Viewport viewport;
    GLint glY = 0;
    glm::mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
    glm::vec3 eye{0.0f}, right{1, 0, 0}, up{0, 1, 0};
    glm::quat cameraRotation{1, 0, 0, 0};
    double realTime = 0;
    float skyTime = 0;
    // The sky this frame: its program's uniforms are set in Draw from these.
    glm::mat3 skyBasis{1.0f};
    GLuint skyFirst = 0;
    bool skyMixing = false, skyTunnel = false;
    // Where each label's glyphs end in glyphData.
    std::vector<size_t> labelEnds;
};

bool SceneRenderer::Impl::Init(std::string& error) {
    // The programs' sources are content (resources/Shaders); a missing or broken file names itself.
    using Defines = std::vector<std::pair<std::string, int>>;
    auto build = [&error](GlProgram& program, const char* name, std::string_view vertexFile, std::string_view fragmentFile,
                          const Defines& defines, bool onDemand = false) {
        std::string vertex, fragment;
        try {
            vertex = GlShaderSource::Load(vertexFile, defines);
            fragment = GlShaderSource::Load(fragmentFile, defines);
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        return program.Build(name, vertex.c_str(), fragment.c_str(), error, onDemand);
    };
    for (int blendVariant = 0; blendVariant < 2; ++blendVariant) {
        for (int warpVariant = 0; warpVariant < 2; ++warpVariant) {
            SkyProgram& p = skyPrograms[blendVariant][warpVariant];
            // Only the settled sky is drawn outside a warp; the cross-fade and tunnel variants link on
            // their first use.
            const bool warpOnly = blendVariant || warpVariant;
            if (!build(p.program, "sky", "Shaders/Sky.vert", "Shaders/Sky.frag", {{"BLEND", blendVariant}, {"WARP", warpVariant}},
                       warpOnly))
                return false;
            p.cubeA = p.program.Uniform("uCubeA");
            p.cubeB = p.program.Uniform("uCubeB");
            p.blend = p.program.Uniform("uBlend");
            p.fov = p.program.Uniform("uFov");
            p.halfExtent = p.program.Uniform("uHalfExtent");
            p.basis = p.program.Uniform("uBasis");
            p.time = p.program.Uniform("uTime");
            if (warpOnly) p.program.LetGo();
        }
    }
    for (int variant = 0; variant < ShipVariantCount; ++variant) {
        ShipProgram& p = shipPrograms[variant];
        const Defines defines{{"SHIMMER", variant == PixelLitShimmer ? 1 : 0}, {"VERTEX_LIT", variant == VertexLit ? 1 : 0}};
        // Treasure ships come now and then; their sheen's program links on its first use.
        const bool onDemand = variant == PixelLitShimmer;
        if (!build(p.program, "ship", "Shaders/Ship.vert", "Shaders/Ship.frag", defines, onDemand)) return false;
        p.model = p.program.Uniform("uModel");
        p.normalMatrix = p.program.Uniform("uNormalMatrix");
        p.viewProjection = p.program.Uniform("uViewProjection");
        p.eye = p.program.Uniform("uEye");
        p.keyDirection = p.program.Uniform("uKeyDirection");
        p.keyColor = p.program.Uniform("uKeyColor");
        p.fillDirection = p.program.Uniform("uFillDirection");
        p.fillColor = p.program.Uniform("uFillColor");
        p.rimColor = p.program.Uniform("uRimColor");
        p.emissive = p.program.Uniform("uEmissive");
        p.time = p.program.Uniform("uTime");
        p.size = p.program.Uniform("uSize");
        p.cubeA = p.program.Uniform("uCubeA");
        p.cubeB = p.program.Uniform("uCubeB");
        p.blend = p.program.Uniform("uBlend");
        p.skyFromWorld = p.program.Uniform("uSkyFromWorld");
        if (onDemand) p.program.LetGo();
    }
    for (int streak = 0; streak < 2; ++streak) {
        SpriteProgram& p = spritePrograms[streak];
        if (!build(p.program, "sprite", "Shaders/Sprite.vert", "Shaders/Sprite.frag", {{"STREAK", streak}})) return false;
        p.view = p.program.Uniform("uView");
        p.projection = p.program.Uniform("uProjection");
        p.pixelAngle = p.program.Uniform("uPixelAngle");
    }
    if (!build(ribbon, "line", "Shaders/Ribbon.vert", "Shaders/Ribbon.frag", {})) return false;
    if (!build(glyph, "label", "Shaders/Glyph.vert", "Shaders/Glyph.frag", {})) return false;
    if (!build(skyCopy, "sky copy", "Shaders/SkyCopy.vert", "Shaders/SkyCopy.frag", {})) return false;
    skyCopyPicture = skyCopy.Uniform("uPicture");

    ribbonViewProjection = ribbon.Uniform("uViewProjection");
    ribbonGlow = ribbon.Uniform("uGlow");
    glyphViewProjection = glyph.Uniform("uViewProjection");
    glyphAtlas = glyph.Uniform("uAtlas");
    glyphTexel = glyph.Uniform("uTexel");

    glGenVertexArrays(1, &emptyVao);
    // The backdrop is magnified everywhere, so plain bilinear filtering looks the same as mipmapped
    // filtering and costs far less on a software rasteriser.
    glGenSamplers(1, &skySampler);
    glSamplerParameteri(skySampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(skySampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(skySampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(skySampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(skySampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);

    dust.clear();
    uint32_t state = 0x9E3779B9u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state & 0xFFFFFF) / static_cast<float>(0x1000000);
    };
    for (int i = 0; i < DustCount; ++i) dust.emplace_back(next() * DustCell, next() * DustCell, next() * DustCell);

    // Stands in for a sky slot that holds nothing yet.
    glGenTextures(1, &blackCube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, blackCube);
    const uint8_t black[4] = {0, 0, 0, 255};
    for (int face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    sprites.Create();
    glBindVertexArray(sprites.vao);
    glBindBuffer(GL_ARRAY_BUFFER, sprites.vbo);
    glBufferData(GL_ARRAY_BUFFER, 1, nullptr, GL_STREAM_DRAW);
    sprites.capacity = 1;
    Attribute(0, 3, sizeof(SpriteInstance), offsetof(SpriteInstance, center), true);
    Attribute(1, 1, sizeof(SpriteInstance), offsetof(SpriteInstance, size), true);
    Attribute(2, 3, sizeof(SpriteInstance), offsetof(SpriteInstance, axis), true);
    Attribute(3, 1, sizeof(SpriteInstance), offsetof(SpriteInstance, core), true);
    Attribute(4, 4, sizeof(SpriteInstance), offsetof(SpriteInstance, color), true);

    ribbons.Create();
    glBindVertexArray(ribbons.vao);
    glBindBuffer(GL_ARRAY_BUFFER, ribbons.vbo);
    glBufferData(GL_ARRAY_BUFFER, 1, nullptr, GL_STREAM_DRAW);
    ribbons.capacity = 1;
    Attribute(0, 3, sizeof(RibbonVertexData), offsetof(RibbonVertexData, position), false);
    Attribute(1, 1, sizeof(RibbonVertexData), offsetof(RibbonVertexData, across), false);
    Attribute(2, 4, sizeof(RibbonVertexData), offsetof(RibbonVertexData, color), false);

    glyphs.Create();
    glBindVertexArray(glyphs.vao);
    glBindBuffer(GL_ARRAY_BUFFER, glyphs.vbo);
    glBufferData(GL_ARRAY_BUFFER, 1, nullptr, GL_STREAM_DRAW);
    glyphs.capacity = 1;
    Attribute(0, 3, sizeof(GlyphVertexData), offsetof(GlyphVertexData, position), false);
    Attribute(1, 2, sizeof(GlyphVertexData), offsetof(GlyphVertexData, uv), false);
    Attribute(2, 4, sizeof(GlyphVertexData), offsetof(GlyphVertexData, color), false);
    glBindVertexArray(0);

    if (!font.Init({"/usr/share/fonts/truetype/play/Play-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
                   error))
        return false;
    if (!skies.Init(SkyFaceSize, error)) return false;
    ready = true;
    return true;
}

void SceneRenderer::Impl::Release() {
    for (auto& row : skyPrograms)
        for (auto& p : row) p.program.Release();
    for (auto& p : shipPrograms) p.program.Release();
    for (auto& p : spritePrograms) p.program.Release();
    ribbon.Release();
    glyph.Release();
    skyCopy.Release();
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    if (skySampler) glDeleteSamplers(1, &skySampler);
    if (blackCube) glDeleteTextures(1, &blackCube);
    if (tunnelFbo) glDeleteFramebuffers(1, &tunnelFbo);
    if (tunnelTexture) glDeleteTextures(1, &tunnelTexture);
    if (skyCacheFbo) glDeleteFramebuffers(1, &skyCacheFbo);
    if (skyCacheTexture) glDeleteTextures(1, &skyCacheTexture);
    skyCacheFbo = skyCacheTexture = 0;
    skyCacheWidth = skyCacheHeight = 0;
    skyCacheKey.reset();
    emptyVao = skySampler = blackCube = tunnelFbo = tunnelTexture = 0;
    tunnelWidth = tunnelHeight = 0;
    sprites.Release();
    ribbons.Release();
    glyphs.Release();
    models.Release();
    skies.Release();
    font.Release();
    playerModel = nullptr;
    playerLookLoaded = false;
    ready = false;
}

void SceneRenderer::Impl::LoadPlayerLook() {
    playerLookLoaded = true;
    // The same reading as the content check's, so a look the check passed is drawn.
    try {
        playerModel = models.ForLook(game::ShipLook::Load("Player/PlayerShip"));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("The player's ship is not drawn: ") + e.what());
    }
}

const engine::Node* SceneRenderer::Impl::CameraNode(const game::GameScene& scene) const {
    if (scene.viewpoint) return scene.viewpoint;
    if (scene.camera && scene.camera->cam) return scene.camera->cam;
    return scene.root ? scene.root->Find("Camera Rig/Camera") : nullptr;
}

void SceneRenderer::Impl::Collect(const engine::Node* node, const glm::mat4& parentWorld, const engine::Node* gameRoot,
                                  bool inGame, const engine::Node* playerNode, const game::Enemy* target) {
    if (!node->ActiveSelf() || node->IsDestroyRequested()) return;
    inGame = inGame || node == gameRoot;
    const glm::mat4 world = parentWorld * node->LocalMatrix();
    bool drewShip = false;
    for (size_t i = 0; i < node->ComponentCount(); ++i) {
        const engine::Component* c = node->ComponentAt(i);
        if (auto* data = dynamic_cast<const engine::DataComponent*>(c)) {
            // Ships outside the game's own tree are the roster's warm-up copies, never meant to be seen.
            if (data->type == "ShipLook" && inGame && !drewShip) {
                const auto* enemy = node->GetComponent<game::Enemy>();
                // Only the enemy being fought (or flown to) shows: the next one already waits at its place,
                // nearly on the line of sight, and would sit small inside the current one's health ring.
                if (enemy && target && enemy != target) continue;
                const std::string& source = enemy && !enemy->path.empty() ? enemy->path : node->Name();
                if (const GlShipModel* model = models.ForData(data->data, source)) {
                    shipDraws.push_back({model, world, enemy && enemy->isBoss});
                    drewShip = true;
                }
            }
        } else if (auto* ps = dynamic_cast<const engine::ParticleSystem*>(c)) {
            if (ps->ParticleCount()) particleDraws.push_back({ps, world});
        } else if (auto* line = dynamic_cast<const engine::LineRenderer*>(c)) {
            if (line->visible && line->points.size() >= 2) lineDraws.push_back({line, world});
        } else if (auto* label = dynamic_cast<const engine::Label3D*>(c)) {
            if (!label->text.empty() && label->color.a > 0.003f) labelDraws.push_back({label, world});
        }
    }
    if (node == playerNode && !drewShip && playerModel) shipDraws.push_back({playerModel, world, false});
    for (size_t i = 0; i < node->ChildCount(); ++i) Collect(node->Child(i), world, gameRoot, inGame, playerNode, target);
}

void SceneRenderer::Impl::OrderShips() {
    // By the distance of each ship's box centre from the eye; equal ones keep the scene's order.
    shipDepths.clear();
    shipVariants.clear();
    const float pixelsPerUnit = PixelsPerUnit(viewport.height);
    for (const ShipDraw& d : shipDraws) {
        const glm::vec3 centre(d.world * glm::vec4((d.model->boundsMin + d.model->boundsMax) * 0.5f, 1.0f));
        const glm::vec3 offset = centre - eye;
        const float distanceSquared = glm::dot(offset, offset);
        shipDepths.emplace_back(distanceSquared, &d);
        // The bounding sphere's size at its centre's distance; one the eye is inside counts as large.
        const float radius = glm::length(d.model->boundsMax - d.model->boundsMin) * 0.5f * ScaleOf(d.world);
        const float distance = std::sqrt(distanceSquared);
        const bool small = distance > radius && 2.0f * radius / distance * pixelsPerUnit < vertexLitBelowPixels;
        shipVariants.push_back(d.model->look.shimmer ? PixelLitShimmer : small ? VertexLit : PixelLit);
    }
    std::stable_sort(shipDepths.begin(), shipDepths.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    shipOrder.clear();
    for (const auto& [depth, draw] : shipDepths) shipOrder.push_back(draw);
}

void SceneRenderer::Impl::EnsureTunnelTarget(int width, int height) {
    EnsureColourTarget(tunnelFbo, tunnelTexture, tunnelWidth, tunnelHeight, width, height, GL_LINEAR);
}

// The cached sky is copied pixel for pixel, so it is sampled without filtering; a new size means a new
// picture.
void SceneRenderer::Impl::EnsureSkyCache(int width, int height) {
    if (EnsureColourTarget(skyCacheFbo, skyCacheTexture, skyCacheWidth, skyCacheHeight, width, height, GL_NEAREST))
        skyCacheKey.reset();
}

void SceneRenderer::Impl::UseSkyProgram() const {
    const SkyProgram& p = skyPrograms[skyMixing ? 1 : 0][skyTunnel ? 1 : 0];
    const float tanHalf = std::tan(glm::radians(CameraMath::VerticalFovDegrees) * 0.5f);
    p.program.Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, skyFirst);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubeB);
    glUniform1i(p.cubeA, 0);
    glUniform1i(p.cubeB, 1);
    glBindSampler(0, skySampler);
    glBindSampler(1, skySampler);
    glUniform1f(p.blend, blend);
    glUniform1f(p.fov, fov);
    glUniform2f(p.halfExtent, tanHalf * aspect, tanHalf);
    glUniformMatrix3fv(p.basis, 1, GL_FALSE, glm::value_ptr(skyBasis));
    glUniform1f(p.time, skyTime);
    glBindVertexArray(emptyVao);
}

void SceneRenderer::Impl::PrepareSky(const game::GameScene& scene, float time) {
    const float tanHalf = std::tan(glm::radians(CameraMath::VerticalFovDegrees) * 0.5f);
    glm::quat skyRotation(1, 0, 0, 0);
    if (scene.warp && scene.warp->skyboxCam) skyRotation = scene.warp->skyboxCam->WorldRotation();
    skyBasis = CameraMath::SkyBasis(cameraRotation, skyRotation);
    // The ships' ambient light comes from the same sky as the backdrop, turned the same way.
    skyFromWorld = skyBasis * glm::transpose(glm::mat3_cast(cameraRotation));
    skyTime = time;
    // A settled blend shows one slot; only a cross-fade pays for two.
    skyMixing = blend > 0.001f && blend < 0.999f;
    skyFirst = skyMixing || blend <= 0.5f ? cubeA : cubeB;
    skyTunnel = fov < 0.999f;
    skyDirect = false;
    // A picture is kept only while frames copy from it: the tunnel's goes once the tunnel is over, the
    // settled sky's while a tunnel or a cross-fade covers the view (the warp is when memory is fullest).
    if (!skyTunnel && tunnelFbo) {
        glDeleteFramebuffers(1, &tunnelFbo);
        glDeleteTextures(1, &tunnelTexture);
        tunnelFbo = tunnelTexture = 0;
        tunnelWidth = tunnelHeight = 0;
    }
    if ((skyTunnel || skyMixing) && skyCacheFbo) {
        glDeleteFramebuffers(1, &skyCacheFbo);
        glDeleteTextures(1, &skyCacheTexture);
        skyCacheFbo = skyCacheTexture = 0;
        skyCacheWidth = skyCacheHeight = 0;
        skyCacheKey.reset();
    }
    if (skyMixing && !skyTunnel) return;

    // The pictures drawn here, off the frame: the settled sky once per change, the tunnel every frame.
    GLint drawFbo = 0, readFbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    if (!skyTunnel) {
        const SkyKey key{skyFirst, skies.UploadCount(), skyBasis, glm::vec2(tanHalf * aspect, tanHalf), viewport.width, viewport.height};
        const bool turning = lastSkyKey && !(*lastSkyKey == key);
        lastSkyKey = key;
        if (skyCacheKey && *skyCacheKey == key) return;
        // Pictured once it holds still for a frame.
        if (turning) {
            skyDirect = true;
            return;
        }
        EnsureSkyCache(viewport.width, viewport.height);
        glBindFramebuffer(GL_FRAMEBUFFER, skyCacheFbo);
        glViewport(0, 0, viewport.width, viewport.height);
        UseSkyProgram();
        glDrawArrays(GL_TRIANGLES, 0, 3);
        skyCacheKey = key;
    } else {
        // The warp's tunnel is soft: drawn at half size and stretched over the view.
        const int w = std::max(1, viewport.width / 2), h = std::max(1, viewport.height / 2);
        EnsureTunnelTarget(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, tunnelFbo);
        glViewport(0, 0, w, h);
        UseSkyProgram();
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glBindSampler(0, 0);
    glBindSampler(1, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
}

void SceneRenderer::Impl::DrawSky() const {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    if (!skyTunnel && !skyMixing && !skyDirect) {
        // Drawn into the frame rather than blitted: a blit switches the rasteriser's target there and
        // back, and each switch makes it run (and wake all its threads for) what was queued so far.
        skyCopy.Use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, skyCacheTexture);
        glBindSampler(0, 0);
        glUniform1i(skyCopyPicture, 0);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindTexture(GL_TEXTURE_2D, 0);
    } else if (!skyTunnel) {
        // At the far plane, where the depth was cleared: only the pixels no ship covers pass.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        UseSkyProgram();
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthFunc(GL_LESS);
        glDisable(GL_DEPTH_TEST);
    } else {
        // The blit keeps to the scissor, as a draw does.
        GLint readFbo = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, tunnelFbo);
        glBlitFramebuffer(0, 0, tunnelWidth, tunnelHeight, viewport.x, glY, viewport.x + viewport.width, glY + viewport.height,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
    }
    glBindSampler(0, 0);
    glBindSampler(1, 0);
}

void SceneRenderer::Impl::DrawShips(const glm::mat4& viewProjection, const glm::vec3& eye, const glm::quat& cameraRotation,
                                    double realTime, const PixelRect& clip) {
    if (shipDraws.empty()) return;
    // Every vertex of a ship is shaded, set up and binned on this thread however little of the part
    // it reaches, so a ship whose bounds miss the part is left out of it.
    auto inClip = [&](const ShipDraw& d) {
        if (shipRects.size() != shipDraws.size()) return true;
        return RectsMeet(shipRects[static_cast<size_t>(&d - shipDraws.data())], clip);
    };
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // The meshes wind counter-clockwise around their outward normals in our +Z-forward space; the
    // view's Z flip mirrors that on screen, so the front faces come out clockwise.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, ambientA);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, ambientB);
    // Lights ride with the camera, so a ship is lit the same way wherever the fleet has turned: a warm
    // key from above and to the left, a cool fill from below right.
    const glm::vec3 key = glm::normalize(cameraRotation * glm::vec3(-0.45f, 0.75f, -0.5f));
    const glm::vec3 fill = glm::normalize(cameraRotation * glm::vec3(0.6f, -0.35f, -0.4f));
    const float time = static_cast<float>(std::fmod(realTime, 3600.0));
    for (int variant = 0; variant < ShipVariantCount; ++variant) {
        const ShipProgram& p = shipPrograms[variant];
        const auto drawnWith = [&](const ShipDraw* d) { return shipVariants[static_cast<size_t>(d - shipDraws.data())] == variant; };
        if (std::none_of(shipOrder.begin(), shipOrder.end(), drawnWith)) continue;
        p.program.Use();
        glUniform1i(p.cubeA, 0);
        glUniform1i(p.cubeB, 1);
        glUniform1f(p.blend, blend);
        glUniformMatrix3fv(p.skyFromWorld, 1, GL_FALSE, glm::value_ptr(skyFromWorld));
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniform3fv(p.eye, 1, glm::value_ptr(eye));
        glUniform3fv(p.keyDirection, 1, glm::value_ptr(key));
        glUniform3f(p.keyColor, 1.0f, 0.94f, 0.86f);
        glUniform3fv(p.fillDirection, 1, glm::value_ptr(fill));
        glUniform3f(p.fillColor, 0.12f, 0.16f, 0.26f);
        glUniform1f(p.time, time);
        for (const ShipDraw* draw : shipOrder) {
            const ShipDraw& d = *draw;
            const game::ShipLook& look = d.model->look;
            if (!drawnWith(draw) || !inClip(d)) continue;
            const float pulse = Pulse(look, realTime);
            const glm::vec3 glowLinear = glm::pow(look.glow.ToVec3(), glm::vec3(2.2f));
            // The rim picks up the ship's own glow colour; a boss's burns hot and breathes with its pulse.
            const glm::vec3 rim = d.boss ? glowLinear * (0.8f + 0.9f * pulse)
                                         : glm::mix(glm::vec3(0.25f, 0.32f, 0.45f), glowLinear, 0.45f) * 0.55f;
            glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(d.world));
            const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(d.world));
            glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
            glUniform3fv(p.rimColor, 1, glm::value_ptr(rim));
            const float glowGain = look.pulse > 0 ? pulse : 0.6f;
            glUniform1f(p.emissive, (0.8f + 1.0f * glowGain) * 1.5f);
            glUniform1f(p.size, std::max(look.size, 0.1f));
            glBindVertexArray(d.model->vao);
            glDrawElements(GL_TRIANGLES, d.model->indexCount, d.model->indexType, nullptr);
        }
    }
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

void SceneRenderer::Impl::BuildSprites(double realTime) {
    spriteData.clear();
    // Engine flares and lamps of every ship.
    for (const ShipDraw& d : shipDraws) {
        const game::ShipLook& look = d.model->look;
        const float pulse = Pulse(look, realTime);
        const float flicker = 0.9f + 0.1f * std::sin(static_cast<float>(realTime * 31.0 + look.seed % 97));
        const glm::vec3 glow = look.glow.ToVec3();
        const glm::vec3 forward = glm::vec3(d.world[2]);
        const float scale = ScaleOf(d.world);
        for (const auto& g : d.model->glows) {
            SpriteInstance s;
            s.center = glm::vec3(d.world * glm::vec4(g.position, 1.0f));
            const float radius = std::max(g.radius * scale, 0.05f);
            if (g.exhaust) {
                // A plume trailing from the nozzle (longer on a stretched, warping ship) and a faint halo.
                s.size = radius * 2.0f;
                s.axis = forward * (radius * 4.0f);
                s.core = 0.6f;
                s.color = glm::vec4(glow * 0.7f * flicker, 1.0f);
                spriteData.push_back(s);
                s.axis = glm::vec3(0);
                s.size = radius * 3.2f;
                s.core = 0.0f;
                s.color = glm::vec4(glow * 0.3f * flicker, 1.0f);
                spriteData.push_back(s);
            } else {
                const float strength = d.boss ? 0.7f + 0.8f * pulse : 0.35f + 0.3f * pulse;
                s.size = radius * (d.boss ? 5.0f : 3.5f);
                s.axis = glm::vec3(0);
                s.core = 0.3f;
                s.color = glm::vec4(glow * strength, 1.0f);
                spriteData.push_back(s);
            }
        }
    }
    // Every particle, in its emitter's space.
    for (const ParticleDraw& d : particleDraws) {
        const glm::mat3 basis(d.world);
        const float scale = ScaleOf(d.world);
        for (const engine::Particle& p : d.system->Particles()) {
            if (p.lifetime <= 0) continue;
            SpriteInstance s;
            s.center = glm::vec3(d.world * glm::vec4(p.position, 1.0f));
            s.size = p.size * scale;
            s.axis = basis * p.velocity * StreakSeconds;
            s.core = 0.4f;
            // Fade in over the first tenth of a particle's life and out over the last third.
            const float age = p.startLifetime > 0 ? 1.0f - p.lifetime / p.startLifetime : 0.5f;
            const float fade = std::min(1.0f, age * 10.0f) * std::min(1.0f, (1.0f - age) * 3.0f + 0.05f);
            s.color = glm::vec4(p.color.r, p.color.g, p.color.b, p.color.a * fade);
            spriteData.push_back(s);
        }
    }
}

void SceneRenderer::Impl::AddDust(const glm::vec3& eye, const glm::quat& cameraRotation, double realTime) {
    const float dt = lastTime < 0 ? 0.0f : static_cast<float>(realTime - lastTime);
    glm::vec3 velocity(0.0f);
    if (dt > 1e-4f && dt < 0.25f) {
        const glm::vec3 moved = eye - lastEye;
        // A recentring of the world jumps the camera; that is no motion to show.
        if (glm::length(moved) < 40.0f) velocity = -moved / dt;
    }
    // In the warp's tunnel the dust streams past like the stars.
    const float c = 1.0f - fov;
    const glm::vec3 forward = cameraRotation * glm::vec3(0, 0, 1);
    if (c > 0.001f) {
        warpFlow = std::fmod(warpFlow + (100.0f + 500.0f * c) * std::max(dt, 0.0f), DustCell);
        velocity += forward * (100.0f + 500.0f * c) * 0.5f;
    }
    lastEye = eye;
    lastTime = realTime;
    const glm::vec3 flow = forward * warpFlow;
    for (const glm::vec3& base : dust) {
        const glm::vec3 p = base + flow - eye;
        const glm::vec3 offset = p - glm::floor(p / DustCell) * DustCell - glm::vec3(DustCell * 0.5f);
        const float distance = glm::length(offset);
        const float fade = std::clamp((DustCell * 0.5f - distance) / (DustCell * 0.25f), 0.0f, 1.0f) *
                           std::clamp((distance - 4.0f) / 8.0f, 0.0f, 1.0f);
        if (fade <= 0) continue;
        SpriteInstance s;
        s.center = eye + offset;
        s.size = 0.12f;
        s.axis = velocity * StreakSeconds;
        s.core = 0.0f;
        s.color = glm::vec4(0.55f, 0.62f, 0.75f, 0.5f * fade);
        spriteData.push_back(s);
    }
}

void SceneRenderer::Impl::DrawSprites(const glm::mat4& view, const glm::mat4& projection, float viewportHeight) {
    if (spriteData.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    const float tanHalf = std::tan(glm::radians(CameraMath::VerticalFovDegrees) * 0.5f);
    glBindVertexArray(sprites.vao);
    // Added light does not depend on the order it is added in, so the glows and the streaks can each
    // take a pass of their own.
    for (const SpriteProgram& p : spritePrograms) {
        p.program.Use();
        glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(view));
        glUniformMatrix4fv(p.projection, 1, GL_FALSE, glm::value_ptr(projection));
        glUniform1f(p.pixelAngle, 2 * tanHalf / std::max(viewportHeight, 1.0f));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(spriteData.size()));
    }
}

void SceneRenderer::Impl::BuildLines(const glm::vec3& eye) {
    ribbonData.clear();
    ribbonRanges.clear();
    for (const LineDraw& d : lineDraws) {
        const engine::LineRenderer& line = *d.line;
        linePoints.clear();
        for (const auto& p : line.points) linePoints.push_back(glm::vec3(d.world * glm::vec4(p, 1.0f)));
        float total = 0;
        for (size_t i = 1; i < linePoints.size(); ++i) total += glm::length(linePoints[i] - linePoints[i - 1]);
        if (total <= 0) continue;
        const float halfWidth = line.width * 0.5f * ScaleOf(d.world) * (line.glow ? 2.0f : 1.0f);
        const GLint first = static_cast<GLint>(ribbonData.size());
        float run = 0;
        glm::vec3 lastSide(0);
        for (size_t i = 0; i < linePoints.size(); ++i) {
            if (i) run += glm::length(linePoints[i] - linePoints[i - 1]);
            const glm::vec3 a = linePoints[i ? i - 1 : 0];
            const glm::vec3 b = linePoints[std::min(i + 1, linePoints.size() - 1)];
            glm::vec3 side = glm::cross(b - a, linePoints[i] - eye);
            const float len = glm::length(side);
            // A segment pointing straight at the eye has no side; keep the previous one.
            side = len > 1e-6f ? side / len : lastSide;
            lastSide = side;
            const float t = run / total;
            glm::vec4 color = glm::mix(ToVec4(line.startColor), ToVec4(line.endColor), t);
            ribbonData.push_back({linePoints[i] + side * halfWidth, 1.0f, color});
            ribbonData.push_back({linePoints[i] - side * halfWidth, -1.0f, color});
        }
        ribbonRanges.push_back({first, static_cast<GLsizei>(ribbonData.size()) - first, line.glow});
    }
    if (!ribbonData.empty()) ribbons.Upload(ribbonData.data(), ribbonData.size() * sizeof(RibbonVertexData));
}

void SceneRenderer::Impl::DrawLines(const glm::mat4& viewProjection) {
    if (ribbonData.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    ribbon.Use();
    glUniformMatrix4fv(ribbonViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glBindVertexArray(ribbons.vao);
    for (int pass = 0; pass < 2; ++pass) {
        const bool glow = pass == 1;
        glUniform1f(ribbonGlow, glow ? 1.0f : 0.0f);
        if (glow)
            glBlendFunc(GL_ONE, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (const RibbonRange& r : ribbonRanges)
            if (r.glow == glow) glDrawArrays(GL_TRIANGLE_STRIP, r.first, r.count);
    }
}

void SceneRenderer::Impl::BuildLabels(const glm::vec3& right, const glm::vec3& up) {
    glyphData.clear();
    labelEnds.clear();
    for (const LabelDraw& d : labelDraws) {
        const engine::Label3D& label = *d.label;
        glyphQuads.clear();
        const float width = font.Layout(label.text, glyphQuads);
        glm::vec2 offset(-width * 0.5f, -0.5f);
        if (label.alignment == engine::Label3D::Alignment::BottomLeft) offset = {0, 0};
        if (label.alignment == engine::Label3D::Alignment::BottomRight) offset = {-width, 0};
        const glm::vec3 origin(d.world[3]);
        const float size = label.size * ScaleOf(d.world);
        const glm::vec4 color = ToVec4(label.color);
        for (const auto& q : glyphQuads) {
            auto at = [&](float x, float y) { return origin + (right * (x + offset.x) + up * (y + offset.y)) * size; };
            const GlyphVertexData a{at(q.min.x, q.min.y), q.uvMin, color};
            const GlyphVertexData b{at(q.max.x, q.min.y), {q.uvMax.x, q.uvMin.y}, color};
            const GlyphVertexData c{at(q.max.x, q.max.y), q.uvMax, color};
            const GlyphVertexData e{at(q.min.x, q.max.y), {q.uvMin.x, q.uvMax.y}, color};
            glyphData.insert(glyphData.end(), {a, b, c, a, c, e});
        }
        labelEnds.push_back(glyphData.size());
    }
    if (!glyphData.empty()) glyphs.Upload(glyphData.data(), glyphData.size() * sizeof(GlyphVertexData));
}

void SceneRenderer::Impl::DrawLabels(const glm::mat4& viewProjection) {
    if (glyphData.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glyph.Use();
    glUniformMatrix4fv(glyphViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, font.Texture());
    glUniform1i(glyphAtlas, 0);
    const glm::vec2 texel = font.TexelSize();
    glUniform2f(glyphTexel, texel.x, texel.y);
    glBindVertexArray(glyphs.vao);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(glyphData.size()));
}

// ---------------------------------------------------------------------------------------------------

SceneRenderer::SceneRenderer() : _impl(std::make_unique<Impl>()) {}

SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::Init(std::string& error) {
    _impl->Release();
    if (_impl->Init(error)) return true;
    _impl->Release();
    return false;
}

void SceneRenderer::Shutdown() { _impl->Release(); }

void SceneRenderer::SetVertexLitBelow(float pixels) { _impl->vertexLitBelowPixels = std::max(pixels, 0.0f); }

void SceneRenderer::Render(const game::GameScene& scene, const Viewport& viewport, double realTime, int hiddenRows) {
    Prepare(scene, viewport, realTime, hiddenRows, nullptr);
    Draw(PixelRect{0, 0, viewport.windowWidth, viewport.windowHeight});
}

void SceneRenderer::Prepare(const game::GameScene& scene, const Viewport& viewport, double realTime, int hiddenRows,
                            FrameDamage* damage) {
    Impl& r = *_impl;
    r.prepared = Impl::Prepared::Nothing;
    r.viewport = viewport;
    if (!r.ready || viewport.width <= 0 || viewport.height <= 0) return;
    const engine::Node* cameraNode = nullptr;
    if (scene.root) {
        if (!r.playerLookLoaded) r.LoadPlayerLook();
        r.skies.Update();
        cameraNode = r.CameraNode(scene);
    }
    if (!cameraNode) {
        // Without a scene or a camera the window shows black.
        r.prepared = Impl::Prepared::Black;
        if (damage)
            damage->Add(0, 0, static_cast<float>(viewport.windowWidth), static_cast<float>(viewport.windowHeight),
                        DamageHash().Value(uint64_t{0xB1AC4}).h);
        return;
    }
    r.prepared = Impl::Prepared::Scene;
    r.realTime = realTime;
    r.aspect = static_cast<float>(viewport.width) / static_cast<float>(viewport.height);
    const glm::mat4 cameraWorld = cameraNode->WorldMatrix();
    r.view = CameraMath::ViewMatrix(cameraWorld);
    r.projection = CameraMath::ProjectionMatrix(r.aspect);
    r.viewProjection = r.projection * r.view;
    r.eye = glm::vec3(cameraWorld[3]);
    r.cameraRotation = cameraNode->WorldRotation();
    r.right = glm::normalize(glm::vec3(cameraWorld[0]));
    r.up = glm::normalize(glm::vec3(cameraWorld[1]));

    // The sky material's slots; an empty slot shows black until the warp fills it.
    r.cubeA = r.cubeB = r.ambientA = r.ambientB = r.blackCube;
    r.blend = 0;
    r.fov = 1;
    if (const engine::Material* m = scene.skyMaterial) {
        r.blend = std::clamp(m->GetFloat(game::WarpFXController::BlendName, 0), 0.0f, 1.0f);
        r.fov = std::clamp(m->GetFloat(game::WarpFXController::FovName, 1), 0.0f, 1.0f);
        const std::string& nameA = m->GetTexture(game::WarpFXController::cubeNames[0]);
        const std::string& nameB = m->GetTexture(game::WarpFXController::cubeNames[1]);
        // Only a slot the backdrop draws asks for its full sky (PrepareSky's choice), so a settled warp
        // lets the sky it left go; the ships' light mixes both slots' ambient cubes.
        const bool mixing = r.blend > 0.001f && r.blend < 0.999f;
        // The next zone's sky is only held while a warp is near (a scene without a game holds it).
        const game::GameController* c = scene.controller;
        const bool warpNear =
            !c || SkyResidency::WarpNear(c->enemiesKilled, c->enemiesPerLevel, c->warping || c->timedStage || c->preBossStage);
        if (mixing || r.blend <= 0.5f)
            if (GLuint t = r.skies.Texture(nameA, warpNear)) r.cubeA = t;
        if (mixing || r.blend > 0.5f)
            if (GLuint t = r.skies.Texture(nameB, warpNear)) r.cubeB = t;
        if (GLuint t = r.skies.Ambient(nameA)) r.ambientA = t;
        if (GLuint t = r.skies.Ambient(nameB)) r.ambientB = t;
    }

    r.shipDraws.clear();
    r.shipRects.clear();
    r.particleDraws.clear();
    r.lineDraws.clear();
    r.labelDraws.clear();
    const engine::Node* playerNode = scene.player ? scene.player->node : nullptr;
    r.Collect(engine::Scene::Current().Root(), glm::mat4(1.0f), scene.root, false, playerNode,
              scene.controller ? scene.controller->enemy() : nullptr);

    r.OrderShips();

    r.glY = viewport.windowHeight - viewport.y - viewport.height;
    r.hiddenRows = std::clamp(hiddenRows, 0, viewport.height);
    r.PrepareSky(scene, static_cast<float>(std::fmod(realTime, 3600.0)));
    r.BuildSprites(realTime);
    r.AddDust(r.eye, r.cameraRotation, realTime);
    if (!r.spriteData.empty()) r.sprites.Upload(r.spriteData.data(), r.spriteData.size() * sizeof(SpriteInstance));
    r.BuildLines(r.eye);
    r.BuildLabels(r.right, r.up);
    if (damage) r.AddDamage(*damage, realTime);
}

bool SceneRenderer::Impl::ToWindow(const glm::vec3& world, glm::vec2& at, float& depth) const {
    const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
    depth = clip.w;
    if (clip.w < CameraMath::NearPlane) return false;
    const float x = clip.x / clip.w, y = clip.y / clip.w;
    at = glm::vec2(static_cast<float>(viewport.x) + (x * 0.5f + 0.5f) * static_cast<float>(viewport.width),
                   static_cast<float>(viewport.y) + (0.5f - y * 0.5f) * static_cast<float>(viewport.height));
    return true;
}

void SceneRenderer::Impl::AddDamage(FrameDamage& damage, double time) const {
    const float viewMinX = static_cast<float>(viewport.x), viewMinY = static_cast<float>(viewport.y);
    const float viewMaxX = viewMinX + static_cast<float>(viewport.width);
    const float viewMaxY = viewMinY + static_cast<float>(viewport.height) - static_cast<float>(hiddenRows);
    // The backdrop and everything that moves all of the view with it: the camera, the sky and its
    // blend, the covered rows. A warp's tunnel and a cross-fade move on every frame.
    DamageHash backdrop;
    backdrop.Value(viewProjection).Value(skyBasis).Value(skyFirst).Value(cubeB).Value(blend).Value(fov).Value(hiddenRows);
    backdrop.Value(viewport).Value(skies.UploadCount());
    if (skyMixing || skyTunnel) backdrop.Value(time);
    // Drawn straight or copied from its picture may round differently: a change between them shows.
    backdrop.Value(skyDirect);
    damage.Add(viewMinX, viewMinY, viewMaxX, viewMaxY, backdrop.h);

    // Each thing drawn marks its window bounds (cut to the view), a few pixels wider for the edges'
    // smoothing; one that reaches behind the camera marks the whole view.
    constexpr float Margin = 3;
    struct Bounds {
        float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
        bool whole = false;
        void Add(glm::vec2 p, float radius) {
            minX = std::min(minX, p.x - radius);
            minY = std::min(minY, p.y - radius);
            maxX = std::max(maxX, p.x + radius);
            maxY = std::max(maxY, p.y + radius);
        }
    };
    // The pixels a mark covers, as FrameDamage::Add rounds them (empty when it covers none).
    auto mark = [&](const Bounds& b, uint64_t hash) -> PixelRect {
        float x0 = viewMinX, y0 = viewMinY, x1 = viewMaxX, y1 = viewMaxY;
        if (!b.whole) {
            if (b.minX > b.maxX) return PixelRect{};
            x0 = std::max(viewMinX, b.minX - Margin), y0 = std::max(viewMinY, b.minY - Margin);
            x1 = std::min(viewMaxX, b.maxX + Margin), y1 = std::min(viewMaxY, b.maxY + Margin);
        }
        damage.Add(x0, y0, x1, y1, hash);
        return FrameDamage::Covered(x0, y0, x1, y1);
    };
    // A sphere's radius seen at its depth, a little generous for one off the view's centre.
    const float pixelsPerUnit = PixelsPerUnit(viewport.height) * 1.25f;
    auto point = [&](Bounds& b, const glm::vec3& world, float radius) {
        glm::vec2 at;
        float depth = 0;
        if (!ToWindow(world, at, depth) || depth < radius + CameraMath::NearPlane) {
            b.whole = true;
            return;
        }
        const float pixels = radius / depth * pixelsPerUnit;
        b.Add(at, pixels);
    };

    shipRects.clear();
    for (const ShipDraw& d : shipDraws) {
        Bounds b;
        const glm::vec3 lo = d.model->boundsMin, hi = d.model->boundsMax;
        for (int corner = 0; corner < 8 && !b.whole; ++corner) {
            const glm::vec3 local(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z);
            point(b, glm::vec3(d.world * glm::vec4(local, 1.0f)), 0.0f);
        }
        const game::ShipLook& look = d.model->look;
        DamageHash hash;
        hash.Value(d.model).Value(d.world).Value(d.boss).Value(Pulse(look, time));
        // Lit per vertex or per pixel rounds a level apart here and there.
        hash.Value(shipVariants[static_cast<size_t>(&d - shipDraws.data())]);
        // The sheen runs with the time.
        if (look.shimmer) hash.Value(time);
        shipRects.push_back(mark(b, hash.h));
    }
    // Every sprite (flares, particles, dust), as drawn: a square about its centre, stretched back along
    // its axis; at least a pixel and a half wide.
    for (const SpriteInstance& sprite : spriteData) {
        Bounds b;
        const float half = sprite.size * 0.5f;
        point(b, sprite.center, half);
        if (glm::dot(sprite.axis, sprite.axis) > 0) point(b, sprite.center - sprite.axis, half);
        mark(b, DamageHash().Value(sprite).h);
    }
    for (const RibbonRange& range : ribbonRanges) {
        Bounds b;
        DamageHash hash;
        for (GLint i = range.first; i < range.first + range.count && !b.whole; ++i) point(b, ribbonData[static_cast<size_t>(i)].position, 0.0f);
        hash.Bytes(ribbonData.data() + range.first, static_cast<size_t>(range.count) * sizeof(RibbonVertexData)).Value(range.glow);
        mark(b, hash.h);
    }
    size_t first = 0;
    for (size_t end : labelEnds) {
        Bounds b;
        for (size_t i = first; i < end && !b.whole; ++i) point(b, glyphData[i].position, 0.0f);
        mark(b, DamageHash().Bytes(glyphData.data() + first, (end - first) * sizeof(GlyphVertexData)).h);
        first = end;
    }
}

void SceneRenderer::Draw(const PixelRect& clip) {
    Impl& r = *_impl;
    if (r.prepared == Impl::Prepared::Nothing) return;
    const Viewport& viewport = r.viewport;
    const bool wholeWindow = clip.minX <= 0 && clip.minY <= 0 && clip.maxX >= viewport.windowWidth && clip.maxY >= viewport.windowHeight;
    // The clip in GL's window coordinates (y up).
    const GLint clipX = clip.minX, clipY = viewport.windowHeight - clip.maxY;
    if (r.prepared == Impl::Prepared::Black) {
        glViewport(0, 0, viewport.windowWidth, viewport.windowHeight);
        glEnable(GL_SCISSOR_TEST);
        glScissor(clipX, clipY, clip.maxX - clip.minX, clip.maxY - clip.minY);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // The shown rows of the view, cut to the clip.
    const GLint minX = std::max(viewport.x, clipX), maxX = std::min(viewport.x + viewport.width, clip.maxX);
    const GLint minY = std::max(r.glY + r.hiddenRows, clipY), maxY = std::min(r.glY + viewport.height, clipY + (clip.maxY - clip.minY));
    if (minX >= maxX || minY >= maxY) return;
    glViewport(viewport.x, r.glY, viewport.width, viewport.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(minX, minY, maxX - minX, maxY - minY);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);

    // The sky paints every shown pixel of the view, so the window needs no clear. Its copied picture
    // and the tunnel's blit go first (with a depth test the copy would lose its fast path); a sky
    // sampled from its cube maps goes after the ships, behind them, so their pixels skip its work.
    const bool skyBehindShips = r.SkyBehindShips();
    if (!skyBehindShips) r.DrawSky();
    // The whole depth buffer at once when the whole frame is drawn: a partial clear would be drawn
    // instead of filled. A small part of the frame clears only its own.
    if (wholeWindow) glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    r.DrawShips(r.viewProjection, r.eye, r.cameraRotation, r.realTime, clip);
    if (skyBehindShips) r.DrawSky();
    r.DrawLines(r.viewProjection);
    r.DrawSprites(r.view, r.projection, static_cast<float>(viewport.height));
    r.DrawLabels(r.viewProjection);

    // Leave the state the interface pass expects to set up for itself.
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool SceneRenderer::SkiesFinished() const { return _impl->ready && _impl->skies.ShownFinished(); }

std::optional<glm::vec2> SceneRenderer::WorldToCanvas(const game::GameScene& scene, const glm::vec3& world) const {
    const engine::Node* cameraNode = _impl->CameraNode(scene);
    if (!cameraNode) return std::nullopt;
    const glm::mat4 vp = CameraMath::ProjectionMatrix(_impl->aspect) * CameraMath::ViewMatrix(cameraNode->WorldMatrix());
    return CameraMath::WorldToCanvas(vp, world);
}

}  // namespace app
