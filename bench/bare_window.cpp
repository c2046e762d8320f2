// The baseline of the first-frame benchmark: a bare SDL window with a GL ES 3 context under the
// offscreen driver that clears once, reads the frame back and writes it as a PNG, as the game's
// --screenshot does with its first frame.
#include <cstdio>
#include <vector>

#include <SDL.h>
#include <stb_image_write.h>

#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window*   window  = SDL_CreateWindow("bare", 0, 0, 540, 960, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) return 1;
    auto clearColor = reinterpret_cast<PFNGLCLEARCOLORPROC>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear      = reinterpret_cast<PFNGLCLEARPROC>(SDL_GL_GetProcAddress("glClear"));
    auto readPixels = reinterpret_cast<PFNGLREADPIXELSPROC>(SDL_GL_GetProcAddress("glReadPixels"));
    clearColor(0.55f, 0.78f, 0.95f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> pixels(540 * 960 * 4);
    readPixels(0, 0, 540, 960, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const bool written = stbi_write_png(argv[1], 540, 960, 4, pixels.data(), 540 * 4) != 0;
    SDL_GL_SwapWindow(window);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return written ? 0 : 1;
}
