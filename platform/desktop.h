// What the desktop tells that SDL 2 does not ask it: the X11 resource database's settings.
#pragma once

// The Xft.dpi resource of the X server named `display_name` (null: the one DISPLAY names), read
// now from its resource database (what xrdb loads); 0 when it has none, the server cannot be
// reached, or the build has no X11.
int platform_xft_dpi(const char* display_name);
