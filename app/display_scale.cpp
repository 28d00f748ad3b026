// The content scale of a display: the X11 desktop's Xft.dpi and GDK_SCALE, else SDL's DPI.
#include "app/display_scale.h"

#include <SDL.h>

#ifdef VIGIL_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#endif

#ifdef VIGIL_HAVE_X11
namespace {

// The Xft.dpi resource of the server's resource database (what xrdb loads), 0 when none.
int xft_dpi(const char* display_name) {
    Display* x = XOpenDisplay(display_name);
    if (x == nullptr) return 0;
    int dpi = 0;
    XrmInitialize();
    const char* resources = XResourceManagerString(x);  // as the server had it when we connected
    XrmDatabase db = resources != nullptr ? XrmGetStringDatabase(resources) : nullptr;
    char* type = nullptr;
    XrmValue value{};
    if (db != nullptr && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
        dpi = SDL_atoi(value.addr);
    if (db != nullptr) XrmDestroyDatabase(db);
    XCloseDisplay(x);
    return dpi;
}

}  // namespace
#endif

float display_x11_content_scale(const char* display_name) {
#ifdef VIGIL_HAVE_X11
    const int dpi = xft_dpi(display_name);
    if (dpi > 0) return (float)dpi / 96.0f;
#else
    (void)display_name;
#endif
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
