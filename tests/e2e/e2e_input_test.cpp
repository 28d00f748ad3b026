// The built launcher driven through the X server with xdotool: the full-screen keys, the double
// click, the pause key, quitting by signal, and the OpenGL failure box. Each case has an X server
// of its own, so the input focus and the pointer are its alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher_support.h"

namespace {

// The first line an xdotool command line printed on `d`.
std::string xdotool(const VirtualDisplay& d, const std::string& args) {
    std::string out;
    d.xdotool(args, &out);
    return out.substr(0, out.find('\n'));
}

// Keys that xdotool pressed through XTEST stay down in the X server when their release went out
// as a plain event (xdotool picks per key, by where the focus is at that moment). Releasing them
// through XTEST afterwards leaves the server clean for the next input; a release of a key that
// is not down is dropped by the server.
void release_keys(const VirtualDisplay& d) { d.xdotool("keyup alt Return F11 Escape"); }

// The first window of process `pid` with exactly this title, waiting up to about 20 s for it to
// be mapped.
std::string find_window(const VirtualDisplay& d, const std::string& title, pid_t pid) {
    std::string id;
    wait_until(
        [&] {
            return !(id = xdotool(d, "search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title +
                                         "$'"))
                        .empty();
        },
        20000);
    return id;
}

// Each case: a launcher home and an X server of its own.
class LauncherInput : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(display.ok()) << "Xvfb did not start"; }
    // A test-mode run of `script` on the case's display.
    LauncherRun launcher_run_here(const std::string& script) const {
        LauncherRun run = home.run(script);
        run.env["DISPLAY"] = display.name;
        return run;
    }
    const VirtualDisplay display;
    LauncherHome home;
};

TEST_F(LauncherInput, FullScreenKeysDoubleClickAndQuit) {
    home.install();
    LauncherRun run = launcher_run_here("0:play");
    // Each input below first makes sure of the focus; SDL drops a click that comes within 10 ms
    // of a focus change unless told otherwise, which would turn a double click into a single one.
    run.env["SDL_MOUSE_FOCUS_CLICKTHROUGH"] = "1";
    const pid_t pid = launcher_spawn(run);
    ASSERT_GT(pid, 0);
    const std::string id = find_window(display, "Morrowgate III - The Vigil of Embers", pid);
    if (id.empty()) {
        ADD_FAILURE() << "no launcher window";
        launcher_wait(pid, 0);  // ends it
        return;
    }
    // xdotool stops a chain at the first command that fails (a focus change that did not
    // happen): then the input is sent again.
    auto send = [&](const std::string& action) {
        bool sent = false;
        for (int attempt = 0; attempt < 3 && !sent; ++attempt)
            sent = display.xdotool("windowraise " + id + " windowfocus --sync " + id + " " + action);
        release_keys(display);
        EXPECT_TRUE(sent) << action;
    };
    release_keys(display);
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
std::string find_top_window(const VirtualDisplay& d, const std::string& title) {
    const std::string want = "\"" + title + "\":";
    std::string id;
    wait_until(
        [&] {
            const std::string tree = run_on_display(d.name, "xwininfo -root -children");
            for (size_t from = 0, end; from < tree.size(); from = end + 1) {
                end = tree.find('\n', from);
                if (end == std::string::npos) end = tree.size();
                const std::string text = tree.substr(from, end - from);
                const size_t at = text.find(want);
                if (at == std::string::npos) continue;
                const size_t start = text.find("0x");
                if (start != std::string::npos && start < at) id = text.substr(start, text.find(' ', start) - start);
            }
            return !id.empty();
        },
        20000);
    return id;
}

TEST_F(LauncherInput, MissingOpenGL32ShowsTheBoxAndEndsWithOne) {
    LauncherRun run = launcher_run_here("0:quit");
    run.env["MESA_GL_VERSION_OVERRIDE"] = "3.1";  // Mesa then refuses a 3.2 core context
    run.env["MESA_GLSL_VERSION_OVERRIDE"] = "140";
    const pid_t pid = launcher_spawn(run);
    ASSERT_GT(pid, 0);
    const std::string box = find_top_window(display, "The Vigil of Embers");
    EXPECT_FALSE(box.empty()) << "no error box";
    // The box is a helper process of SDL's (zenity). Enter closes it; should it not, the helper
    // is ended instead, so that no box outlives the test.
    const std::string helper = box.empty() ? "" : xdotool(display, "getwindowpid " + box);
    if (!box.empty()) {
        display.xdotool("windowraise " + box + " windowfocus --sync " + box + " key --window " + box + " Return");
        release_keys(display);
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
