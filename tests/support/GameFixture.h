#pragma once
// The whole game in-process on the virtual clock, with the network clock pointed at a closed port, for
// tests that drive the running game frame by frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/FixedStepLoop.h"
#include "scene/GameScene.h"

namespace game {
class GameController;
class Player;
}  // namespace game

namespace testing_support {

class GameFixture : public ::testing::Test {
protected:
    // Builds the scene with the seed and runs until the first game plays; fails the test otherwise.
    void StartGame(int seed);
    void TearDown() override;
    void Frames(long n) { loop.Run(n); }
    void Seconds(double s);
    // Points the game's saves at a fresh folder of the test's own and returns it; TearDown ends the
    // game first, then points the saves back and removes the folder.
    std::filesystem::path UseOwnSaveFolder(const std::string& prefix);

    // A new game starts the first-run tutorial and, offline, shows the offline notice; StartGame skips
    // the one and dismisses the other unless a test plays them.
    bool playTutorial = false;
    game::GameScene scene;
    game::FixedStepLoop loop;
    game::GameController* gc = nullptr;
    game::Player* player = nullptr;

private:
    std::filesystem::path _ownSaveFolder;
};

}  // namespace testing_support
