// The floor of the start-up and playing figures: a bare SDL + OpenGL program that opens the
// launcher's window (980 x 800, OpenGL 3.2 core) and presents a cleared frame. "once" presents one
// frame and exits; "loop" presents one per display refresh (60 Hz when unknown) until it is asked
// to quit (SIGTERM arrives as SDL's quit event).
#include <SDL.h>
#include <SDL_opengl.h>

#include <chrono>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    const bool loop = argc > 1 && std::strcmp(argv[1], "loop") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("Morrowgate III - The Vigil of Embers", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 980, 800, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) return 1;
    using Fn = void(APIENTRY*)(GLbitfield);
    using ColorFn = void(APIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat);
    const Fn clear = reinterpret_cast<Fn>(SDL_GL_GetProcAddress("glClear"));
    const ColorFn clear_color = reinterpret_cast<ColorFn>(SDL_GL_GetProcAddress("glClearColor"));
    const bool vsync = SDL_GL_SetSwapInterval(1) == 0;
    SDL_DisplayMode mode;
    const int hz = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    const auto period = std::chrono::duration<double>(1.0 / hz);
    auto next = std::chrono::steady_clock::now();
    for (bool quit = false; !quit;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit = true;
        clear_color(0, 0, 0, 1);
        clear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        if (!loop) break;
        if (!vsync) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
