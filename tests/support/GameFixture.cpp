/*
 * Builds the game on a virtual clock that starts at a fixed moment, so runs do not depend on the
 * real time, and advances it by frames. StartGame sets resources, clock and server before the
 * scene is built, then leaves gc and player pointing into that scene, so both are valid only until
 * Teardown.
 */
#include "support/GameFixture.h"

#include <cmath>

#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "engine/Resources.h"
#include "engine/TimeSource.h"
#include "support/ConsoleProcess.h"
#include "ui/TutorialObjects.h"
#include "ui/UIController.h"
#include "ui/UIPrompt.h"

#ifndef STARWAKE_RESOURCES_DIR
#error "STARWAKE_RESOURCES_DIR must name the resources folder"
#endif

namespace testing_support {

void GameFixture::StartGame(int seed) {
    engine::Resources::ClearRoots();
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    engine::Resources::AddRoot(STARWAKE_GENERATED_DIR);
    engine::TimeSource::UseVirtual(engine::DateTime::FromParts(2026, 3, 1, 12, 0, 0, 0, engine::DateTimeKind::Local));
    game::CustomDateTime::ResetForTests();
    game::CustomDateTime::SetServer("127.0.0.1:9");
    scene.Build(seed);
    Frames(2);
    ASSERT_TRUE(scene.controller->playing) << "the game did not finish loading";
    gc = scene.controller;
    player = scene.player;
    if (!playTutorial && scene.tutorial) scene.tutorial->Skip();
    if (!playTutorial && scene.ui && scene.ui->Prompt().IsShown()) scene.ui->Prompt().Yes();
}

void GameFixture::TearDown() {
    scene.Teardown();
    if (!_ownSaveFolder.empty()) {
        game::GameController::saveFolder.clear();
        std::filesystem::remove_all(_ownSaveFolder);
        _ownSaveFolder.clear();
    }
}

std::filesystem::path GameFixture::UseOwnSaveFolder(const std::string& prefix) {
    _ownSaveFolder = MakeTempDir(prefix);
    game::GameController::saveFolder = _ownSaveFolder.string();
    return _ownSaveFolder;
}

// 45 frames make a second, and a part of a frame counts as a whole one: 1.1 seconds are 49.5, so
// 50 frames. The small subtraction keeps rounding noise from adding a frame.
void GameFixture::Seconds(double s) { Frames(static_cast<long>(std::ceil(s * 45 - 1e-9))); }

}  // namespace testing_support
