#pragma once
// One flying timed bonus: it crosses the view along one of three paths in the camera pivot's space and
// removes itself at the path's end, on a restart, or once tapped. A tap draws the reward (gold half of
// the time, otherwise a free run of one of seven power-ups; every fourth bonus tapped is a diamond) and
// offers it on the reward panel, normal or five times over.
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bonuses/TimedBonusType.h"
#include "engine/Connection.h"
#include "engine/Node.h"
#include "engine/Task.h"

namespace game {

class BaseMessage;
class PowerUp;

class TimedBonus : public engine::Component {
public:
    static constexpr int PathCount = 3;
    // Seconds a flight lasts, on game time.
    static constexpr float FlightSeconds = 11;
    // How near a tap must land to the bonus's centre on the 1080 x 1920 canvas: a finger's width more
    // than the picture, so a moving target can be caught.
    static constexpr float HitRadius = 120;

    // Whether taps on bonuses count (the tutorial turns it off for a while).
    static bool canHit;
    // Bonuses tapped since the game process started; every fourth is a diamond.
    static int32_t bonusGenerated;

    // Makes room in the list of flying bonuses, so that the first flight (of a bonus built ahead) allocates nothing.
    TimedBonus();

    // How many kinds at the end of TimedBonusType the draw leaves out (Diamond, dpsExtra).
    int32_t excludedBonusesAmount = 2;
    int path = 0;
    std::string pathName;  // "Movement 1" to "Movement 3"
    float flightTime = 0;  // seconds flown

    // Picks the path (the first during tutorial part 6), starts the flight and listens for a restart.
    void Awake();
    // A tap landed: the reward is drawn and offered, and the bonus goes.
    void GrantBonus();
    // Stops listening and removes the object; later calls do nothing.
    void Destroy();
    bool Restart(BaseMessage* message);
    void OnDestroy() override;
    bool Gone() const { return _gone; }

    // Bonuses in flight, oldest first.
    static const std::vector<TimedBonus*>& Live();
    // A tap at a canvas point: the first bonus in flight whose projected centre lies within HitRadius
    // is granted. project gives a world point's canvas place (none behind the camera). False when no
    // bonus was hit or taps do not count.
    static bool TapAt(glm::vec2 canvasPoint, const std::function<std::optional<glm::vec2>(const glm::vec3&)>& project);
    // Where a path is `t` seconds into the flight, in the camera pivot's space.
    static glm::vec3 PathPosition(int path, float t);

    // A drawn reward and what the panel says about it.
    struct Reward {
        TimedBonusType type = TimedBonusType::Gold;
        double gold = 0;               // Gold: the normal amount
        int diamonds = 0;              // Diamond: the normal count
        PowerUp* powerUp = nullptr;    // a power-up kind: the one run for free
        int extension = 0;             // its normal run, seconds
        int extensionEnhanced = 0;     // with the video
        std::string word;              // the reward line's word key
        std::string value;             // the figure in that line (rich text)
    };
    // The reward of the bonusNumber-th bonus tapped (1 for the first), drawing from the shared generator.
    static Reward DrawReward(int32_t bonusNumber, int32_t excluded = 2);
    // The reward of a known type at the current game.
    static Reward MakeReward(TimedBonusType type);
    // Pays it (five times, or the long power-up run, when enhanced) and counts the bonus.
    static void Pay(const Reward& reward, bool enhanced);
    // The gold reward at a level: what 20 ordinary enemies pay at most, with the extra-gold average.
    static double GoldAmount(int level, float goldMultiplier, float extraGoldChance, float extraGoldMultiplier);
    // The free run for a power-up of this duration: half of it, or two and a half times it with the video.
    static int Extension(int32_t duration, bool enhanced);
    // The power-up a type runs; null for Gold and Diamond or when the kind was not made.
    static PowerUp* PowerUpFor(TimedBonusType type);

private:
    engine::Task Fly();
    engine::Connection _restart;
    bool _gone = false;
};

}  // namespace game
