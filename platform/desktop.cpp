// The X11 resource database through Xlib's resource manager.
#include "platform/desktop.h"

#include <SDL.h>

#ifdef VIGIL_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xresource.h>

int platform_xft_dpi(const char* display_name) {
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
#else
int platform_xft_dpi(const char*) { return 0; }
#endif
