#include "scene/GameScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "bonuses/TimedBonus.h"
#include "common/MessageSystem.h"
#include "common/TemplateList.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Label3D.h"
#include "engine/Log.h"
#include "engine/LineRenderer.h"
#include "engine/Material.h"
#include "engine/NodeTemplate.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Task.h"
#include "lang/LanguageCode.h"
#include "lang/LanguageSet.h"
#include "lang/LanguageSetImport.h"
#include "lang/LanguageSetLoad.h"
#include "powerups/AlliesDamage.h"
#include "powerups/AutoFinger.h"
#include "powerups/AutoShooter.h"
#include "powerups/IncreaseAlliesSpeed.h"
#include "powerups/IncreaseCritical.h"
#include "powerups/IncreaseGold.h"
#include "powerups/PlayerDamage.h"
#include "powerups/Restart.h"
#include "presentation/CameraControl.h"
#include "presentation/ExplosionController.h"
#include "presentation/SoundController.h"
#include "presentation/WarpFXController.h"
#include "scene/ContentCheck.h"
#include "services/CloudFolderSetting.h"
#include "services/DesktopServices.h"
#include "services/GameServices.h"
#include "services/ServiceIds.h"
#include "ships/Ally.h"
#include "ships/GameConfigSerializer.h"
#include "ships/AlternatingParticleController.h"
#include "ships/LaserRayController.h"
#include "ships/MultipleParticleController.h"
#include "ships/TeslaRayController.h"
#include "ships/TestHomingParticle.h"
#include "ships/Player.h"
#include "ships/ShotParticleController.h"
#include "shop/ShopController.h"
#include "ui/TutorialObjects.h"
#include "ui/UIAdBonus.h"
#include "ui/UIController.h"
#include "ui/UIPrompt.h"
#include "ui/UIDailyBonus.h"
#include "ui/UIInfoController.h"
#include "ui/UIRestart.h"
#include "ui/UIAchievements.h"
#include "ui/UIServicesWindows.h"
#include "ui/UISettingsKeys.h"
#include "ui/UISignIn.h"
#include "ui/UIPowerUps.h"
#include "ui/UITabs.h"

namespace game {

namespace {

// ---- Allies -------------------------------------------------------------------------------------
// One bolt emitter: a burst of glowing particles flying straight ahead to the enemy.
ShotParticleController* MakeBolt(engine::Node* parent, const char* name, glm::vec3 offset, engine::Color color) {
    engine::Node* node = parent->CreateChild(name);
    node->SetLocalPosition(offset);
    auto* emitter = node->AddComponent<engine::ParticleSystem>();
    emitter->looping = false;
    emitter->emissionRate = 0;
    emitter->startLifetime = 0.3f;
    emitter->startSpeed = 170;
    emitter->startSize = 0.8f;
    emitter->startColor = color;
    emitter->maxParticles = 16;
    auto* effect = node->AddComponent<ShotParticleController>();
    effect->emitter = emitter;
    effect->Create();
    return effect;
}

// Each ally fires one of the six kinds of shot, in turn down the list: a bolt, twin guns taking turns,
// a triple volley, a laser, an electric arc, homing missiles. Colours follow the same turn.
ShotParticleController* MakeAllyShot(engine::Node* shipNode, size_t index) {
    static constexpr engine::Color Colors[] = {{0.45f, 0.9f, 1, 1},  {1, 0.55f, 0.3f, 1}, {0.6f, 1, 0.45f, 1},
                                               {1, 0.4f, 0.85f, 1}, {0.55f, 0.6f, 1, 1}, {1, 0.85f, 0.35f, 1}};
    const engine::Color color = Colors[index % 6];
    engine::Node* shot = shipNode->CreateChild("Shot");
    ShotParticleController* effect = nullptr;
    switch (index % 6) {
        case 0: effect = MakeBolt(shot, "Bolt", glm::vec3(0), color); break;
        case 1: {
            auto* twin = shot->AddComponent<AlternatingParticleController>();
            twin->particles = {MakeBolt(shot, "Left", glm::vec3(-0.6f, 0, 0), color), MakeBolt(shot, "Right", glm::vec3(0.6f, 0, 0), color)};
            effect = twin;
            break;
        }
        case 2: {
            auto* volley = shot->AddComponent<MultipleParticleController>();
            volley->particles = {MakeBolt(shot, "Left", glm::vec3(-0.7f, 0, 0), color), MakeBolt(shot, "Centre", glm::vec3(0, 0.3f, 0), color),
                                 MakeBolt(shot, "Right", glm::vec3(0.7f, 0, 0), color)};
            effect = volley;
            break;
        }
        case 3: {
            auto* ray = shot->AddComponent<engine::LineRenderer>();
            ray->width = 0.2f;
            ray->startColor = ray->endColor = color;
            ray->points = {glm::vec3(0)};
            auto* laser = shot->AddComponent<LaserRayController>();
            laser->duration = 0.25f;
            effect = laser;
            break;
        }
        case 4: {
            auto* arc = shot->AddComponent<engine::LineRenderer>();
            arc->width = 0.15f;
            arc->startColor = arc->endColor = color;
            auto* tesla = shot->AddComponent<TeslaRayController>();
            tesla->duration = 0.3f;
            effect = tesla;
            break;
        }
        default: {
            auto* emitter = shot->AddComponent<engine::ParticleSystem>();
            emitter->looping = false;
            emitter->emissionRate = 0;
            emitter->startLifetime = 0.45f;
            emitter->startSpeed = 120;
            emitter->startSize = 0.7f;
            emitter->startColor = color;
            emitter->spreadAngle = 25;
            emitter->maxParticles = 24;
            auto* homing = shot->AddComponent<TestHomingParticle>();
            homing->emitter = emitter;
            homing->burstCount = 2;
            homing->rotateTowardsTarget = true;
            effect = homing;
            break;
        }
    }
    effect->Create();
    return effect;
}

// One allied ship per configuration entry, in the formation under the rig's "Allies" node. Each has its
// own shot effect, timed like the player's, one of the four ally shot sounds in turn, and a level-up
// sparkle. They stay hidden until bought.
constexpr int AllyShotSounds = 4;

// The formation, right wing (the left mirrors it), in the order the allies are bought, in the fleet
// view's frame (the camera turns with the heading, so these land at the same screen places for every
// enemy). Each slot was chosen on screen first: all twenty stay below the enemy's health ring, inside
// the screen's width and above the tab bar, beside and behind the player's ship; the later ones fly
// further ahead, so they are smaller and fill the gaps higher up at the sides.
constexpr glm::vec3 FormationRightWing[10] = {
    {2.88f, 0.16f, 0.05f},  {3.12f, -1.27f, 0.03f}, {4.37f, 0.49f, 3.09f},  {1.43f, -1.48f, -0.19f}, {4.00f, -1.01f, 1.46f},
    {2.88f, 0.46f, 2.09f},  {4.93f, -1.18f, 4.96f}, {0.67f, -2.59f, 1.32f}, {3.08f, -2.81f, 1.81f},  {5.56f, 0.05f, 7.57f},
};

glm::vec3 FormationSlot(size_t index) {
    glm::vec3 slot = FormationRightWing[(index / 2) % 10];
    if (index % 2 == 1) slot.x = -slot.x;
    return slot;
}

std::vector<Ally*> CreateAllies(engine::Node* formation) {
    std::vector<Ally*> allies;
    const auto& configs = GameConfigSerializer::allyConfig;
    for (size_t i = 0; i < configs.size(); ++i) {
        engine::Node* shipNode = formation->CreateChild("Ally " + std::to_string(configs[i].shipIndex));
        shipNode->SetLocalPosition(FormationSlot(i));
        // The ally's own ship, drawn from its look at a wingman's size.
        const std::string lookPath = "Allies/Ally" + std::to_string(configs[i].shipIndex);
        if (auto look = TemplateList::Load<engine::NodeTemplate>(lookPath))
            look->Instantiate(shipNode)->SetLocalScale(glm::vec3(0.5f));
        else
            engine::Log::Error("Ally " + std::to_string(i + 1) + " has no ship look \"" + lookPath + "\"; it is not drawn");
        shipNode->SetActive(false);
        Ally* ally = shipNode->AddComponent<Ally>();
        ally->audioShot = "allyShot" + std::to_string(static_cast<int>(i) % AllyShotSounds + 1);
        ally->audioShotScale = 0.6f;
        ally->audioExplosion = "hit";
        ally->audioExplosionScale = 0.35f;

        ally->shootParticle = MakeAllyShot(shipNode, i);

        engine::Node* sparkle = shipNode->CreateChild("LevelUp");
        auto* levelUp = sparkle->AddComponent<engine::ParticleSystem>();
        levelUp->looping = false;
        levelUp->duration = 0.3f;
        levelUp->emissionRate = 60;
        levelUp->startLifetime = 0.6f;
        levelUp->startSpeed = 6;
        levelUp->maxParticles = 24;
        ally->levelUpParticles = levelUp;
        allies.push_back(ally);
    }
    return allies;
}
// ---- end of allies ------------------------------------------------------------------------------

// The automatic shooter's drone: a small glowing craft above the player's left wing, hidden until the power-up
// runs, with a bolt of its own that flies to the enemy.
engine::Node* MakeDrone(engine::Node* rig, AutoShooter& shooter) {
    engine::Node* drone = rig->CreateChild("Drone");
    drone->SetLocalPosition(glm::vec3(-2.1f, 1.4f, 2.0f));
    auto* body = drone->AddComponent<engine::ParticleSystem>();
    body->looping = true;
    body->emissionRate = 45;
    body->startLifetime = 0.3f;
    body->startSpeed = 0.6f;
    body->startSize = 0.6f;
    body->startColor = {0.3f, 1, 0.45f, 1};
    body->spreadAngle = 180;
    body->maxParticles = 24;
    shooter.shotParticle = MakeBolt(drone, "Shot", glm::vec3(0, 0, 0.4f), engine::Color{0.5f, 1, 0.6f, 1});
    shooter.drone = drone;
    drone->SetActive(false);
    return drone;
}

// Every ship model is drawn at a common size on screen, whatever its length in the roster: ordinary ships
// fill the health ring, bosses overflow it.
constexpr float OrdinaryDisplaySpan = 22;
constexpr float BossDisplaySpan = 34;

// Where the camera sits behind the player's ship, in the frame of the fleet's heading (it turns with the
// heading, so the fleet keeps its place on screen whichever way the next enemy lies), and how far the
// view looks down. In the fleet view the enemy sits in the middle of its health ring (canvas y 970) and
// the player's ship well below it (y 1500), leaving the band down to the tab bar to the formation. With
// a tab open the enemy shows about 260 canvas units higher, between the level ring and the page, and
// the ship stays low, under the page, even while it banks through a move.
constexpr glm::vec3 TabCameraOffset(0, 5, -8.5f);
constexpr glm::vec3 FleetCameraOffset(0, 5.93f, -14);
constexpr float TabViewTiltDegrees = 13.8f;
constexpr float FleetViewTiltDegrees = 4.95f;
// Half the player's ship length (its look is 3.2 long): where its tail is, for the warp's stretch.
constexpr float PlayerTail = 1.6f;
// Where the zone caption of a cloud save's cover stands in the view: above the enemy, well readable.
constexpr glm::vec3 CoverCaptionAt(0, 35, 150);
// Heights of the floating numbers' layer (40 canvas units each) that start them just above the enemy,
// whose top shows about 820 canvas units down in the fleet view and 630 in the tab view.
constexpr float FleetTextHeight = 8;
constexpr float TabTextHeight = 3.15f;

void SizeEnemyLook(Enemy& enemy) {
    auto* look = enemy.node->GetComponent<engine::DataComponent>();
    if (!look || look->type != "ShipLook" || !look->data) return;
    const auto& data = *look->data;
    const float size = data.value("size", 4.0f);
    float extent = std::max(1.0f, data.value("width", 0.5f));
    if (auto wings = data.find("wings"); wings != data.end() && wings->is_object())
        extent = std::max(extent, wings->value("span", 0.0f));
    if (size <= 0) return;
    enemy.node->SetLocalScale(glm::vec3((enemy.isBoss ? BossDisplaySpan : OrdinaryDisplaySpan) / (size * extent)));
}

// The timed bonus's look: a golden core in a turning cyan star with a sparkling halo and its name under
// it, so it reads as something to catch rather than something to shoot.
void DressTimedBonus(engine::Node& node) {
    engine::Node* core = node.CreateChild("Core");
    auto* glow = core->AddComponent<engine::ParticleSystem>();
    glow->looping = true;
    glow->emissionRate = 50;
    glow->startLifetime = 0.35f;
    glow->startSpeed = 0.5f;
    glow->startSize = 1.9f;
    glow->startColor = {1, 0.8f, 0.25f, 1};
    glow->spreadAngle = 180;
    glow->maxParticles = 24;
    glow->Play();
    engine::Node* halo = node.CreateChild("Halo");
    auto* sparkles = halo->AddComponent<engine::ParticleSystem>();
    sparkles->looping = true;
    sparkles->emissionRate = 28;
    sparkles->startLifetime = 0.7f;
    sparkles->startSpeed = 2.6f;
    sparkles->startSize = 0.35f;
    sparkles->startColor = {0.7f, 1, 1, 1};
    sparkles->spreadAngle = 180;
    sparkles->maxParticles = 24;
    sparkles->Play();
    engine::Node* star = node.CreateChild("Star");
    auto* outline = star->AddComponent<engine::LineRenderer>();
    outline->width = 0.22f;
    outline->startColor = {0.45f, 0.95f, 1, 1};
    outline->endColor = {1, 0.9f, 0.45f, 1};
    constexpr int Points = 8;
    for (int i = 0; i <= 2 * Points; ++i) {
        const float angle = glm::pi<float>() * static_cast<float>(i) / Points;
        const float radius = i % 2 == 0 ? 2.1f : 1.1f;
        outline->points.push_back(glm::vec3(radius * std::sin(angle), radius * std::cos(angle), 0));
    }
    engine::Node* name = node.CreateChild("Label");
    name->SetLocalPosition(glm::vec3(0, -2.9f, 0));
    auto* label = name->AddComponent<engine::Label3D>();
    label->text = "BONUS";
    label->size = 0.9f;
    label->color = {1, 0.88f, 0.35f, 1};
}

void RegisterComponents() {
    engine::NodeTemplate::RegisterComponent("Enemy", [](engine::Node& node, const nlohmann::ordered_json&) {
        node.AddComponent<Enemy>();
    });
    engine::NodeTemplate::RegisterComponent("TimedBonus", [](engine::Node& node, const nlohmann::ordered_json&) {
        node.AddComponent<TimedBonus>();
        DressTimedBonus(node);
    });
}

}  // namespace

GameScene::GameScene() = default;

GameScene::~GameScene() { Teardown(); }

void GameScene::Build(std::optional<int> seed) {
    Teardown();
    RegisterComponents();
    auto& loop = engine::FrameLoop::Instance();

    // The texts come first, in the player's stored language or the device's, so every label built
    // below finds them. A missing table is logged and the game runs on with empty texts.
    _languages = std::make_unique<LanguageSet>();
    LanguageSetImport::Import(*_languages);
    LanguageSetLoad::Start(DeviceLanguage::Current());

    root = engine::Node::Create("Game");
    engine::Node* controllerNode = root->CreateChild("GameController");
    controller = controllerNode->AddComponent<GameController>();
    controller->Awake();
    // The roster is checked as the content check checks it, the ship looks the front end draws included.
    controller->enemyTemplateCheck = &ContentCheck::EnemyTemplate;
    _wiring.push_back(controller->EnemyCreatedAction.Subscribe(&SizeEnemyLook));
    if (seed) engine::Random::InitState(*seed);

    // Effects and music follow the player's settings (loaded before the scene is built).
    controllerNode->AddComponent<SoundController>()->Start();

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
    rig->SetLocalPosition(glm::vec3(0, 0, -static_cast<float>(50)));
    engine::Node* cam = rig->CreateChild("Camera");
    cam->SetLocalPosition(FleetCameraOffset);
    viewpoint = cam->CreateChild("Eye");
    engine::Node* playerNode = rig->CreateChild("Player");
    player = playerNode->AddComponent<Player>();
    player->shipName = "PlayerName";
    player->imageSprite = "TexturesPack/Player";
    player->audioShot = "playerShot";
    // The player's laser: a glowing ray from the muzzle to the enemy with sparks where it lands.
    engine::Node* shot = playerNode->CreateChild("Shot");
    shot->SetLocalPosition(glm::vec3(0, -0.3f, 2));
    auto* ray = shot->AddComponent<engine::LineRenderer>();
    ray->width = 0.35f;
    ray->points = {glm::vec3(0)};
    engine::Node* sparks = shot->CreateChild("Sparks");
    auto* sparkEmitter = sparks->AddComponent<engine::ParticleSystem>();
    sparkEmitter->maxParticles = 48;
    sparkEmitter->emissionRate = 90;
    sparkEmitter->looping = true;
    sparkEmitter->startLifetime = 0.25f;
    sparkEmitter->startSpeed = 9;
    sparkEmitter->startSize = 0.3f;
    sparkEmitter->startColor = {1, 0.8f, 0.4f, 1};
    sparkEmitter->startDirection = {0, 0, -1};
    sparkEmitter->spreadAngle = 70;
    auto* laser = shot->AddComponent<LaserRayController>();
    laser->duration = 0.3f;
    laser->sparks = sparks;
    laser->Create();
    playerShot = laser;
    player->shootParticle = laser;
    controller->player = player;
    engine::Node* allies = rig->CreateChild("Allies");
    controller->allies = CreateAllies(allies);
    camera = rig->AddComponent<CameraControl>();
    camera->cam = cam;
    camera->Player = playerNode;
    camera->alliesContainer = allies;
    for (Ally* ally : controller->allies) camera->allies.push_back(ally->node);
    camera->Init(controller->enemyContainers[0].container->WorldPosition());
    // The timed bonuses fly in the view's own space, so they cross the screen wherever it looks.
    controller->cameraPivot = viewpoint;

    // The sky and the warp.
    engine::Node* skyCam = root->CreateChild("Sky Camera");
    skyMaterial = skyCam->AddComponent<engine::Material>("Skybox");
    engine::Node* starNode = rig->CreateChild("Stars");
    stars = starNode->AddComponent<engine::ParticleSystem>();
    stars->maxParticles = 600;
    stars->emissionRate = 300;
    stars->startLifetime = 2;
    stars->startSpeed = 100;
    stars->looping = false;
    stars->duration = 2;
    stars->boxHalfExtents = glm::vec3(60, 60, 0);
    engine::Node* zoneCanvas = viewpoint->CreateChild("Zone Canvas");
    auto* zoneText = zoneCanvas->AddComponent<engine::Label3D>();
    zoneText->size = 40;
    zoneCanvas->SetActive(false);
    warp = controllerNode->AddComponent<WarpFXController>();
    warp->skyboxCam = skyCam;
    warp->player = playerNode;
    warp->stretchTail = PlayerTail;
    warp->starsParticles = stars;
    warp->skyboxMat = skyMaterial;
    // The window turns each name into a generated cube map.
    for (int i = 0; i < SkyboxCount; ++i) warp->skyboxes.push_back("Sky" + std::to_string(i));
    warp->zoneCanvas = zoneCanvas;
    warp->zoneText = zoneText;
    // The restart's stream: brighter, bluer streaks than the warp's stars, all round the leaving fleet.
    engine::Node* restartNode = rig->CreateChild("Restart Particles");
    auto* restartStream = restartNode->AddComponent<engine::ParticleSystem>();
    restartStream->maxParticles = 600;
    restartStream->emissionRate = 220;
    restartStream->startLifetime = 2.5f;
    restartStream->startSpeed = 100;
    restartStream->startSize = 0.6f;
    restartStream->startColor = {0.55f, 0.85f, 1, 1};
    restartStream->looping = false;
    restartStream->duration = 3;
    restartStream->boxHalfExtents = glm::vec3(45, 45, 0);
    warp->restartParticles = restartStream;
    // Both streams get their room now, so the first warp or restart of a session allocates nothing.
    stars->ReserveParticles(stars->maxParticles);
    restartStream->ReserveParticles(restartStream->maxParticles);
    for (Ally* ally : controller->allies) warp->allies.push_back(ally->node);
    warp->Create();
    controller->warpController = warp;

    // The power-ups, one node each, made once the controller and the ships exist (the allies' speed
    // power-up resets the allies' rate when it is made).
    engine::Node* powerUpRoot = root->CreateChild("PowerUps");
    autoShooter = powerUpRoot->CreateChild("AutoShooter")->AddComponent<AutoShooter>();
    MakeDrone(rig, *autoShooter);
    powerUps = {autoShooter,
                powerUpRoot->CreateChild("IncreaseAlliesSpeed")->AddComponent<IncreaseAlliesSpeed>(),
                powerUpRoot->CreateChild("PlayerDamage")->AddComponent<PlayerDamage>(),
                powerUpRoot->CreateChild("IncreaseGold")->AddComponent<IncreaseGold>(),
                powerUpRoot->CreateChild("AlliesDamage")->AddComponent<AlliesDamage>(),
                powerUpRoot->CreateChild("IncreaseCritical")->AddComponent<IncreaseCritical>(),
                powerUpRoot->CreateChild("AutoFinger")->AddComponent<AutoFinger>(),
                powerUpRoot->CreateChild("Restart")->AddComponent<Restart>()};
    for (PowerUp* powerUp : powerUps) powerUp->Awake();

    // The HUD and the floating combat text.
    _ui = std::make_unique<UIController>();
    ui = _ui.get();
    ui->SetBossFightAction([this] { controller->StartBossStage(); });
    ui->SetLeaveBossFightAction([this] { controller->StartPreBossStage(); });
    ui->SetDPSBonusAction([this] { controller->GetDPSBonus(); });
    controller->uiController = ui;
    warp->cameraFade = ui->CameraFade();
    // The allies' total DPS readout follows every recomputation of the total.
    _wiring.push_back(controller->alliesController.AlliesDPSChangeAction.Subscribe(ui, &UIController::UpdateAlliesDPS));
    // The power-ups' HUD buttons and their rows in the ship tab, started once the game is loaded (the
    // ship's own panel heads that list by then).
    const std::string hudSource =
        engine::Resources::ResolveFile(UIController::LayoutPath).value_or(std::string(UIController::LayoutPath));
    _powerUpUi = std::make_unique<UIPowerUps>(ui->Root(), hudSource, ui->Tabs().List(0), powerUps);
    powerUpUi = _powerUpUi.get();
    _wiring.push_back(controller->LoadedAction.Subscribe(powerUpUi, &UIPowerUps::Init));
    // The diamond shop fills the diamonds tab; the daily bonus is offered once the game has started.
    shop = controllerNode->AddComponent<ShopController>();
    shop->contentView = &ui->Tabs().List(static_cast<int>(UITabs::Tabs::DiamondsTab));
    shop->emptyText = ui->Tabs().Page(static_cast<int>(UITabs::Tabs::DiamondsTab)).FindByName("Empty");
    shop->Awake();
    _wiring.push_back(controller->LoadedAction.Subscribe([this] { ui->DailyBonus().OfferWhenDue(); }));
    info = controllerNode->AddComponent<UIInfoController>();
    // The numbers' layer rides on a node of its own in the rig: its height puts them just above the
    // enemy, in the fleet view and in the tab view alike (FollowZoom moves it with the view).
    _textAnchor = rig->CreateChild("Damage Text Anchor");
    _textAnchor->SetLocalPosition(glm::vec3(0, FleetTextHeight, 0));
    info->camera = _textAnchor;
    info->Start();
    // The controller's node hosts the tasks of everything on it and of the power-ups' effects. All of
    // them can run at once (a warp and its zone fade, the diamonds of an achievement, the next enemy's
    // invulnerability, the music, every power-up in use): the node makes room for them now, so that the
    // first time they do, perhaps hours into a run, starts none of them allocating.
    constexpr size_t ControllerTasks = 6;  // the roster load, refresh, both autosaves, a restart, invulnerability
    constexpr size_t SoundTasks = 2, WarpTasks = 2, InfoTasks = 2, TimedBonusTasks = 1;
    controllerNode->ReserveTasks(ControllerTasks + SoundTasks + WarpTasks + InfoTasks + TimedBonusTasks + powerUps.size());
    explosions = root->CreateChild("Explosions")->AddComponent<ExplosionController>();
    explosions->Subscribe();
    controller->uiInfoController = info;
    // The tutorial's layer goes over the HUD and its windows, under the prompt, the exit question and
    // the loading curtain.
    _tutorial = std::make_unique<TutorialObjects>(ui->Root(), &ui->Prompt().Root());
    tutorial = _tutorial.get();
    tutorial->playerTabPanel = &ui->Tabs().Page(static_cast<int>(UITabs::Tabs::PlayerTab));
    tutorial->bossButton = ui->Root().FindByName("BossFight");
    tutorial->rewardPanel = &ui->AdBonus().Root();
    controller->tutorialObjects = tutorial;
    // The restart slot of the power-ups opens the restart window.
    if (Restart::Instance)
        _wiring.push_back(Restart::Instance->RestartRequested.Subscribe([this] { ui->RestartWindow().Show(); }));

    _wiring.push_back(loop.earlyUpdate.Subscribe(controller, &GameController::Update));
    _wiring.push_back(loop.update.Subscribe(player, &Player::Update));
    _cameraNode = cam;
    _formation = allies;
    _wiring.push_back(loop.lateUpdate.Subscribe(this, &GameScene::FollowZoom));
    _built = true;

    BuildServices();

    // Start: the ships, then the controller (which loads the roster and then the game).
    player->Start();
    for (Ally* ally : controller->allies) ally->Start();
    autoShooter->Start();
    shop->Start();
    controller->Start();
}

void GameScene::BuildServices() {
    if (GameController::saveFolder.empty()) return;
    const std::string data = GameController::saveFolder;
    _desktopServices = std::make_unique<DesktopServices>(DesktopServices::Options{data, cloudfolder::Resolve(data), {}});
    desktopServices = _desktopServices.get();
    DesktopServices::Instance = desktopServices;
    GameController* gc = controller;
    GameServices::Hooks hooks;
    hooks.save = [gc] { return gc->Save(); };
    hooks.startLoading = [gc] { gc->StartLoading(); };
    hooks.loadStart = [gc](const std::vector<uint8_t>& bytes) { gc->LoadFromCloud(bytes); };
    hooks.finishLoading = [gc] { gc->FinishLoading(); };
    hooks.level = [gc] { return gc->level; };
    hooks.firstPlayDate = [gc] { return gc->stats.firstPlayDate; };
    hooks.screenshot = [this](const std::string& caption) { return CoverPicture(caption); };
    hooks.playImageColor = [this](const Color& color) { signInColor = color; };
    _services = std::make_unique<GameServices>(*desktopServices, std::move(hooks));
    services = _services.get();

    // The game's own screens stand in for the platform's: the slot list, the leaderboard, the
    // achievements, and the sign-in window asking for a name when a sign-in finds no profile.
    if (ui) {
        ui->ServicesWindows().Attach(*services, *desktopServices, ui->AchievementsWindow());
        UISignIn* signIn = &ui->ServicesWindows().SignIn();
        DesktopServices* desktop = desktopServices;
        desktop->askName = [signIn, desktop](std::function<void(const std::string&)> answer) {
            signIn->accept = [desktop, answer = std::move(answer)](const std::string& name) {
                answer(name);
                return desktop->IsAuthenticated();
            };
            signIn->Open({});
        };
    }

    // The settings' CloudFolder key (window and console) moves the running services with it.
    UISettingsKeys::applyCloudFolder = [](const std::string& folder) {
        std::string error;
        if (!cloudfolder::ApplyCloudFolder(folder, error)) engine::Log::Warning("Game services: " + error);
    };

    // The reports; the gateway drops them while signed out.
    GameServices* gs = services;
    const std::string topLevel(ServiceIds::leaderboard_top_level);
    const std::string reach100(ServiceIds::leaderboard_reach_to_level_100);
    _wiring.push_back(gc->ChangeLevelAction.Subscribe([gs, gc, topLevel] { gs->ReportScore(topLevel, gc->level); }));
    _wiring.push_back(gc->RestartLevelReportAction.Subscribe([gs, topLevel](int level) { gs->ReportScore(topLevel, level); }));
    _wiring.push_back(gc->ReachLevel100Action.Subscribe([gs, reach100](int64_t ms) { gs->ReportScore(reach100, ms); }));
    _wiring.push_back(gc->achievementsController.GrantAchievementAction.Subscribe(
        [gs](const std::string& id, double progress) { gs->GrantAchievement(id, progress); }));
    _wiring.push_back(gc->CloudAutosaveAction.Subscribe([gs] { gs->Autosave(); }));
}

std::vector<uint8_t> GameScene::CoverPicture(const std::string& caption) {
    if (!renderCover) return {};
    // The cover shows the zone's caption on the 3D view: the warp's label, put in sight for the one
    // picture and given back as it was.
    if (!warp || !warp->zoneCanvas || !warp->zoneText) return renderCover();
    engine::Node* canvas = warp->zoneCanvas;
    engine::Label3D* label = warp->zoneText;
    const bool wasActive = canvas->ActiveSelf();
    const glm::vec3 wasAt = canvas->LocalPosition();
    const std::string wasText = label->text;
    const float wasAlpha = label->color.a;
    canvas->SetLocalPosition(CoverCaptionAt);
    canvas->SetActive(true);
    label->text = caption;
    label->color.a = 1;
    std::vector<uint8_t> png = renderCover();
    label->color.a = wasAlpha;
    label->text = wasText;
    canvas->SetActive(wasActive);
    canvas->SetLocalPosition(wasAt);
    return png;
}

void GameScene::FollowZoom() {
    // With a tab open the camera moves in over the player's ship and the formation closes up; with the
    // tabs closed it pulls back to show the whole fleet. While the page covers the lower screen the view
    // also tilts down and the enemy shrinks, so it stays in sight above the page inside its smaller ring.
    if (!ui || !_cameraNode) return;
    const float out = ui->Tabs().Zoom();
    ZoomPose& pose = _zoomPose;
    if (std::memcmp(&out, &pose.zoom, sizeof(float)) != 0) {
        // Worked out again only when the zoom moves (the nodes' setters skip values they already hold).
        pose.zoom = out;
        pose.tab = 1 - out;
        pose.cameraOffset = glm::mix(TabCameraOffset, FleetCameraOffset, out);
        pose.formationScale = glm::vec3(0.8f + 0.2f * out);
        pose.tilt = glm::angleAxis(glm::radians(glm::mix(TabViewTiltDegrees, FleetViewTiltDegrees, out)), glm::vec3(1, 0, 0));
        pose.enemyScale = glm::vec3(glm::mix(1.0f, UIController::TabEnemyScale, pose.tab));
        pose.textHeight = glm::mix(TabTextHeight, FleetTextHeight, out);
    }
    // The camera control turns the camera to the heading; its place behind the fleet turns with it.
    _cameraNode->SetLocalPosition(_cameraNode->LocalRotation() * pose.cameraOffset);
    if (_formation) _formation->SetLocalScale(pose.formationScale);
    if (viewpoint) viewpoint->SetLocalRotation(pose.tilt);
    for (Container& place : controller->enemyContainers)
        if (place.container) place.container->SetLocalScale(pose.enemyScale);
    ui->FitEnemyCanvas(pose.tab);
    if (_textAnchor) {
        glm::vec3 at = _textAnchor->LocalPosition();
        at.y = pose.textHeight;
        _textAnchor->SetLocalPosition(at);
    }
}

void GameScene::Teardown() {
    _wiring.clear();
    // The gateway before its platform, both before the scene they read; the windows let go of them first.
    if (_ui && _services) _ui->ServicesWindows().Detach();
    _services.reset();
    services = nullptr;
    if (DesktopServices::Instance == _desktopServices.get()) DesktopServices::Instance = nullptr;
    _desktopServices.reset();
    desktopServices = nullptr;
    if (!_built) {
        _languages.reset();
        return;
    }
    _cameraNode = nullptr;
    _formation = nullptr;
    _textAnchor = nullptr;
    viewpoint = nullptr;
    controller->uiController = nullptr;
    controller->tutorialObjects = nullptr;
    _tutorial.reset();
    tutorial = nullptr;
    engine::TaskScheduler::Instance().StopAll();
    engine::Scene::Current().Clear();
    _powerUpUi.reset();
    powerUpUi = nullptr;
    _ui.reset();
    _languages.reset();
    TemplateList::ClearDictionaries();
    root = nullptr;
    controller = nullptr;
    player = nullptr;
    playerShot = nullptr;
    ui = nullptr;
    info = nullptr;
    warp = nullptr;
    camera = nullptr;
    explosions = nullptr;
    autoShooter = nullptr;
    shop = nullptr;
    powerUps.clear();
    skyMaterial = nullptr;
    stars = nullptr;
    _built = false;
}

}  // namespace game
