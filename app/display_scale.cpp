// The content scale of a display: the X11 desktop's Xft.dpi and GDK_SCALE, else SDL's DPI.
#include "app/display_scale.h"

#include <SDL.h>

#include "platform/desktop.h"

float display_x11_content_scale(const char* display_name) {
    const int dpi = platform_xft_dpi(display_name);
    if (dpi > 0) return (float)dpi / 96.0f;
    const char* gdk = SDL_getenv("GDK_SCALE");
    const int scale = gdk != nullptr ? SDL_atoi(gdk) : 0;
    return scale > 0 ? (float)scale : 1.0f;
}

float display_content_scale(int display) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && SDL_strcmp(driver, "x11") == 0) {
        // One X connection per process: the menus ask every frame.
        static float desktop = 0.0f;
        if (desktop <= 0.0f) desktop = display_x11_content_scale(nullptr);
        return desktop;
    }
    float ddpi = 0.0f;
    if (SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0) return 0.0f;
    return ddpi / 96.0f;
}
