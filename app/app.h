// The launcher's entry point and only loop: start-up, one iteration per drawn frame, shut-down.
#pragma once
#include <string>

// Runs the launcher (or, with "--musica-gravar", the title-music recorder). Returns the process
// exit code: 0 after a normal end, 1 after a start-up failure, or the recorder's code.
int app_main(int argc, char** argv);

// The running executable's full path in UTF-8; argv[0] when the system cannot say.
std::string exe_path(char** argv);

// The window's size and minimum size for a display content scale, a desktop height and the
// display's usable bounds (a value <= 0: unknown, no shrinking for it). Neither size is ever
// larger than the usable bounds: the window shrinks to them in proportion, and the minimum size
// to the window's own starting size (SDL would otherwise grow the window to the minimum).
struct WindowSize {
    int width, height;
    int min_width, min_height;
};
WindowSize app_window_size(float content_scale, int desktop_height, int usable_width, int usable_height);

// Frames to run in one clock-paced iteration at time `now` (seconds); advances `pace_base`.
// A lag of more than 0.1 s is not caught up: the base jumps to `now`. At most 4 frames.
int app_clock_frames(double now, double& pace_base);

// The time between two drawn frames when the swap does not wait for the display: one refresh of a
// display of `refresh_hz` Hz (SDL's display mode), or of a 60 Hz display when the rate is unknown (0).
double app_refresh_period(int refresh_hz);

// Seconds to sleep after the swap of an iteration that ended at `now` (seconds).
// With vsync the swap already waits for the display: no sleep while running, 4 ms otherwise.
// Without it the loop sleeps to the next refresh deadline, `next_draw`, which advances by one
// `period` per swap; a loop that fell behind draws at once and owes nothing. So the loop never draws
// more often than once per period, however little each iteration costs. Start `next_draw` at the
// time the loop begins.
double app_sleep_after_swap(bool vsync_on, bool running, double now, double period, double& next_draw);

// The loop's own work per iteration, apart from drawing (exposed for the benchmark).
union SDL_Event;
// Sets the values the loop keeps to what they are just before the first iteration.
void app_loop_begin();
// Applies the event rules to one event: full-screen keys, routing around Dear ImGui, the loop's
// own handling, then the controls. Takes ownership of a drop event's file name.
void app_handle_event(SDL_Event& event);
// Steps 2 to 5 of an iteration: the menu request, the script's commands of `iteration`, the
// title music, the pad mask and the emulator frames, the cursor. Returns whether it was running.
bool app_update(int iteration);
