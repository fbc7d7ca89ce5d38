#include "presentation/SoundController.h"

#include "presentation/IAudioSink.h"

namespace game {

SoundController* SoundController::Instance = nullptr;

SoundController::SoundController() { Instance = this; }

SoundController::~SoundController() { OnDestroy(); }

void SoundController::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void SoundController::PlaySound(std::string_view clip, float volumeScale) {
    if (!soundActive || clip.empty()) return;
    // Only the first play of a clip adds an entry; later plays find it without allocating.
    auto it = _plays.find(clip);
    if (it == _plays.end()) it = _plays.emplace(std::string(clip), 0).first;
    ++it->second;
    ++_totalPlays;
    if (_sink) _sink->PlayEffect(clip, volumeScale);
}

uint64_t SoundController::PlayCount(std::string_view clip) const {
    auto it = _plays.find(clip);
    return it != _plays.end() ? it->second : 0;
}

void SoundController::ResetPlayCounts() {
    _plays.clear();
    _totalPlays = 0;
}

}  // namespace game
