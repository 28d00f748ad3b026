// The content scale of a display: how much larger than at 96 dpi the desktop draws its texts.
#pragma once

// The desktop's content scale on X11, read now from the X server named `display_name` (null: the
// one DISPLAY names): its Xft.dpi resource / 96 (as the desktop sets it with xrdb), else the
// GDK_SCALE environment variable, else 1.0. Not the monitor's physical DPI, which SDL 2 reports.
float display_x11_content_scale(const char* display_name);

// The content scale of display `display` (an SDL display index): on X11 the desktop's, read once
// per process; elsewhere SDL's DPI / 96 (the monitor's effective DPI on Windows). 0 when unknown.
float display_content_scale(int display);
