// The open-file dialog through a real zenity on an X server of the test's own, answered with xdotool; and the
// error answer when no dialog program can be found.
#include "platform/dialog.h"
#include "platform/process.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The two filters the menus pass.
const PlatformDialogFilter kFilters[] = {{"ROM (.nes, .zip)", "nes;zip"}, {"*", "*"}};

struct Answer {
    std::mutex m;
    std::condition_variable cv;
    bool called = false;
    bool null_list = false;
    std::vector<std::string> files;
};

void answer_callback(void* userdata, const char* const* files, int) {
    Answer* a = static_cast<Answer*>(userdata);
    std::lock_guard<std::mutex> hold(a->m);
    a->called = true;
    a->null_list = files == nullptr;
    for (; files && *files; files++) a->files.push_back(*files);
    a->cv.notify_all();
}

bool wait_answer(Answer& a, int seconds) {
    std::unique_lock<std::mutex> hold(a.m);
    return a.cv.wait_for(hold, std::chrono::seconds(seconds), [&] { return a.called; });
}

// The full path of a program on PATH, or empty.
std::string on_path(const std::string& name) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string file = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(file.c_str(), X_OK) == 0) return file;
        start = end + 1;
    }
    return "";
}

std::string xdotool_path;  // found before any test narrows PATH

// Runs xdotool with these arguments; its standard output.
std::string xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), xdotool_path);
    PlatformProcess* p = platform_process_spawn(args, true);
    if (!p) return "";
    std::string out = platform_process_read_stdout(p);
    platform_process_wait(p, true, nullptr);
    platform_process_destroy(p);
    return out;
}

// The id of the dialog's visible window, once it shows (empty after `seconds`).
std::string dialog_window(const std::string& window_class, int seconds) {
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
        std::string out = xdotool({"search", "--onlyvisible", "--class", window_class});
        if (!out.empty()) return out.substr(0, out.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

class Dialog : public testing::Test {
protected:
    void SetUp() override {
        xdotool_path = on_path("xdotool");
        if (xdotool_path.empty()) GTEST_SKIP() << "xdotool is not installed; the dialog cannot be driven here";
        // The dialog and xdotool on an X server of the test's own: no other test's window can
        // take the focus from the dialog.
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        setenv("DISPLAY", display.name.c_str(), 1);
        // GTK's settings go to memory: without a session bus, dconf retries its writes forever.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);  // Qt's runtime folder, private to the test
    }
    VirtualDisplay display;
    TempDir runtime;
    // Shows the dialog, waits for its window, hands it the keys and waits for the answer. Other
    // tests' windows may take the focus, so each key goes to a freshly focused window and the keys
    // are sent again when no answer came. Null when none came at all: the window is then killed (a
    // leftover dialog would hold the test's output open), and the answer is left allocated, as the
    // dialog's worker may still call back.
    static Answer* answer_with(const char* window_class, const std::vector<std::vector<std::string>>& keys) {
        Answer* answer = new Answer;
        platform_show_open_file_dialog(answer_callback, answer, kFilters, 2, nullptr, false);
        std::string window = dialog_window(window_class, 20);
        if (window.empty()) {
            ADD_FAILURE() << window_class << "'s window never showed";
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(700));  // let the dialog settle
        for (int attempt = 0; attempt < 3 && !window.empty(); attempt++) {
            for (const std::vector<std::string>& k : keys) {
                xdotool({"windowfocus", window});
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                xdotool(k);
            }
            if (wait_answer(*answer, 6)) return answer;
            window = dialog_window(window_class, 2);
        }
        if (wait_answer(*answer, 2)) return answer;
        if (!window.empty()) xdotool({"windowkill", window});
        ADD_FAILURE() << "no answer from the dialog";
        return nullptr;
    }
};

TEST_F(Dialog, ZenityChoiceGivesThePath) {
    if (on_path("zenity").empty()) GTEST_SKIP() << "zenity is not installed; the dialog cannot be shown here";
    TempDir dir;
    std::string rom = dir.path + "my game (v1); 'best'.nes";
    spit(rom, "NES\x1a");
    // Keys typed into GTK's location bar race its completion when the machine is busy (letters
    // lost, or the completion doubled); such a run is shown again, up to three times in all.
    std::unique_ptr<Answer> answer;
    for (int attempt = 0; attempt < 3; attempt++) {
        answer.reset(answer_with("zenity", {{"key", "ctrl+l"}, {"key", "ctrl+a"}, {"type", "--delay", "15", rom},
                                            {"key", "Return"}}));
        if (!answer || (answer->files.size() == 1 && answer->files[0] == rom)) break;
    }
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->null_list);
    ASSERT_EQ(answer->files.size(), 1u);
    EXPECT_EQ(answer->files[0], rom);  // no trailing line break
}

TEST_F(Dialog, ZenityEscapeCancelsWithAnEmptyList) {
    if (on_path("zenity").empty()) GTEST_SKIP() << "zenity is not installed; the dialog cannot be shown here";
    std::unique_ptr<Answer> answer(answer_with("zenity", {{"key", "Escape"}}));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->null_list);
    EXPECT_TRUE(answer->files.empty());
}

// Without zenity on PATH, kdialog answers: a choice, then a cancel.
TEST_F(Dialog, KdialogWhenZenityIsMissing) {
    std::string kdialog = on_path("kdialog");
    if (kdialog.empty()) GTEST_SKIP() << "kdialog is not installed; the fallback cannot be shown here";
    TempDir bin, dir;
    ASSERT_EQ(symlink(kdialog.c_str(), (bin.path + "kdialog").c_str()), 0);
    std::string rom = dir.path + "other game.zip";
    spit(rom, "PK");
    std::string saved = getenv("PATH");
    setenv("PATH", bin.path.c_str(), 1);
    std::unique_ptr<Answer> chosen(answer_with("kdialog", {{"key", "ctrl+a"}, {"type", "--delay", "15", rom}, {"key", "Return"}}));
    std::unique_ptr<Answer> cancelled(answer_with("kdialog", {{"key", "Escape"}}));
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(chosen && cancelled);
    EXPECT_FALSE(chosen->null_list);
    ASSERT_EQ(chosen->files.size(), 1u);
    EXPECT_EQ(chosen->files[0], rom);
    EXPECT_FALSE(cancelled->null_list);
    EXPECT_TRUE(cancelled->files.empty());
}

// Runs without a display: nothing is started at all.
class DialogWithoutPrograms : public testing::Test {};

TEST_F(DialogWithoutPrograms, NoProgramFoundGivesANullList) {
    TempDir empty;
    std::string saved = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", empty.path.c_str(), 1);
    Answer* answer = new Answer;
    platform_show_open_file_dialog(answer_callback, answer, kFilters, 2, nullptr, false);
    bool called = wait_answer(*answer, 10);
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(called);  // (a late answer would still find its record: it is only freed here)
    EXPECT_TRUE(answer->null_list);
    delete answer;
}

}  // namespace
