// The test fixtures themselves: a test process that is killed leaves no temporary folder behind,
// and an X server of a test's own answers on its own display, with the key repeat asked for, and
// ends with its owner.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "test_support.h"

namespace {

// Polls `pred` every 20 ms for up to `ms` milliseconds.
template <typename Pred>
bool within(int ms, Pred pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(TempDirRemoval, AKilledTestProcessLeavesNoFolder) {
    TempDir report;
    const std::string report_file = report.path + "folder";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const pid_t child = fork();
    if (child == 0) {
        setenv("VIGIL_TEMPDIR_REPORT", report_file.c_str(), 1);
        execl(self, self, "--gtest_also_run_disabled_tests", "--gtest_filter=TempDirChild.*",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    ASSERT_TRUE(within(20000, [&] { return file_exists(report_file); })) << "the child made no folder";
    const std::vector<uint8_t> text = slurp(report_file);
    const std::filesystem::path folder = std::string(text.begin(), text.end());
    EXPECT_TRUE(file_exists((folder / "inside").string()));
    kill(child, SIGKILL);  // as a time-out ends a test: no destructor runs
    waitpid(child, nullptr, 0);
    std::error_code ec;
    EXPECT_TRUE(within(10000, [&] { return !std::filesystem::exists(folder, ec); })) << folder << " was left";
    // Its process's own folder too.
    EXPECT_TRUE(within(10000, [&] { return !std::filesystem::exists(folder.parent_path().parent_path(), ec); }));
}

// Disabled so that only the case above runs it, in a process of its own that it then kills.
TEST(TempDirChild, DISABLED_MakesAFolderAndWaits) {
    const char* report = getenv("VIGIL_TEMPDIR_REPORT");
    if (!report) GTEST_SKIP() << "runs as a child only";
    TempDir dir;
    spit(dir.path + "inside", "x");
    spit(std::string(report) + ".part", dir.path);
    std::filesystem::rename(std::string(report) + ".part", report);
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(VirtualDisplayServer, AnswersOnItsOwnDisplayWithTheKeyRepeatAskedForAndEndsWithItsOwner) {
    const struct {
        bool key_repeat;
        const char* xset;
    } cases[] = {{true, "auto repeat:  on"}, {false, "auto repeat:  off"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xset);
        pid_t pid = -1;
        {
            const VirtualDisplay display("640x480x24", 0, "", c.key_repeat);
            ASSERT_TRUE(display.ok());
            pid = display.pid;
            const char* shared = getenv("DISPLAY");
            EXPECT_NE(display.name, shared ? shared : "");
            std::string geometry;
            EXPECT_TRUE(display.xdotool("getdisplaygeometry", &geometry));
            EXPECT_EQ(geometry, "640 480");
            EXPECT_NE(run_on_display(display.name, "xset q").find(c.xset), std::string::npos);
            EXPECT_FALSE(display.xdotool("no-such-command")) << "a failed command counts as done";
        }
        EXPECT_NE(kill(pid, 0), 0) << "the server outlived its owner";
    }
}

}  // namespace
