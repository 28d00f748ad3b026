// Helpers for the menus' end-to-end tests: a launcher on an X server of its own with periodic
// screenshots, driven through xdotool, and pixel searches.
#include "ui_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

// [SECTION] Pixels

bool near_colour(const uint8_t* p, Rgb c, int tol) {
    // The bytes promote to int, so the differences can go negative before std::abs. Only the first
    // three bytes count: at the default tolerance, cream's red of 237 accepts 225 to 249.
    return std::abs(p[0] - c.r) <= tol && std::abs(p[1] - c.g) <= tol && std::abs(p[2] - c.b) <= tol;
}

// Captures by value, so the returned test stays valid after the arguments are gone.
PixelTest is_colour(Rgb c, int tol) {
    return [c, tol](const uint8_t* p) { return near_colour(p, c, tol); };
}

Box find_pixels(const Shot& shot, int x0, int y0, int x1, int y1, const PixelTest& test) {
    Box b;
    // Clamping keeps shot.at() in range; an area wholly outside the shot leaves the loops empty
    // and returns a box with count 0.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, shot.width), y1 = std::min(y1, shot.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!test(shot.at(x, y))) continue;
            // The first hit sets all four edges, because the zero defaults would otherwise hold x0
            // and y0 at 0.
            if (b.count == 0) {
                b.x0 = x, b.y0 = y, b.x1 = x + 1, b.y1 = y + 1;
            } else {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
            }
            ++b.count;
        }
    }
    return b;
}

std::vector<std::pair<int, int>> column_runs(const Shot& shot, int x, int y0, int y1, const PixelTest& test,
                                             int min_len) {
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    y1 = std::min(y1, shot.height);
    // Runs one step past the last row, where `hit` is false without reading a pixel, so a run
    // touching the end is closed too: hits on rows 5 to 9 with y1 = 10 give {5, 10}. Unlike y, x
    // is not clamped and must lie within the shot.
    for (int y = std::max(y0, 0); y <= y1; ++y) {
        bool hit = y < y1 && test(shot.at(x, y));
        if (hit && start < 0) start = y;
        if (!hit && start >= 0) {
            if (y - start >= min_len) runs.push_back({start, y});
            start = -1;
        }
    }
    return runs;
}

std::vector<std::pair<int, int>> text_rows(const Shot& shot, int x0, int x1, int y0, int y1, const PixelTest& test,
                                           int max_gap) {
    std::vector<std::pair<int, int>> rows;
    int start = -1, last = -1;
    y1 = std::min(y1, shot.height);
    for (int y = std::max(y0, 0); y < y1; ++y) {
        bool hit = false;
        for (int x = std::max(x0, 0); x < std::min(x1, shot.width) && !hit; ++x) hit = test(shot.at(x, y));
        if (!hit) continue;
        // Up to max_gap empty rows are bridged. With 2 and last = 10, a hit on row 13 continues
        // the run, while one on row 14 closes it as {start, 11}.
        if (start >= 0 && y - last > max_gap + 1) {
            rows.push_back({start, last + 1});
            start = -1;
        }
        if (start < 0) start = y;
        last = y;
    }
    // The loop closes a run only on meeting a later one, so the final run is added here.
    if (start >= 0) rows.push_back({start, last + 1});
    return rows;
}

double brightness_ratio(const uint8_t* dimmed, const uint8_t* bright) {
    double a = dimmed[0] + dimmed[1] + dimmed[2], b = bright[0] + bright[1] + bright[2];
    // A black reference gives 0 rather than a division by zero.
    return b > 0 ? a / b : 0.0;
}

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// [SECTION] LiveLauncher

LiveLauncher::LiveLauncher(const std::string& script, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, bool installed,
                           const std::string& screen, int dpi, const std::string& xresources,
                           const std::string& exe)
    : display(screen, dpi, xresources) {
    // Returning early leaves pid at -1, so ok() is false and stop() sends no signal.
    if (!display.ok()) {
        ADD_FAILURE() << "no X server";
        return;
    }
    if (installed) home.install();
    std::string s = script;
    // Shots every `step` iterations, and an end of its own in case the test never stops it.
    for (int i = step; i <= last_iteration; i += step) {
        char entry[32];
        // The zero-padded number gives file names such as s000010.bmp, whose 11 characters
        // newest_shot() and drop_shots_up_to() look for.
        std::snprintf(entry, sizeof entry, "%s%d:shot=s%06d", s.empty() ? "" : ";", i, i);
        s += entry;
    }
    s += ";" + std::to_string(last_iteration + 1) + ":quit";
    LauncherRun run = home.run(s, args);
    run.exe = exe;
    run.env["DISPLAY"] = display.name;
    // Applied after DISPLAY, so an entry of the caller's with the same name wins.
    for (const auto& kv : env) run.env[kv.first] = kv.second;
    pid = launcher_spawn(run);
    const std::string pid_text = std::to_string(pid);
    wait_until([&] {
        std::string out = run_on_display(display.name, "xdotool search --onlyvisible --pid " + pid_text);
        // Takes the first line only, as the search may list several windows.
        window = out.substr(0, out.find('\n'));
        return !window.empty();
    }, 60000);
    if (window.empty()) {
        ADD_FAILURE() << "no launcher window";
        return;
    }
    xdotool("windowfocus --sync %w");
    move(5, 5);
    settle();
}

// The body runs before the members are destroyed, so the launcher is stopped while its display and
// home still exist.
LiveLauncher::~LiveLauncher() { stop(); }

int LiveLauncher::stop() {
    // -2 means not yet waited for. Once a code is stored, further calls return it and never signal
    // a pid that may have been reused.
    if (pid > 0 && stopped_code == -2) {
        kill(pid, SIGTERM);
        stopped_code = launcher_wait(pid, 20000);
    }
    return stopped_code;
}

int LiveLauncher::wait_exit(int timeout_ms) {
    if (pid > 0 && stopped_code == -2) stopped_code = launcher_wait(pid, timeout_ms);
    return stopped_code;
}

std::string LiveLauncher::xdotool(const std::string& args) {
    // Noted before the command is sent, so that no shot showing the input can count as older than
    // it.
    if (input_mark < 0) input_mark = newest_shot();
    std::string a = args;
    for (size_t at; (at = a.find("%w")) != std::string::npos;) a.replace(at, 2, window);
    return run_on_display(display.name, "xdotool " + a);
}

bool LiveLauncher::ended() const {
    if (stopped_code != -2) return true;  // already waited for
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 for a child still running, leaving si_pid at the zero
    // set above. WNOWAIT keeps the exit status for launcher_wait().
    return pid > 0 && waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

int LiveLauncher::newest_shot() const {
    int newest = -1;
    std::error_code ec;
    // With the error code, a folder that does not exist yet yields no entries instead of throwing,
    // and the result stays -1.
    for (const auto& e : fs::directory_iterator(home.shots(), ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() == 11 && n[0] == 's') newest = std::max(newest, std::atoi(n.c_str() + 1));
    }
    return newest;
}

void LiveLauncher::drop_shots_up_to(int last) const {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(home.shots(), ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() == 11 && n[0] == 's' && std::atoi(n.c_str() + 1) <= last) fs::remove(e.path(), ec);
    }
}

Shot LiveLauncher::fresh_shot() {
    const int after = newest_shot();
    drop_shots_up_to(after - step);  // keep the folder small: nothing older is of use any more
    // The shot after the newest one now is begun later; it is complete once the next one exists.
    int want = after < 0 ? step : after + step;
    // With shot 120 the newest both now and at the first input, want rises from 130 to 140, which
    // is ready once 150 exists.
    if (input_mark >= 0) want = std::max(want, input_mark + 2 * step);
    return take_shot(want);
}

Shot LiveLauncher::next_shot() {
    if (last_taken < 0) return fresh_shot();
    // Shots newer than the last one taken are still in the folder, so a slow test catches up in
    // order.
    return take_shot(last_taken + step);
}

// Shot `want` counts as complete only when want + step exists, so the newest file is never handed
// out. The count is checked again after the wait because ended() also ends it.
Shot LiveLauncher::take_shot(int want) {
    Shot shot;
    // A launcher that has ended writes no more shots: fail at once rather than wait.
    if (!wait_until([&] { return newest_shot() >= want + step || ended(); }, 30000) ||
        newest_shot() < want + step) {
        ADD_FAILURE() << "no screenshot after " << want << (ended() ? " (the launcher has ended)" : "");
        return shot;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/s%06d.bmp", want);
    shot = load_shot(home.shots() + name);
    EXPECT_TRUE(shot.ok()) << "unreadable screenshot " << name;
    struct stat st;
    last_time = stat((home.shots() + name).c_str(), &st) == 0 ? st.st_mtim.tv_sec + st.st_mtim.tv_nsec * 1e-9 : 0;
    input_mark = -1;
    // For a look at what a failing case saw: VIGIL_UI_KEEP_SHOTS names a folder to copy shots into.
    if (const char* keep = std::getenv("VIGIL_UI_KEEP_SHOTS")) {
        std::error_code copy_ec;
        fs::copy_file(home.shots() + name, std::string(keep) + name, fs::copy_options::overwrite_existing, copy_ec);
    }
    // Deletes the shot just loaded as well, so its time and the copy must be taken before this;
    // newer shots stay for next_shot().
    drop_shots_up_to(want);
    last_taken = want;
    return shot;
}

// Takes at least one shot whatever the timeout, and checks the time only between shots. After a
// timeout the returned shot fails `pred`, so callers must test it themselves.
Shot LiveLauncher::shot_when(const std::function<bool(const Shot&)>& pred, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    Shot shot;
    do {
        shot = fresh_shot();
        if (!shot.ok() || pred(shot)) return shot;
    } while (std::chrono::steady_clock::now() < end);
    return shot;
}

// The shot is discarded, but taking it clears input_mark and moves last_taken, so next_shot()
// continues from there.
void LiveLauncher::settle() { fresh_shot(); }

void LiveLauncher::key(const std::string& keysym) {
    // One xdotool process presses and releases the key (--delay halves into the hold and the
    // pause after it): no process start between the two, whose delay on a busy machine would
    // stretch the hold past 200 ms, where Dear ImGui's navigation repeats a held arrow.
    xdotool("key --delay 160 " + keysym);
    sleep_ms(30);
}

void LiveLauncher::move(int x, int y) {
    xdotool("mousemove --window %w " + std::to_string(x) + " " + std::to_string(y));
    sleep_ms(40);
}

// The button stays down after the process exits, so move() calls before mouse_up() make a drag.
void LiveLauncher::mouse_down() { xdotool("mousedown 1"); }
void LiveLauncher::mouse_up() { xdotool("mouseup 1"); }

void LiveLauncher::click(int x, int y) {
    // The pause in move() separates the motion from the press.
    move(x, y);
    mouse_down();
    sleep_ms(60);
    mouse_up();
    sleep_ms(30);
}

// Reads the file on each call, so it shows what is on disk at that moment.
std::string LiveLauncher::config() const { return read_text(home.pref() + "config.ini"); }
