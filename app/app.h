// The launcher's entry point and only loop: start-up, one iteration per drawn frame, shut-down.
#pragma once
#include <string>

struct SDL_Window;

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

// The audio-paced frame rule: whether one more frame runs in an iteration that has run `frames_run`
// frames, with `queued` bytes in the emulator's stream (-1, a failed query, counts as empty). Below
// the 12800-byte target one frame runs; more (up to 4) only while the queue is under its low mark of
// two frames' worth of sound, since a frame run and covered by the next in the same iteration is
// never drawn.
bool app_audio_frame_due(int queued, int frames_run);

// Seconds to sleep after the swap of an iteration that ended at `now` (seconds).
// With vsync the swap already waits for the display: no sleep while running, 4 ms otherwise.
// Without it the loop sleeps to the next refresh deadline, `next_draw`, which advances by one
// `period` per swap; a loop that fell behind draws at once and owes nothing. So the loop never draws
// more often than once per period, however little each iteration costs. Start `next_draw` at the
// time the loop begins.
double app_sleep_after_swap(bool vsync_on, bool running, double now, double period, double& next_draw);

// Tells a swap that waits for the display from one that returns at once although vsync was granted
// (some drivers force it off). Call after each swap with vsync on, with the time it returned and the
// display's refresh period; false once 30 swaps in a row came back, on average, in under half of it.
struct SwapWatch {
    double since = -1.0;  // when the current run of swaps began
    int swaps = 0;
};
bool app_swap_watch(SwapWatch& watch, double now, double period);

// The display the loop presents on: the swap, and the refresh rate of the window's display (0 when
// unknown). SDL's own by default; a test gives a display of a rate of its choosing.
struct AppDisplay {
    void (*swap)(SDL_Window* window);
    int (*refresh_hz)(SDL_Window* window);
};
extern AppDisplay app_display;

// Start-up pieces, in the order the launcher runs them (exposed for tests and benchmarks).
// Asks for the OpenGL 3.2 core, forward-compatible, double-buffered context the picture output
// needs; before the window is created.
void app_request_gl_context();
// Dear ImGui with its SDL and OpenGL 3 back ends on the window and its current GL context, then
// the menus' fonts, theme and images. False when the menus could not be set up.
bool app_start_menus(SDL_Window* window, void* gl_context);

// The loop's own work per iteration (exposed for tests and benchmarks).
union SDL_Event;
// Sets the values the loop keeps to what they are just before the first iteration; `vsync_on` is
// what the request for vertical sync answered.
void app_loop_begin(bool vsync_on = false);
// One whole iteration: events, app_update, the menus and the game picture drawn, the swap, the
// sleep. The window's GL context, Dear ImGui with both back ends and the menus must be set up.
void app_iterate(SDL_Window* window, int iteration);
// Applies the event rules to one event: full-screen keys, routing around Dear ImGui, the loop's
// own handling, then the controls. Takes ownership of a drop event's file name.
void app_handle_event(SDL_Event& event);
// Steps 2 to 5 of an iteration: the menu request, the script's commands of `iteration`, the
// title music, the pad mask and the emulator frames, the cursor. Returns whether it was running.
bool app_update(int iteration);
