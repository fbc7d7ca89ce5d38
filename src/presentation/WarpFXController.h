#pragma once
// Stages the warp between levels: when a boss falls the star field streaks, the sky turns once around
// the viewer while it cross-fades to the next level's skybox and narrows into a tunnel, the player's ship
// stretches, and the zone label flies in from far ahead. The sky material has two cube slots so the old
// and the new sky can be mixed; skyboxIndex says which slot holds the current one.
//
// The restart sequence plays at a prestige restart: the formation spreads and the player's ship shoots
// forward into a fade to black while the sky turns to the first level's; after the run is reset the
// view fades back in.
//
// Ships of other players who stopped at the level being left fly past during the warp with their names
// (at most four, friends first as the leaderboard snapshot orders them). Each warp uses up the
// snapshot's entry of that level; when none is left, more is asked for.
//
// canRestart is shared with the camera control and the restart: it is false while a warp or a camera move
// is running, so a restart waits for the fleet to settle.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Connection.h"
#include "engine/Task.h"

namespace engine {
class Label3D;
class Material;
class Widget;
}  // namespace engine

namespace game {

class BaseMessage;
struct LeaderboardData;
class OtherPlayer;

class WarpFXController : public engine::Component {
public:
    // Slot index to the sky material's cube parameter.
    static constexpr std::array<std::string_view, 2> cubeNames{"_Cube", "_Cube2"};
    static constexpr std::string_view BlendName = "_Blend";
    static constexpr std::string_view FovName = "_FOV";
    static bool canRestart;

    WarpFXController();

    // Scene references, set by the scene builder before Create.
    engine::Node* skyboxCam = nullptr;            // the camera that draws the sky
    engine::Node* player = nullptr;               // the player ship, stretched during the warp
    // How far behind the ship's origin its tail lies. The stretch keeps the tail where it is and
    // reaches forward into the tunnel, instead of swelling back towards the camera and the HUD.
    float stretchTail = 0;
    engine::ParticleSystem* starsParticles = nullptr;
    engine::Material* skyboxMat = nullptr;
    std::vector<std::string> skyboxes;            // cube map names, one per zone; level n uses n mod count
    engine::Node* zoneCanvas = nullptr;           // carries the zone label and flies towards the camera
    engine::Label3D* zoneText = nullptr;
    float warpDuration = 2;
    std::string warpSound = "warp";
    float zoneCanvasInitialPos = 4000;
    float zoneCanvasFinalPos = -100;
    // The restart: the allies' ships (their formation spreads), the particles that stream past, the
    // black veil over the 3D view (a full-screen widget under the HUD) and the sound.
    std::vector<engine::Node*> allies;
    engine::ParticleSystem* restartParticles = nullptr;
    engine::Widget* cameraFade = nullptr;
    float restartDuration = 3;
    std::string restartSound = "restart";
    // The passing ships hang here (the camera rig); null: the player ship's parent.
    engine::Node* otherPlayersParent = nullptr;

    int SkyboxIndex() const { return _skyboxIndex; }

    // The creation step, once the references are set: restarts allowed, slot 0 current, the particle
    // buffer sized to the star field, the sky at its normal width.
    void Create();

    // A saved game was applied: show the sky of that level in the current slot.
    void LoadSkyboxs(int level);
    // Puts skyboxes[targetSkybox] into the other slot and makes that slot current; the blend towards it
    // is left to the sequence that follows.
    void ChangeSkybox(int targetSkybox);
    // A boss fell: warps to the sky of targetSkybox (the next level's number) and calls onComplete at
    // the end, where the level changes.
    void Warp(std::function<void()> onComplete, int targetSkybox);
    bool IsWarping() const { return _warp.IsRunning(); }
    // The restart's way to black, run inside the restart: damage off, then once no warp or camera move
    // runs, the ships' stop (the pre-boss-stage callbacks) and preAnimation; then the fleet spreads
    // and the ship leaves over restartDuration seconds while the veil closes and the sky turns to
    // skyboxes[targetSkybox]. The veil stays shut at the end.
    engine::Task Restart(int targetSkybox, std::function<void()> preAnimation);
    bool IsRestarting() const { return _restarting; }
    // Opens the veil over `time` seconds, then hides it.
    engine::Task FadeInFromRestart(float time);
    // The veil's opacity (0 while hidden).
    float CameraFadeAlpha() const;

    // Shows or hides the label's node per activeOnStart, moves its alpha from `from` towards `to` over
    // `time` seconds of game time, then shows or hides it per activeOnFinish.
    engine::Task Fade(engine::Label3D* text, float from, float to, float time, bool activeOnStart, bool activeOnFinish);

    // The bus's UsersData: keeps (a copy of) the message's snapshot for the warps to come. false.
    bool OnUsersData(BaseMessage* message);
    const LeaderboardData* Leaderboard() const { return _leaderboardData.get(); }
    // The names shown by the ships passing in the current warp, in their places' order; empty between
    // warps.
    std::vector<std::string> PassingShipNames() const;
    // The ships passing now (the pool's first entries while a warp runs).
    const std::vector<OtherPlayer*>& PassingShips() const { return _passing; }

    // The curves of the warp, b being the sequence's progress from 0 to 1.
    static float TunnelCurve(float b);
    static float SkyTurn(float b);

private:
    engine::Task WarpSequence(std::function<void()> onComplete);
    // One frame of the sky: cross-fade towards the current slot, tunnel narrowing and the turn.
    void ApplySky(float b, float c);
    void ResetSky();
    void SetParticleSpeed(engine::ParticleSystem* system, float c);
    void FadeZoneText(float from, float to, float time, bool activeOnStart, bool activeOnFinish);

    // The level being left: the game controller's, else the one before the target.
    static int LevelBeingLeft(int targetLevel);
    // Takes the snapshot's entry of the level (asking for more once the snapshot runs dry) and puts its
    // first drawable names on ships from the pool.
    void LaunchOtherPlayers(int level);
    void LandOtherPlayers();
    OtherPlayer* PooledShip(size_t index);

    void Stretch(float scale);
    void SetCameraFade(float alpha, bool shown);
    bool _restarting = false;

    int _skyboxIndex = 0;
    glm::vec3 _playerRest{0.0f};
    engine::TaskHandle _warp;
    engine::TaskHandle _zoneFade;
    int _leavingLevel = 0;
    std::shared_ptr<LeaderboardData> _leaderboardData;
    engine::Connection _usersData;
    std::vector<OtherPlayer*> _pool;     // made on first use, kept inactive between warps
    std::vector<OtherPlayer*> _passing;  // this warp's, in place order
    bool _templateMissing = false;
};

}  // namespace game
