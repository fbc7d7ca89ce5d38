// Compiled as game code, which never touches the platform: this include must be refused.
#include <SDL2/SDL.h>
