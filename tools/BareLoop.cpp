// bare_loop: the yardstick for the window's cost. An SDL2 window with the same GL 3.3 core context the
// game asks for, cleared and swapped at a fixed rate (45 fps, the game's logic rate) with the same
// sleeping limiter, and nothing else. tools/window_cost.py runs it beside the game on one X server and
// divides the game's CPU time by this one's.
//
// --draw adds work of a known kind on top of the clear, to find what a frame's parts cost on this
// driver at the least (window_cost.py --floor): a full-screen textured triangle sampled nearest or
// linear or fetched texel by texel, a blit of a same-size texture (after the clear, or instead of it
// as the frame's first operation), an ImGui frame with a few large
// translucent panels and some text, or a kept frame with a small part redrawn and put on the window by
// a blit, a quad or a restore and copy-back (the window's damage repaint). Several may be joined with commas. --info prints what the driver
// gives the window (renderer, the back buffer's format, whether it tells a buffer's age).
#include <GL/glcorearb.h>
#include <GL/glx.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Work {
    bool quadNearest = false, quadLinear = false, texelFetch = false, blit = false, blitFirst = false, imgui = false;
    // A frame kept in a texture of the window's size, a small part of it redrawn (a 64 x 64 square
    // that moves) and the whole put on the window: by a blit, by a nearest-sampled quad, or the window
    // restored from it first and the redrawn part copied back (glCopyTexSubImage2D).
    bool keptBlit = false, keptQuad = false, keptCopy = false;
};

bool ParseWork(const std::string& list, Work& w) {
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item == "clear") continue;
        else if (item == "quad-nearest") w.quadNearest = true;
        else if (item == "quad-linear") w.quadLinear = true;
        else if (item == "texel-fetch") w.texelFetch = true;
        else if (item == "blit") w.blit = true;
        else if (item == "blit-first") w.blitFirst = true;
        else if (item == "imgui") w.imgui = true;
        else if (item == "kept-blit") w.keptBlit = true;
        else if (item == "kept-quad") w.keptQuad = true;
        else if (item == "kept-copy") w.keptCopy = true;
        else return false;
    }
    return true;
}

GLuint Compile(GLenum type, const char* source) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "bare_loop: shader: %s\n", log);
        std::exit(1);
    }
    return s;
}

GLuint Program(const char* fragment) {
    static const char* vertex =
        "#version 330 core\n"
        "out vec2 vUv;\n"
        "void main() {\n"
        "    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
        "    vUv = p * 0.5 + 0.5;\n"
        "    gl_Position = vec4(p, 0.0, 1.0);\n"
        "}\n";
    const GLuint p = glCreateProgram();
    glAttachShader(p, Compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(p, Compile(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(p);
    return p;
}

// A picture with detail in every texel (a sky-like gradient with noise), so no sampling path can
// shortcut a flat colour.
GLuint Picture(int width, int height, GLint filter, GLenum order = GL_RGBA) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    unsigned seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            const int red = order == GL_RGBA ? 0 : 2;
            p[red] = static_cast<unsigned char>(20 + x * 60 / width + (seed >> 28));
            p[1] = static_cast<unsigned char>(10 + y * 50 / height + ((seed >> 24) & 7));
            p[2 - red] = static_cast<unsigned char>(60 + (x + y) * 80 / (width + height));
            p[3] = 255;
        }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, order, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

void PrintInfo() {
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    GLint bits[6] = {};
    const GLenum names[6] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                             GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                             GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING};
    for (int i = 0; i < 6; ++i) glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, names[i], &bits[i]);
    std::printf("back buffer: R%d G%d B%d A%d, %s, %s\n", bits[0], bits[1], bits[2], bits[3],
                bits[4] == GL_UNSIGNED_NORMALIZED ? "unsigned normalised" : "other type",
                bits[5] == GL_SRGB ? "sRGB" : "linear");
    Display* display = glXGetCurrentDisplay();
    const char* glx = display ? glXQueryExtensionsString(display, DefaultScreen(display)) : nullptr;
    const bool age = glx && std::strstr(glx, "GLX_EXT_buffer_age");
    std::printf("GLX_EXT_buffer_age: %s\n", age ? "offered" : "not offered");
    if (age) {
        unsigned value = 0;
        glXQueryDrawable(display, glXGetCurrentDrawable(), GLX_BACK_BUFFER_AGE_EXT, &value);
        std::printf("back buffer age before the first swap: %u\n", value);
    }
}

void DrawPanels(int width, int height) {
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The shapes of an idle HUD: a top bar, a large page, a bottom bar, a ring, some lines of text.
    list->AddRectFilled(ImVec2(0, 0), ImVec2(w, h * 0.12f), IM_COL32(10, 16, 30, 200), 12.0f);
    list->AddRectFilled(ImVec2(w * 0.04f, h * 0.45f), ImVec2(w * 0.96f, h * 0.86f), IM_COL32(14, 22, 40, 210), 16.0f);
    list->AddRect(ImVec2(w * 0.04f, h * 0.45f), ImVec2(w * 0.96f, h * 0.86f), IM_COL32(90, 140, 220, 255), 16.0f, 0, 2.0f);
    list->AddRectFilled(ImVec2(0, h * 0.9f), ImVec2(w, h), IM_COL32(8, 12, 24, 230));
    list->AddCircle(ImVec2(w * 0.5f, h * 0.3f), w * 0.2f, IM_COL32(220, 60, 60, 255), 96, 6.0f);
    for (int i = 0; i < 12; ++i)
        list->AddText(ImVec2(w * 0.08f, h * 0.47f + i * 20.0f), IM_COL32(230, 235, 245, 255), "Level 12   Damage 1.25e6   Upgrade");
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    int fps = 45;
    int width = 540, height = 960;
    Work work;
    bool info = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue) seconds = std::atof(argv[++i]);
        else if (arg == "--fps" && hasValue) fps = std::atoi(argv[++i]);
        else if (arg == "--size" && hasValue) std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (arg == "--draw" && hasValue && ParseWork(argv[i + 1], work)) ++i;
        else if (arg == "--info") info = true;
        else {
            std::fprintf(stderr,
                         "usage: bare_loop [--seconds S] [--fps N] [--size WxH] [--info]\n"
                         "                 [--draw clear|quad-nearest|quad-linear|texel-fetch|blit|blit-first|imgui|\n"
                         "                         kept-blit|kept-quad|kept-copy[,...]]\n");
            return 2;
        }
    }
    if (fps < 1 || width < 1 || height < 1) return 2;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("bare_loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bare_loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    if (info) PrintInfo();

    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    GLuint sampled = 0, fetched = 0, nearestTexture = 0, linearTexture = 0, blitFbo = 0, firstFbo = 0;
    if (work.quadNearest || work.quadLinear)
        sampled = Program("#version 330 core\nuniform sampler2D uPicture;\nin vec2 vUv;\nout vec4 fragColor;\n"
                          "void main() { fragColor = texture(uPicture, vUv); }\n");
    if (work.texelFetch)
        fetched = Program("#version 330 core\nuniform sampler2D uPicture;\nout vec4 fragColor;\n"
                          "void main() { fragColor = texelFetch(uPicture, ivec2(gl_FragCoord.xy), 0); }\n");
    if (work.quadNearest || work.texelFetch || work.blit) nearestTexture = Picture(width, height, GL_NEAREST);
    if (work.quadLinear) linearTexture = Picture(width, height, GL_LINEAR);
    if (work.blit) {
        glGenFramebuffers(1, &blitFbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, blitFbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, nearestTexture, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    if (work.blitFirst) {
        // Laid out as the window's buffer is (blue first) and copied before anything else is drawn,
        // the case where a driver may take a plain memory copy.
        const GLuint t = Picture(width, height, GL_NEAREST, GL_BGRA);
        glGenFramebuffers(1, &firstFbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, firstFbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    GLuint keptFbo = 0, keptTexture = 0;
    const bool kept = work.keptBlit || work.keptQuad || work.keptCopy;
    if (kept) {
        keptTexture = Picture(width, height, GL_NEAREST, GL_BGRA);
        glGenFramebuffers(1, &keptFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, keptFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, keptTexture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (work.keptQuad && !sampled)
            sampled = Program("#version 330 core\nuniform sampler2D uPicture;\nin vec2 vUv;\nout vec4 fragColor;\n"
                              "void main() { fragColor = texture(uPicture, vUv); }\n");
    }
    if (work.imgui) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui_ImplSDL2_InitForOpenGL(window, context);
        ImGui_ImplOpenGL3_Init("#version 330 core");
    }

    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::time_point due = Clock::now();
    long frames = 0;
    bool quit = false;
    while (!quit && Clock::now() < end) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (work.imgui) ImGui_ImplSDL2_ProcessEvent(&e);
            if (e.type == SDL_QUIT) quit = true;
        }
        if (kept) {
            // The part that changed: a small square moving across the frame, cleared in a new colour.
            const int size = 64, x = static_cast<int>(frames * 7 % (width - size)), y = static_cast<int>(frames * 3 % (height - size));
            glEnable(GL_SCISSOR_TEST);
            glScissor(x, y, size, size);
            glClearColor(static_cast<float>(frames % 50) / 50.0f, 0.3f, 0.6f, 1);
            if (work.keptCopy) {
                // The window's buffer has no defined content after a swap: restore it whole, redraw the
                // part there and copy that part back into the kept picture.
                glDisable(GL_SCISSOR_TEST);
                glBindFramebuffer(GL_READ_FRAMEBUFFER, keptFbo);
                glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
                glEnable(GL_SCISSOR_TEST);
                glClear(GL_COLOR_BUFFER_BIT);
                glDisable(GL_SCISSOR_TEST);
                glBindTexture(GL_TEXTURE_2D, keptTexture);
                glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, x, y, size, size);
            } else {
                glBindFramebuffer(GL_FRAMEBUFFER, keptFbo);
                glClear(GL_COLOR_BUFFER_BIT);
                glDisable(GL_SCISSOR_TEST);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                if (work.keptBlit) {
                    glBindFramebuffer(GL_READ_FRAMEBUFFER, keptFbo);
                    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
                } else {
                    glViewport(0, 0, width, height);
                    glBindVertexArray(vao);
                    glUseProgram(sampled);
                    glBindTexture(GL_TEXTURE_2D, keptTexture);
                    glDrawArrays(GL_TRIANGLES, 0, 3);
                }
            }
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        } else if (work.blitFirst) {
            // The copy paints every pixel, so only depth and stencil are cleared.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, firstFbo);
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        } else {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        glViewport(0, 0, width, height);
        glBindVertexArray(vao);
        if (work.blit) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, blitFbo);
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        }
        if (work.quadNearest || work.quadLinear) {
            glUseProgram(sampled);
            if (work.quadNearest) {
                glBindTexture(GL_TEXTURE_2D, nearestTexture);
                glDrawArrays(GL_TRIANGLES, 0, 3);
            }
            if (work.quadLinear) {
                glBindTexture(GL_TEXTURE_2D, linearTexture);
                glDrawArrays(GL_TRIANGLES, 0, 3);
            }
        }
        if (work.texelFetch) {
            glUseProgram(fetched);
            glBindTexture(GL_TEXTURE_2D, nearestTexture);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        if (work.imgui) {
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            DrawPanels(width, height);
        }
        SDL_GL_SwapWindow(window);
        ++frames;
        due += period;
        const Clock::time_point now = Clock::now();
        if (due < now) due = now;
        std::this_thread::sleep_until(due);
    }
    std::printf("bare_loop: %ld frames\n", frames);
    if (work.imgui) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
