// The open-file dialog's side of the conversation with its program, through a stand-in program
// under the name "zenity" or "kdialog": the arguments it gets (the two filters), and how its
// answer and exit code become the callback's list. The real programs are driven in dialog_test.
#include "platform/dialog.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Answer {
    std::mutex m;
    std::condition_variable cv;
    bool called = false;
    bool null_list = false;
    int filter = 0;
    std::vector<std::string> files;
};

void answer_callback(void* userdata, const char* const* files, int filter) {
    Answer* a = static_cast<Answer*>(userdata);
    std::lock_guard<std::mutex> hold(a->m);
    a->called = true;
    a->null_list = files == nullptr;
    a->filter = filter;
    for (; files && *files; files++) a->files.push_back(*files);
    a->cv.notify_all();
}

std::vector<std::string> split_nul(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> out;
    std::string cur;
    for (uint8_t b : bytes) {
        if (b == 0) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += (char)b;
        }
    }
    return out;
}

struct Case {
    const char* program;  // the only dialog program on PATH
    const char* answer;   // what it prints
    const char* code;     // its exit code
    bool null_list;
    std::vector<std::string> files;
    const char* location = nullptr;  // the file or folder the dialog opens on
};

}  // namespace

TEST(DialogProgram, ArgumentsAndAnswers) {
    const std::vector<std::string> zenity_args = {"--file-selection", "--file-filter=ROM (.nes, .zip) | *.nes *.zip",
                                                  "--file-filter=* | *"};
    const std::vector<std::string> kdialog_args = {"--getopenfilename", ".", "*.nes *.zip|ROM (.nes, .zip)\n*|*"};
    const Case cases[] = {
        {"zenity", "/roms/my game.nes\n", "0", false, {"/roms/my game.nes"}},
        {"zenity", "", "1", false, {}},                                        // cancelled
        {"zenity", "", "5", true, {}},                                         // failed: an error
        {"zenity", "/roms/line\nbreak.nes\n", "0", false, {"/roms/line\nbreak.nes"}},  // a name may hold a line break
        {"kdialog", "/roms/other.zip\n", "0", false, {"/roms/other.zip"}},
        {"kdialog", "", "1", false, {}},
        // Opened on a file, as the dialog tests over the real programs show it preselected.
        {"zenity", "/roms/a b.nes\n", "0", false, {"/roms/a b.nes"}, "/roms/a b.nes"},
        {"kdialog", "/roms/a b.nes\n", "0", false, {"/roms/a b.nes"}, "/roms/a b.nes"},
    };
    const std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const Case& c = cases[i];
        TempDir bin;
        ASSERT_EQ(symlink(VIGIL_PLATFORM_CHILD, (bin.path + c.program).c_str()), 0);
        setenv("PATH", bin.path.c_str(), 1);
        setenv("VIGIL_FAKE_ARGS", (bin.path + "args").c_str(), 1);
        setenv("VIGIL_FAKE_ANSWER", c.answer, 1);
        setenv("VIGIL_FAKE_CODE", c.code, 1);
        std::unique_ptr<Answer> answer(new Answer);
        {
            // The caller's filter texts are gone as soon as the call returns.
            std::vector<std::string> texts = {"ROM (.nes, .zip)", "nes;zip", "*", "*"};
            std::vector<PlatformDialogFilter> filters = {{texts[0].c_str(), texts[1].c_str()},
                                                         {texts[2].c_str(), texts[3].c_str()}};
            platform_show_open_file_dialog(answer_callback, answer.get(), nullptr, filters.data(), 2, c.location,
                                           false);
            for (std::string& t : texts) t.assign(t.size(), 'X');
        }
        std::unique_lock<std::mutex> hold(answer->m);
        bool called = answer->cv.wait_for(hold, std::chrono::seconds(20), [&] { return answer->called; });
        hold.unlock();
        setenv("PATH", saved_path.c_str(), 1);
        if (!called) answer.release();  // the worker may still call back: its record stays
        ASSERT_TRUE(called);
        EXPECT_EQ(answer->null_list, c.null_list);
        EXPECT_EQ(answer->files, c.files);
        EXPECT_EQ(answer->filter, -1);  // neither program tells which filter was in use
        std::vector<std::string> args = std::string(c.program) == "zenity" ? zenity_args : kdialog_args;
        if (c.location && args == zenity_args) args.insert(args.begin() + 1, std::string("--filename=") + c.location);
        if (c.location && args == kdialog_args) args[1] = c.location;
        EXPECT_EQ(split_nul(slurp(bin.path + "args")), args);
    }
}

// Shut-down ends a dialog program still showing: its process is gone, and its callback has had
// the error answer.
TEST(DialogProgram, CloseEndsTheProgramStillShowing) {
    TempDir bin;
    const std::string pid_file = write_waiting_program(bin.path, "zenity", 60);
    const std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin.path + ":" + saved_path).c_str(), 1);  // the stand-in comes first
    Answer* answer = new Answer;  // freed only once it has been called
    const PlatformDialogFilter filters[] = {{"ROM (.nes, .zip)", "nes;zip"}};
    platform_show_open_file_dialog(answer_callback, answer, nullptr, filters, 1, nullptr, false);
    for (int i = 0; i < 500 && !file_exists(pid_file); i++) usleep(20000);
    setenv("PATH", saved_path.c_str(), 1);
    const pid_t pid = pid_t(read_pid(pid_file));
    ASSERT_GT(pid, 0) << "the dialog program never ran";

    platform_close_file_dialogs();
    EXPECT_NE(kill(pid, 0), 0) << "the dialog program is still there";
    std::unique_lock<std::mutex> hold(answer->m);
    ASSERT_TRUE(answer->called);
    EXPECT_TRUE(answer->null_list);
    hold.unlock();
    delete answer;
}
