// Compiled as engine code: the engine knows nothing of the game, so this include must not resolve.
#include "core/GameController.h"
