// Compiled as synthesizer code, which knows nothing of the game: this include must not resolve.
#include "presentation/SoundController.h"
