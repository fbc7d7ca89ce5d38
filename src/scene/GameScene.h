#pragma once
// Builds the game's scene: the enemy places, the camera rig with the player's ship, the sky and star
// field of the warp, the HUD, and the game controller that owns the run; then wires the per-frame work
// into the frame loop and starts everything in the order the game expects (creation, then start).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/Const.h"
#include "engine/Connection.h"

namespace engine {
class Material;
class Node;
class ParticleSystem;
}  // namespace engine

namespace game {

class CameraControl;
class DesktopServices;
class GameServices;
class ExplosionController;
class GameController;
class LanguageSet;
class Player;
class PowerUp;
class AutoShooter;
class ShopController;
class ShotParticleController;
class TutorialObjects;
class SoundController;
class UIController;
class UIInfoController;
class UIPowerUps;
class WarpFXController;

class GameScene {
public:
    // One sky per zone: the warp names them "Sky0" to "Sky5", and the sky descriptions must cover them.
    static constexpr int SkyboxCount = 6;

    GameScene();
    ~GameScene();
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    // Creates and starts the scene. Throws std::runtime_error when the content is unusable (a missing or
    // unfillable roster). seed replaces the creation seed of the shared random generator.
    void Build(std::optional<int> seed = std::nullopt);
    // Removes the scene and unhooks it from the frame loop.
    void Teardown();

    engine::Node* root = nullptr;
    GameController* controller = nullptr;
    Player* player = nullptr;
    ShotParticleController* playerShot = nullptr;
    UIController* ui = nullptr;
    UIInfoController* info = nullptr;
    WarpFXController* warp = nullptr;
    CameraControl* camera = nullptr;
    ExplosionController* explosions = nullptr;
    // The eight power-ups, in the order of their HUD buttons and panels (the automatic finger and the
    // restart slot last).
    std::vector<PowerUp*> powerUps;
    AutoShooter* autoShooter = nullptr;
    UIPowerUps* powerUpUi = nullptr;
    TutorialObjects* tutorial = nullptr;
    ShopController* shop = nullptr;
    engine::Material* skyMaterial = nullptr;
    engine::ParticleSystem* stars = nullptr;
    // What the 3D view looks through: a child of the camera that tilts down while a tab's page covers
    // the lower screen (the camera itself is steered by CameraControl).
    engine::Node* viewpoint = nullptr;

    // The game services and the desktop platform under them; none when the game has no data folder
    // (GameController::saveFolder empty, as in the tests' scenes).
    GameServices* services = nullptr;
    DesktopServices* desktopServices = nullptr;
    // The front end's picture of the 3D view for a cloud save's cover, as PNG bytes of
    // GameServices::CoverWidth x CoverHeight; unset (no cover) without a window. Set before Build.
    std::function<std::vector<uint8_t>()> renderCover;
    // The sign-in indicator's colour as the game services last set it; the settings window shows it.
    Color signInColor = Const::noColor;

private:
    void BuildServices();
    std::vector<uint8_t> CoverPicture(const std::string& caption);
    void FollowZoom();
    std::unique_ptr<UIController> _ui;
    std::unique_ptr<UIPowerUps> _powerUpUi;
    std::unique_ptr<TutorialObjects> _tutorial;
    // The language table lives as long as the scene, so a torn-down scene leaves no texts behind.
    std::unique_ptr<LanguageSet> _languages;
    std::unique_ptr<DesktopServices> _desktopServices;
    std::unique_ptr<GameServices> _services;
    engine::Node* _cameraNode = nullptr;
    engine::Node* _formation = nullptr;
    engine::Node* _textAnchor = nullptr;
    // What FollowZoom derived from the zoom it last saw; the zoom rests at 0 or 1 nearly all the time.
    struct ZoomPose {
        float zoom = -1;  // none yet
        glm::vec3 cameraOffset{0};
        glm::vec3 formationScale{1};
        glm::quat tilt{1, 0, 0, 0};
        glm::vec3 enemyScale{1};
        float tab = 0;
        float textHeight = 0;
    } _zoomPose;
    bool _built = false;
    // What Build hooked into the frame loop and between the parts; ended first by Teardown.
    std::vector<engine::Connection> _wiring;
};

}  // namespace game
