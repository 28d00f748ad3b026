// The built launcher driven through the X server with xdotool: the full-screen keys, the double
// click, the pause key, quitting by signal, and the OpenGL failure box. These cases need the
// display to themselves (input focus, the pointer).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher_support.h"

namespace {

// Runs an xdotool command line; returns its output (the first line unless `all`).
std::string xdotool(const std::string& args, bool all = false) {
    const std::string cmd = "xdotool " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return "";
    std::string out;
    char line[256];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        out += line;
        if (!all) break;
    }
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Runs an xdotool command line; true when every command of it ran (xdotool stops a chain at the
// first command that fails, for example a focus change that did not happen).
bool xdotool_ok(const std::string& args) {
    const int status = std::system(("xdotool " + args + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Keys that xdotool pressed through XTEST stay down in the X server when their release went out
// as a plain event (xdotool picks per key, by where the focus is at that moment). Releasing them
// through XTEST afterwards leaves the server clean for the other tests; a release of a key that
// is not down is dropped by the server.
void release_keys() { xdotool_ok("keyup alt Return F11 Escape"); }

// The first window with exactly this title (of process `pid` when given: other tests may show
// launcher windows at the same time), waiting up to about 20 s for it to be mapped.
std::string find_window(const std::string& title, pid_t pid = 0) {
    const std::string owner = pid > 0 ? " --pid " + std::to_string(pid) : "";
    std::string id;
    wait_until([&] { return !(id = xdotool("search --all --onlyvisible" + owner + " --name '^" + title + "$'")).empty(); },
               20000);
    return id;
}

TEST(LauncherSerial, FullScreenKeysDoubleClickAndQuit) {
    LauncherHome home;
    home.install();
    LauncherRun run = home.run("0:play");
    // Each input below first takes the focus back from other tests' windows; SDL drops a click
    // that comes within 10 ms of a focus change unless told otherwise, which would turn a
    // double click into a single one.
    run.env["SDL_MOUSE_FOCUS_CLICKTHROUGH"] = "1";
    const pid_t pid = launcher_spawn(run);
    ASSERT_GT(pid, 0);
    const std::string id = find_window("Morrowgate III - The Vigil of Embers", pid);
    if (id.empty()) {
        ADD_FAILURE() << "no launcher window";
        launcher_wait(pid, 0);  // ends it
        return;
    }
    // Other tests' windows come and go meanwhile, and without a window manager SDL gives each new
    // window the focus: take it back before each input, and send the input again when that
    // failed (xdotool then stopped before the input).
    auto send = [&](const std::string& action) {
        // New windows are what take the focus: while another test shows one, wait a little for
        // the display to be ours alone (no longer than 10 s; the input goes out regardless).
        wait_until([&] { return xdotool("search --onlyvisible --name .", true) == id; }, 10000);
        bool sent = false;
        for (int attempt = 0; attempt < 3 && !sent; ++attempt)
            sent = xdotool_ok("windowraise " + id + " windowfocus --sync " + id + " " + action);
        release_keys();
        EXPECT_TRUE(sent) << action;
    };
    release_keys();
    const std::string config = home.pref() + "config.ini";
    auto fullscreen = [&] { return ini_value(read_text(config), "fullscreen"); };
    auto becomes = [&](const char* want) { return wait_until([&] { return fullscreen() == want; }, 10000); };
    auto stays = [&](const char* want) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        return fullscreen() == want;
    };

    send("key --window " + id + " F11");
    EXPECT_TRUE(becomes("1")) << "F11";
    send("key --window " + id + " alt+Return");
    EXPECT_TRUE(becomes("0")) << "Alt+Enter";
    // Held down: the key repeats of the X server must not toggle again.
    send("keydown --window " + id + " alt+Return sleep 1 keyup --window " + id + " alt+Return");
    EXPECT_TRUE(becomes("1")) << "held Alt+Enter";
    EXPECT_TRUE(stays("1")) << "held Alt+Enter toggled twice";

    send("mousemove --window " + id + " 300 300 click --window " + id + " --repeat 2 --delay 40 1");
    EXPECT_TRUE(becomes("0")) << "double click";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // past the double-click time
    send("mousemove --window " + id + " 300 300 click --window " + id + " --repeat 3 --delay 40 1");
    EXPECT_TRUE(becomes("1")) << "triple click";
    EXPECT_TRUE(stays("1")) << "the third press toggled again";

    send("key --window " + id + " Escape");  // the pause menu: a double click does nothing
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    send("mousemove --window " + id + " 3 3 click --window " + id + " --repeat 2 --delay 40 1");
    EXPECT_TRUE(stays("1")) << "double click in the pause menu";

    // SIGTERM reaches the loop as a quit event: a normal end that saves the settings.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(launcher_wait(pid, 20000), 0);
    EXPECT_EQ(fullscreen(), "1");
}

// A top-level window with exactly this title, from the X server's own window tree: SDL's X11
// message box names itself in a form that xdotool's name search misses in the C locale.
std::string find_top_window(const std::string& title) {
    const std::string want = "\"" + title + "\":";
    std::string id;
    wait_until(
        [&] {
            FILE* p = popen("xwininfo -root -children 2>/dev/null", "r");
            if (p == nullptr) return false;
            char line[512];
            while (std::fgets(line, sizeof line, p) != nullptr) {
                const std::string text = line;
                const size_t at = text.find(want);
                if (at == std::string::npos) continue;
                const size_t start = text.find("0x");
                if (start != std::string::npos && start < at) id = text.substr(start, text.find(' ', start) - start);
            }
            pclose(p);
            return !id.empty();
        },
        20000);
    return id;
}

TEST(LauncherSerial, MissingOpenGL32ShowsTheBoxAndEndsWithOne) {
    LauncherHome home;
    LauncherRun run = home.run("0:quit");
    run.env["MESA_GL_VERSION_OVERRIDE"] = "3.1";  // Mesa then refuses a 3.2 core context
    run.env["MESA_GLSL_VERSION_OVERRIDE"] = "140";
    const pid_t pid = launcher_spawn(run);
    ASSERT_GT(pid, 0);
    const std::string box = find_top_window("The Vigil of Embers");
    EXPECT_FALSE(box.empty()) << "no error box";
    // The box is a helper process of SDL's (zenity). Enter closes it; should another window hold
    // the focus, the helper is ended instead, so that no box outlives the test.
    const std::string helper = box.empty() ? "" : xdotool("getwindowpid " + box);
    if (!box.empty()) {
        xdotool_ok("windowraise " + box + " windowfocus --sync " + box + " key --window " + box + " Return");
        release_keys();
    }
    int code = launcher_wait(pid, 5000, helper.empty());
    if (code == -1 && !helper.empty()) {
        const long helper_pid = std::strtol(helper.c_str(), nullptr, 10);
        if (helper_pid > 0) kill((pid_t)helper_pid, SIGTERM);
        code = launcher_wait(pid, 20000);
    }
    EXPECT_EQ(code, 1);
}

}  // namespace
