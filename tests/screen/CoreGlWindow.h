#pragma once
// A window with a current GL 3.3 core context on the test's X server, for the tests that draw with the
// front end's renderers in their own process.
#include <SDL.h>

#include <string>

namespace screen_tests {

// Starts SDL's video and opens the window and its context (depthBits 0: no depth buffer asked for).
// False with SDL's reason when any step fails; what was made is left in window and context.
inline bool OpenCoreGlWindow(const char* title, int width, int height, int depthBits, SDL_Window*& window, SDL_GLContext& context,
                             std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    if (depthBits > 0) SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (!window) {
        error = SDL_GetError();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace screen_tests
