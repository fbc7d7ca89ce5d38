/*
 * Runs the warp and the restart as frame-by-frame tasks that turn elapsed time into a progress b
 * and drive sky, ships, particles, label and veil from it. Both first flip the current cube slot
 * with ChangeSkybox, then blend towards it through ApplySky and settle with ResetSky. A warp also
 * takes one level's names from the stored leaderboard copy and shows them on pooled ships. Warp
 * lowers canRestart, which Restart polls before it moves anything. Scene references are checked
 * for null before use, so a partly built scene plays what it has.
 */
#include "presentation/WarpFXController.h"

#include <algorithm>
#include <cmath>

#include "engine/FrameLoop.h"
#include "engine/Label3D.h"
#include "engine/Material.h"
#include "engine/Widget.h"
#include "common/MessageSystem.h"
#include "common/TemplateList.h"
#include "core/GameController.h"
#include "engine/Log.h"
#include "engine/NodeTemplate.h"
#include "presentation/OtherPlayer.h"
#include "presentation/SoundController.h"
#include "services/GameServices.h"
#include "services/PlayerName.h"

namespace game {

bool WarpFXController::canRestart = true;

namespace {

// Level numbers only grow, but a negative index must still land on a real skybox.
size_t WrapIndex(int value, size_t count) {
    // The count becomes an int first, since mixing in size_t would turn a negative value into a
    // huge one. With 5 skyboxes, -1 gives (-1 + 5) % 5 = 4. The count must not be 0; callers test
    // for an empty list.
    const int n = static_cast<int>(count);
    return static_cast<size_t>(((value % n) + n) % n);
}

}  // namespace

// The flag is static and outlives a controller, so a warp cut off with its scene must not leave it
// false for the next one.
WarpFXController::WarpFXController() { canRestart = true; }

void WarpFXController::Create() {
    canRestart = true;
    _skyboxIndex = 0;
    // The blend and the narrowing, and both cube slots: the second is first set at the first warp.
    if (skyboxMat) skyboxMat->ReserveParameters(2, cubeNames.size());
    if (skyboxMat) skyboxMat->SetFloat(FovName, 1);
    _pool.reserve(OtherPlayer::positions.size());
    _passing.reserve(OtherPlayer::positions.size());
    // Created again (a new scene over the same controller), it keeps the subscription it has: a second
    // equal one would be refused and would take the first one's place empty.
    if (!_usersData.Connected())
        _usersData = MessageSystem::AttachListener(MessageType::UsersData, {this, &WarpFXController::OnUsersData});
}

bool WarpFXController::OnUsersData(BaseMessage* message) {
    const auto* data = dynamic_cast<const LeaderboardDataMessage*>(message);
    // A copy: the warps use entries up, the services keep their snapshot whole.
    if (data && data->leaderboardData) _leaderboardData = std::make_shared<LeaderboardData>(*data->leaderboardData);
    // False on every path; a message of another type or without data leaves the earlier snapshot
    // in place.
    return false;
}

std::vector<std::string> WarpFXController::PassingShipNames() const {
    std::vector<std::string> names;
    // A ship without a label still adds an empty string, so an index here matches the one in
    // _passing.
    for (const OtherPlayer* ship : _passing) names.push_back(ship->nameText ? ship->nameText->text : std::string());
    return names;
}

int WarpFXController::LevelBeingLeft(int targetLevel) {
    const GameController* gc = GameController::Instance;
    return gc ? gc->level : targetLevel - 1;
}

// Returns the ship at this index, building one if the pool is too short. It adds at most one ship
// per call, so the index may not exceed the pool's size; LaunchOtherPlayers ensures that by asking
// for _passing.size().
OtherPlayer* WarpFXController::PooledShip(size_t index) {
    if (index < _pool.size()) return _pool[index];
    if (_templateMissing) return nullptr;
    engine::Node* parent = otherPlayersParent ? otherPlayersParent : player ? player->Parent() : node;
    std::shared_ptr<engine::NodeTemplate> made;
    try {
        made = TemplateList::Load<engine::NodeTemplate>(OtherPlayer::TemplatePath);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("The passing ships are not shown: ") + e.what());
    }
    if (!made) {
        // Remembered so that a failed load, whether it threw or returned null, is logged once and
        // not tried again at every warp.
        _templateMissing = true;
        engine::Log::Warning(std::string("The passing ships are not shown: no template ") + std::string(OtherPlayer::TemplatePath));
        return nullptr;
    }
    engine::Node* shipNode = made->Instantiate(parent);
    shipNode->SetActive(false);
    auto* ship = shipNode->AddComponent<OtherPlayer>();
    ship->Build();
    _pool.push_back(ship);
    return ship;
}

void WarpFXController::LaunchOtherPlayers(int level) {
    _passing.clear();
    if (!_leaderboardData) return;
    auto& levels = _leaderboardData->usersData;
    auto entry = levels.find(level);
    if (entry == levels.end()) return;
    // Moved into a local before the erase, which would destroy the list. The loop below then no
    // longer depends on _leaderboardData, which OnUsersData may replace once more data is
    // requested.
    const std::vector<UserData> users = std::move(entry->second);
    levels.erase(entry);
    if (levels.empty()) MessageSystem::SendMessage(MessageType::RequestLeaderboard, nullptr, false);
    for (const UserData& user : users) {
        if (_passing.size() == OtherPlayer::positions.size()) break;
        // Names come from other profiles' files: one that would not draw as written is left out.
        if (const std::string problem = playername::NameProblem(user.name); !problem.empty()) {
            engine::Log::Warning("A passing ship is left out: its name " + problem);
            continue;
        }
        // The place is the count of ships launched so far, not the position in the list, so a
        // skipped name leaves no gap: of A, a rejected name and B, B gets place 1.
        OtherPlayer* ship = PooledShip(_passing.size());
        if (!ship) break;
        ship->node->SetActive(true);
        ship->Init(user.name, static_cast<int>(_passing.size()));
        _passing.push_back(ship);
    }
}

void WarpFXController::LandOtherPlayers() {
    for (OtherPlayer* ship : _passing) ship->node->SetActive(false);
    _passing.clear();
}

float WarpFXController::TunnelCurve(float b) { return std::min(2 * (1 - std::abs(2 * b - 1)), 1.0f); }

// Smootherstep from 0 to 1 with no speed at either end, so the turn starts and stops without a
// jerk; b = 0.25 gives about 0.10, b = 0.5 gives 0.5.
float WarpFXController::SkyTurn(float b) { return b * b * b * (10 + b * (6 * b - 15)); }

void WarpFXController::LoadSkyboxs(int level) {
    if (!skyboxMat) return;
    if (!skyboxes.empty())
        skyboxMat->SetTexture(cubeNames[static_cast<size_t>(_skyboxIndex)], skyboxes[WrapIndex(level, skyboxes.size())]);
    // Blend 0 shows the first cube and 1 the second, so the slot index itself is the value that
    // shows the current slot alone.
    skyboxMat->SetFloat(BlendName, static_cast<float>(_skyboxIndex));
}

void WarpFXController::ChangeSkybox(int targetSkybox) {
    // The slot flips even without skyboxes. The blend is untouched here, so the old sky stays in
    // view until ApplySky moves it.
    _skyboxIndex = _skyboxIndex == 0 ? 1 : 0;
    if (skyboxMat && !skyboxes.empty())
        skyboxMat->SetTexture(cubeNames[static_cast<size_t>(_skyboxIndex)], skyboxes[WrapIndex(targetSkybox, skyboxes.size())]);
}

void WarpFXController::Warp(std::function<void()> onComplete, int targetSkybox) {
    canRestart = false;
    ChangeSkybox(skyboxes.empty() ? 0 : static_cast<int>(WrapIndex(targetSkybox, skyboxes.size())));
    // Noted before the sequence starts, because onComplete is where the level changes and the
    // passing ships belong to the old one.
    _leavingLevel = LevelBeingLeft(targetSkybox);
    _warp = node->StartTask(WarpSequence(std::move(onComplete)));
}

void WarpFXController::ApplySky(float b, float c) {
    if (skyboxMat) {
        // b is the weight of the current slot: for slot 1 the blend runs 0 to 1, for slot 0 it
        // runs 1 to 0. Either way it starts on the old sky.
        skyboxMat->SetFloat(BlendName, _skyboxIndex == 1 ? b : 1 - b);
        // The floor keeps the width above zero while c holds at 1 in the middle of the sequence.
        skyboxMat->SetFloat(FovName, std::max(1 - c, 0.02f));
    }
    if (skyboxCam) skyboxCam->SetLocalEulerAngles({-360.0f * SkyTurn(b), 0, 0});
}

void WarpFXController::ResetSky() {
    // A full turn ends where it began, so going back to the identity rotation causes no visible
    // jump.
    if (skyboxCam) skyboxCam->SetLocalRotation(glm::quat(1, 0, 0, 0));
    if (skyboxMat) {
        skyboxMat->SetFloat(BlendName, static_cast<float>(_skyboxIndex));
        skyboxMat->SetFloat(FovName, 1);
    }
}

void WarpFXController::SetParticleSpeed(engine::ParticleSystem* system, float c) {
    if (!system) return;
    // Every star at once, and without moving them first: nothing but the picture reads where they are.
    system->SetVelocity(glm::vec3(0, 0, 100 + 500 * c));
}

void WarpFXController::FadeZoneText(float from, float to, float time, bool activeOnStart, bool activeOnFinish) {
    if (!zoneText) return;
    // A new fade takes over the label; two running at once would fight over its alpha.
    _zoneFade.Stop();
    _zoneFade = node->StartTask(Fade(zoneText, from, to, time, activeOnStart, activeOnFinish));
}

// The division by time is reached only when time is above 0; with 0 the loop is skipped, the alpha
// stays as it is and only the node's two active states are applied.
engine::Task WarpFXController::Fade(engine::Label3D* text, float from, float to, float time, bool activeOnStart,
                                    bool activeOnFinish) {
    if (!text) co_return;
    if (text->node) text->node->SetActive(activeOnStart);
    float elapsed = 0;
    while (elapsed < time) {
        text->color.a = from + elapsed * (to - from) / time;
        co_await engine::EndOfFrame{};
        elapsed += engine::FrameLoop::Instance().DeltaTime();
    }
    if (text->node) text->node->SetActive(activeOnFinish);
}

void WarpFXController::Stretch(float scale) {
    if (!player) return;
    player->SetLocalScale({1, 1, scale});
    const glm::vec3 forward = player->LocalRotation() * glm::vec3(0, 0, 1);
    // Scaling about the origin pushes the tail back, and this shift cancels it: with stretchTail 2
    // and scale 3 the tail goes from -2 to -6, then +4 returns it to -2. Working from _playerRest
    // keeps frames from adding up, and scale 1 restores the rest position exactly.
    player->SetLocalPosition(_playerRest + forward * ((scale - 1) * stretchTail));
}

engine::Task WarpFXController::WarpSequence(std::function<void()> onComplete) {
    LaunchOtherPlayers(_leavingLevel);
    // Must come before the first Stretch, which places the ship relative to this position.
    if (player) _playerRest = player->LocalPosition();
    if (starsParticles) starsParticles->Play();
    if (SoundController* sound = SoundController::Instance) sound->PlaySound(warpSound, 1);
    if (zoneCanvas) {
        zoneCanvas->SetLocalPosition({0, 0, zoneCanvasInitialPos});
        zoneCanvas->SetActive(true);
    }
    FadeZoneText(0, 0.8f, 0.5f, true, true);

    float elapsed = 0;
    while (elapsed < warpDuration) {
        const float b = elapsed / warpDuration;
        const float c = TunnelCurve(b);
        ApplySky(b, c);
        if (zoneCanvas) {
            glm::vec3 at = zoneCanvas->LocalPosition();
            // The cube holds the label far off and rushes it in at the end: with the default
            // positions, b = 0.5 gives 4000 - 4100 * 0.125 = 3487.5.
            at.z = zoneCanvasInitialPos + (zoneCanvasFinalPos - zoneCanvasInitialPos) * b * b * b;
            zoneCanvas->SetLocalPosition(at);
        }
        for (OtherPlayer* ship : _passing) ship->SetCoords(150 - 150 * b);
        // Full length 2 is reached once c is 1/3, at b = 1/12, and is given up again over the last
        // twelfth.
        Stretch(1 + std::min(1.0f, 3 * c));
        SetParticleSpeed(starsParticles, c);
        co_await engine::EndOfFrame{};
        elapsed += engine::FrameLoop::Instance().DeltaTime();
    }

    // The loop ends before b is drawn at 1, so the final state is set here explicitly.
    ResetSky();
    Stretch(1);
    LandOtherPlayers();
    FadeZoneText(0.8f, 0, 1, true, false);
    // Called last, so the callback finds the ship at rest, the sky settled and no ships passing.
    if (onComplete) onComplete();
}

void WarpFXController::SetCameraFade(float alpha, bool shown) {
    if (!cameraFade) return;
    cameraFade->alpha = std::clamp(alpha, 0.0f, 1.0f);
    cameraFade->visible = shown;
}

float WarpFXController::CameraFadeAlpha() const {
    return cameraFade && cameraFade->visible ? cameraFade->alpha : 0.0f;
}

engine::Task WarpFXController::Restart(int targetSkybox, std::function<void()> preAnimation) {
    _restarting = true;
    SetCameraFade(0, true);
    ChangeSkybox(skyboxes.empty() ? 0 : static_cast<int>(WrapIndex(targetSkybox, skyboxes.size())));
    GameController* gc = GameController::Instance;
    if (gc) gc->damageEnabled = false;
    // A warp or a camera move finishes first: the fleet leaves from where it settles.
    while (!canRestart) co_await engine::EndOfFrame{};
    if (gc) gc->PreBossStageAction.Invoke();
    if (preAnimation) preAnimation();
    if (restartParticles) restartParticles->Play();
    if (SoundController* sound = SoundController::Instance) sound->PlaySound(restartSound, 1);

    // Start positions are read only after the wait and both callbacks, since those may still move
    // the fleet.
    const glm::vec3 playerStart = player ? player->WorldPosition() : glm::vec3(0);
    std::vector<glm::vec3> allyStart;
    allyStart.reserve(allies.size());
    // A null ally gets a filler entry to keep the indices of both lists equal; allies must not
    // grow while the sequence runs.
    for (engine::Node* ally : allies) allyStart.push_back(ally ? ally->LocalPosition() : glm::vec3(0));

    float elapsed = 0;
    while (elapsed < restartDuration) {
        const float b = elapsed / restartDuration;
        const float c = TunnelCurve(b);
        ApplySky(b, c);
        if (player) {
            player->SetLocalScale({1, 1, 1 + 10 * b * b});
            const glm::vec3 forward = player->WorldRotation() * glm::vec3(0, 0, 1);
            // Each step adds to the current position, so the steps accumulate: 15.6 units in the
            // frame at b = 0.5, nearly 1000 near the end. playerStart undoes the sum afterwards.
            player->SetWorldPosition(player->WorldPosition() + forward * (1000.0f * std::pow(b, 6.0f)));
        }
        for (size_t i = 0; i < allies.size(); ++i)
            if (allies[i]) allies[i]->SetLocalPosition(allyStart[i] * (1 + 4 * b));
        // Passes 1 at b = 0.71, where SetCameraFade clamps it, so the view is already black for
        // the rest of the sequence.
        SetCameraFade(2 * b * b, true);
        SetParticleSpeed(restartParticles, c);
        co_await engine::EndOfFrame{};
        elapsed += engine::FrameLoop::Instance().DeltaTime();
    }

    ResetSky();
    if (player) {
        player->SetLocalScale({1, 1, 1});
        player->SetWorldPosition(playerStart);
    }
    for (size_t i = 0; i < allies.size(); ++i)
        if (allies[i]) allies[i]->SetLocalPosition(allyStart[i]);
    SetCameraFade(1, true);
    _restarting = false;
}

engine::Task WarpFXController::FadeInFromRestart(float time) {
    float elapsed = 0;
    while (elapsed < time) {
        SetCameraFade(1 - elapsed / time, true);
        co_await engine::EndOfFrame{};
        elapsed += engine::FrameLoop::Instance().DeltaTime();
    }
    // Hides the widget as well as clearing it; a time of 0 comes straight here.
    SetCameraFade(0, false);
}

}  // namespace game
