/*
 * Builds the game's node tree, wires its components to one another with raw pointers, and takes
 * the whole thing down again. Build creates and connects everything first, then subscribes the
 * controller and the player to the frame loop, and starts them last, when their references are in
 * place. Teardown runs only if _built is set. The UIController is held through _ui, while the
 * other component pointers refer to objects on nodes, so they are nulled once the scene has been
 * cleared.
 */
#include "core/GameScene.h"

#include <nlohmann/json.hpp>

#include "common/MessageSystem.h"
#include "common/TemplateList.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Label3D.h"
#include "engine/Material.h"
#include "engine/NodeTemplate.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/Task.h"
#include "presentation/CameraControl.h"
#include "presentation/SoundController.h"
#include "presentation/WarpFXController.h"
#include "ships/Player.h"
#include "ships/ShotParticleController.h"
#include "ui/UIController.h"
#include "ui/UIInfoController.h"

namespace game {

namespace {

// One sky per zone; the window turns each name into a generated cube map.
constexpr int SkyboxCount = 6;

// Runs on each Build. The template's JSON is ignored here, so an "Enemy" component starts with its
// default values.
void RegisterComponents() {
    engine::NodeTemplate::RegisterComponent("Enemy", [](engine::Node& node, const nlohmann::ordered_json&) {
        node.AddComponent<Enemy>();
    });
}

}  // namespace

GameScene::GameScene() = default;

GameScene::~GameScene() { Teardown(); }

// Begins with Teardown, so calling it again replaces the running scene instead of adding a second
// one.
void GameScene::Build(std::optional<int> seed) {
    Teardown();
    RegisterComponents();
    auto& loop = engine::FrameLoop::Instance();

    root = engine::Node::Create("Game");
    engine::Node* controllerNode = root->CreateChild("GameController");
    controller = controllerNode->AddComponent<GameController>();
    controller->Awake();
    // Seeded after Awake, so draws made from here on, including those in the Start calls, repeat
    // for the same seed. Without a seed the generator keeps its state.
    if (seed) engine::Random::InitState(*seed);

    controllerNode->AddComponent<SoundController>();

    // The enemy places: the first one at the origin, facing the fleet that arrives from -Z.
    engine::Node* places = root->CreateChild("Enemy Containers");
    for (int i = 0; i < 2; ++i) {
        Container place;
        place.container = places->CreateChild("Container " + std::to_string(i));
        place.container->LookAt(glm::vec3(0, 0, -1));
        controller->enemyContainers.push_back(place);
    }
    controller->uiEnemyCanvas = root->CreateChild("UI Enemy Canvas");

    // The camera rig carries the camera, the player's ship and the allies' formation. It starts where
    // the camera would stop in front of the first place.
    engine::Node* rig = root->CreateChild("Camera Rig");
    rig->localPosition = glm::vec3(0, 0, -static_cast<float>(50));
    engine::Node* cam = rig->CreateChild("Camera");
    // Relative to the rig: with the rig at z = -50 the camera begins at z = -62, 12 behind the
    // player's node and 3 above it.
    cam->localPosition = glm::vec3(0, 3, -12);
    engine::Node* playerNode = rig->CreateChild("Player");
    player = playerNode->AddComponent<Player>();
    player->shipName = "PlayerShip";
    player->audioShot = "playerShot";
    engine::Node* shot = playerNode->CreateChild("Shot");
    auto* shotEmitter = shot->AddComponent<engine::ParticleSystem>();
    shotEmitter->looping = false;
    // With no looping and a rate of 0 there is no steady stream of shots. A particle flies 180 *
    // 0.25 = 45 units before it expires.
    shotEmitter->emissionRate = 0;
    shotEmitter->startLifetime = 0.25f;
    shotEmitter->startSpeed = 180;
    shotEmitter->maxParticles = 64;
    playerShot = shot->AddComponent<ShotParticleController>();
    playerShot->emitter = shotEmitter;
    playerShot->Create();
    player->shootParticle = playerShot;
    controller->player = player;
    engine::Node* allies = rig->CreateChild("Allies");
    camera = rig->AddComponent<CameraControl>();
    camera->cam = cam;
    camera->Player = playerNode;
    camera->alliesContainer = allies;
    // Reads the first enemy place, so the containers must have been filled before this.
    camera->Init(controller->enemyContainers[0].container->WorldPosition());

    // The sky and the warp.
    engine::Node* skyCam = root->CreateChild("Sky Camera");
    skyMaterial = skyCam->AddComponent<engine::Material>("Skybox");
    engine::Node* starNode = rig->CreateChild("Stars");
    stars = starNode->AddComponent<engine::ParticleSystem>();
    stars->maxParticles = 600;
    // 300 a second for 2 seconds gives 600, exactly maxParticles, so the cap does not cut the
    // burst short.
    stars->emissionRate = 300;
    stars->startLifetime = 2;
    stars->startSpeed = 100;
    stars->looping = false;
    stars->duration = 2;
    stars->boxHalfExtents = glm::vec3(60, 60, 0);
    engine::Node* zoneCanvas = cam->CreateChild("Zone Canvas");
    auto* zoneText = zoneCanvas->AddComponent<engine::Label3D>();
    zoneText->size = 40;
    zoneCanvas->SetActive(false);
    warp = controllerNode->AddComponent<WarpFXController>();
    warp->skyboxCam = skyCam;
    warp->player = playerNode;
    warp->starsParticles = stars;
    warp->skyboxMat = skyMaterial;
    for (int i = 0; i < SkyboxCount; ++i) warp->skyboxes.push_back("Sky" + std::to_string(i));
    warp->zoneCanvas = zoneCanvas;
    warp->zoneText = zoneText;
    warp->Create();
    controller->warpController = warp;

    // The HUD and the floating combat text.
    _ui = std::make_unique<UIController>();
    ui = _ui.get();
    // Both actions look up controller through this when they fire, so the scene must stay at its
    // address while the UI lives.
    ui->SetBossFightAction([this] { controller->StartBossStage(); });
    ui->SetLeaveBossFightAction([this] { controller->StartPreBossStage(); });
    controller->uiController = ui;
    info = controllerNode->AddComponent<UIInfoController>();
    controller->uiInfoController = info;

    loop.earlyUpdate.Subscribe(controller, &GameController::Update);
    loop.update.Subscribe(player, &Player::Update);
    // Set once the subscriptions exist and before the Start calls, so a Teardown after a failed
    // Start still removes them.
    _built = true;

    // Start: the ships, then the controller (which loads the roster and then the game).
    player->Start();
    controller->Start();
}

void GameScene::Teardown() {
    // Makes a second call harmless: controller and player are null by then and would be
    // dereferenced below.
    if (!_built) return;
    auto& loop = engine::FrameLoop::Instance();
    // Unsubscribing needs the component pointers, so it comes before the scene is cleared. Each
    // pair must match a Subscribe in Build.
    loop.earlyUpdate.Unsubscribe(controller, &GameController::Update);
    loop.update.Unsubscribe(player, &Player::Update);
    controller->uiController = nullptr;
    // Tasks are stopped while the nodes they may refer to still exist.
    engine::TaskScheduler::Instance().StopAll();
    engine::Scene::Current().Clear();
    _ui.reset();
    TemplateList::ClearDictionaries();
    root = nullptr;
    controller = nullptr;
    player = nullptr;
    playerShot = nullptr;
    ui = nullptr;
    info = nullptr;
    warp = nullptr;
    camera = nullptr;
    skyMaterial = nullptr;
    stars = nullptr;
    _built = false;
}

}  // namespace game
