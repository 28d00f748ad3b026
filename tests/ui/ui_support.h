// Helpers for the menus' end-to-end tests: a private X server per case, the launcher running on it
// with a screenshot every few iterations, input through xdotool, and pixel searches in screenshots.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher_support.h"
#include "test_support.h"  // VirtualDisplay, run_on_display

// The menu palette as 8-bit colours.
struct Rgb {
    int r, g, b;
};
inline constexpr Rgb cream{237, 230, 219};
inline constexpr Rgb rose{255, 115, 120};
inline constexpr Rgb crimson{204, 23, 41};
inline constexpr Rgb verified_green{90, 220, 110};
inline constexpr Rgb link_blue{140, 166, 255};
inline constexpr Rgb white{255, 255, 255};

// Every channel within `tol` of the colour.
bool near_colour(const uint8_t* p, Rgb c, int tol = 12);

using PixelTest = std::function<bool(const uint8_t*)>;
PixelTest is_colour(Rgb c, int tol = 12);

// The bounding box of the pixels in [x0, x1) x [y0, y1) that pass `test`.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive
    int count = 0;
    bool empty() const { return count == 0; }
    double cx() const { return (x0 + x1) * 0.5; }
    double cy() const { return (y0 + y1) * 0.5; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};
Box find_pixels(const Shot& shot, int x0, int y0, int x1, int y1, const PixelTest& test);
// Vertical runs [begin, end) of passing pixels in column x between y0 and y1, at least min_len long.
std::vector<std::pair<int, int>> column_runs(const Shot& shot, int x, int y0, int y1, const PixelTest& test,
                                             int min_len = 3);
// Rows of text: runs of rows in [y0, y1) holding at least one passing pixel within [x0, x1).
std::vector<std::pair<int, int>> text_rows(const Shot& shot, int x0, int x1, int y0, int y1, const PixelTest& test,
                                           int max_gap = 2);
// The ratio of a channel sum of `dimmed` to that of `bright` at the same place (for veils).
double brightness_ratio(const uint8_t* dimmed, const uint8_t* bright);

// One launcher on a private display, writing a screenshot every `step` iterations.
class LiveLauncher {
public:
    // `script` is added to the periodic shots; env entries are set on top of the test-mode run.
    // `exe`: another build of the launcher (empty: the one beside our core).
    LiveLauncher(const std::string& script = "", const std::vector<std::string>& args = {},
                 const std::map<std::string, std::string>& env = {}, bool installed = true,
                 const std::string& screen = "1280x1024x24", int dpi = 0, const std::string& xresources = "",
                 const std::string& exe = "");
    ~LiveLauncher();
    bool ok() const { return pid > 0 && !window.empty(); }

    // A complete screenshot begun after this call (waits for it).
    Shot fresh_shot();
    // The shot after the one next_shot returned last (the first: as fresh_shot), so that no shot
    // of a short-lived state is skipped.
    Shot next_shot();
    // When the shot last returned was written (seconds on the file clock; 0 when unknown): times
    // the launcher's frames themselves, whatever delay the test has in reading them.
    double last_shot_time() const { return last_time; }
    // Fresh screenshots until one passes `pred` (returned) or the time is up (the last one).
    Shot shot_when(const std::function<bool(const Shot&)>& pred, int timeout_ms = 10000);
    // A person's key press: down, held 80 ms, up (xdotool key names, e.g. "Return", "Escape").
    void key(const std::string& keysym);
    // Moves the pointer to window coordinates and clicks the left button (held 60 ms).
    void click(int x, int y);
    void move(int x, int y);
    void mouse_down();
    void mouse_up();
    // Window-relative xdotool command (the window id is appended where "%w" stands).
    std::string xdotool(const std::string& args);
    // Lets the launcher handle what was sent: waits for a few drawn iterations.
    void settle();
    // Ends the launcher (SIGTERM, which SDL turns into a quit) and returns its exit code.
    int stop();
    // Waits for the launcher to end by itself: its exit code, or -1 after the time (then killed).
    int wait_exit(int timeout_ms);

    std::string config() const;  // config.ini's text ("" when absent)

    LauncherHome home;
    VirtualDisplay display;
    pid_t pid = -1;
    std::string window;
    static constexpr int step = 10;
    static constexpr int last_iteration = 12000;

private:
    void drop_shots_up_to(int last) const;
    Shot take_shot(int want);
    int last_taken = -1;
    double last_time = 0;
    // The newest shot when input was first sent since the last shot taken (-1: none). A shot
    // shows that input only from the second shot after it on: the iteration of the first may
    // have read its events just before, and Dear ImGui needs one more frame to move the focus.
    int input_mark = -1;
    int newest_shot() const;  // highest iteration with a shot, -1 when none
    bool ended() const;       // the launcher has exited (without reaping it)
    int stopped_code = -2;
};
