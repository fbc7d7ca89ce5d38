// Compiled as scene code, which links the game and the ship meshes: these includes must resolve, which
// shows that the refusals above come from the layering and not from a broken probe.
#include "core/GameController.h"
#include "engine/Event.h"
#include "shipmesh/ShipMesh.h"
#include "synth/SoundSynth.h"

int SceneIncludesItsLayers() { return 0; }
