// The open-file dialog through a real zenity (and kdialog) on an X server of the test's own, shown
// with the file preselected and answered with one key through xdotool; and the error answer when
// no dialog program can be found.
#include "platform/dialog.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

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

class Dialog : public testing::Test {
protected:
    void SetUp() override {
        if (on_path("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed; the dialog cannot be driven here";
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
    // Shows the dialog on `location` (the chosen file: preselected), waits until its window shows
    // and has the focus, and hands it one key. Null when no answer came: the window is then killed
    // (a leftover dialog would hold the test's output open), and the answer is left allocated, as
    // the dialog's worker may still call back.
    Answer* answer_with(const char* window_class, const std::string& location, const std::string& key) {
        Answer* answer = new Answer;
        platform_show_open_file_dialog(answer_callback, answer, nullptr, kFilters, 2, location.c_str(), false);
        if (answer_dialog(display, window_class, key, [&](int seconds) { return wait_answer(*answer, seconds); }))
            return answer;
        return nullptr;
    }
};

TEST_F(Dialog, ZenityChoiceGivesThePath) {
    if (on_path("zenity").empty()) GTEST_SKIP() << "zenity is not installed; the dialog cannot be shown here";
    TempDir dir;
    const std::string rom = dir.path + "my game (v1); 'best'.nes";
    spit(rom, "NES\x1a");
    // Preselected, one Return takes it: nothing is typed into the dialog.
    std::unique_ptr<Answer> answer(answer_with("zenity", rom, "Return"));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->null_list);
    ASSERT_EQ(answer->files.size(), 1u);
    EXPECT_EQ(answer->files[0], rom);  // no trailing line break
}

TEST_F(Dialog, ZenityEscapeCancelsWithAnEmptyList) {
    if (on_path("zenity").empty()) GTEST_SKIP() << "zenity is not installed; the dialog cannot be shown here";
    TempDir dir;
    const std::string rom = dir.path + "game.nes";
    spit(rom, "NES\x1a");
    std::unique_ptr<Answer> answer(answer_with("zenity", rom, "Escape"));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->null_list);
    EXPECT_TRUE(answer->files.empty());
}

// Without zenity on PATH, kdialog answers: a choice, then a cancel.
TEST_F(Dialog, KdialogWhenZenityIsMissing) {
    std::string kdialog = on_path("kdialog");
    if (kdialog.empty()) GTEST_SKIP() << "kdialog is not installed; the fallback cannot be shown here";
    // PATH holds kdialog and what drives it, no zenity.
    TempDir bin, dir;
    for (const std::string program : {"kdialog", "xdotool", "timeout"})
        ASSERT_EQ(symlink(on_path(program).c_str(), (bin.path + program).c_str()), 0) << program;
    std::string rom = dir.path + "other game.zip";
    spit(rom, "PK");
    std::string saved = getenv("PATH");
    setenv("PATH", bin.path.c_str(), 1);
    std::unique_ptr<Answer> chosen(answer_with("kdialog", rom, "Return"));
    std::unique_ptr<Answer> cancelled(answer_with("kdialog", rom, "Escape"));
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
    platform_show_open_file_dialog(answer_callback, answer, nullptr, kFilters, 2, nullptr, false);
    bool called = wait_answer(*answer, 10);
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(called);  // (a late answer would still find its record: it is only freed here)
    EXPECT_TRUE(answer->null_list);
    delete answer;
}

}  // namespace
