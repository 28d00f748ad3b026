// Child processes: exit codes, non-blocking waits, missing programs, arguments passed verbatim.
#include "platform/process.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

const std::string kChild = VIGIL_PLATFORM_CHILD;

// Runs the child to its end; its exit code, or -100 when it did not start.
int run_to_end(const std::vector<std::string>& args, std::string* out = nullptr) {
    PlatformProcess* p = platform_process_spawn(args, out != nullptr);
    if (!p) return -100;
    // Output is drained before the blocking wait: a child stuck writing to a full pipe would never
    // exit if the wait came first.
    if (out) *out = platform_process_read_stdout(p);
    // No child here exits with -200, and it differs from the -100 of a failed start, so a wait
    // that stores nothing shows in the caller's comparison.
    int code = -200;
    EXPECT_TRUE(platform_process_wait(p, true, &code));
    platform_process_destroy(p);
    return code;
}

TEST(Process, ExitCodes) {
    const int codes[] = {0, 1, 3, 42, 255};
    for (int i = 0; i < (int)(sizeof(codes) / sizeof(codes[0])); i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_EQ(run_to_end({kChild, "exit", std::to_string(codes[i])}), codes[i]);
    }
}

TEST(Process, WaitDoesNotBlockWhileRunning) {
    // The child sleeps 10 seconds and the wait must return within 2, so a wait that blocks cannot
    // pass by luck.
    PlatformProcess* p = platform_process_spawn({kChild, "sleep", "10000"});
    ASSERT_NE(p, nullptr);
    int code = 7;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform_process_wait(p, false, &code));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(code, 7);  // untouched while running
    platform_process_kill(p);
    EXPECT_TRUE(platform_process_wait(p, true, &code));
    EXPECT_EQ(code, -1);  // ended by a signal
    EXPECT_TRUE(platform_process_wait(p, false, &code));  // the answer stays once known
    EXPECT_EQ(code, -1);
    platform_process_destroy(p);
}

TEST(Process, PollingSeesTheEnd) {
    PlatformProcess* p = platform_process_spawn({kChild, "exit", "5"});
    ASSERT_NE(p, nullptr);
    int code = -200;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The wait is tried before the clock is read, so an exit code already available is taken. On a
    // timeout the code keeps its -200 and the check below fails.
    while (!platform_process_wait(p, false, &code) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(code, 5);
    platform_process_destroy(p);
}

TEST(Process, MissingProgramGivesNull) {
    const std::vector<std::vector<std::string>> cases = {
        {"vigil-no-such-program-anywhere"},
        {"/nonexistent-folder/vigil-child", "arg"},
        {""},
        {},
        {VIGIL_SOURCE_DIR},  // a folder, not a program
    };
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        // Even cases (0, 2, 4) ask for captured output and odd ones do not, so both ways of
        // starting meet a failure.
        PlatformProcess* p = platform_process_spawn(cases[i], i % 2 == 0);
        EXPECT_EQ(p, nullptr);
        // The pointer is null here when the test passes, so destroy has to accept null.
        platform_process_destroy(p);
    }
}

TEST(Process, ArgumentsReachTheChildVerbatim) {
    const std::vector<std::string> args = {
        "two words", "it's \"quoted\"", "a;b && c | d > e", "$(exit 3) `false`",
        "*", "", "back\\slash\\", "new\nline", "tab\there", "çãõ ✓", "-x",
    };
    std::vector<std::string> argv = {kChild, "echo"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    ASSERT_EQ(run_to_end(argv, &out), 0);
    std::vector<std::string> got;
    size_t start = 0;
    // Each argument ends at its NUL. The empty one gives end == start and is kept as an empty
    // string; bytes after the last NUL would be dropped.
    for (size_t end; (end = out.find('\0', start)) != std::string::npos; start = end + 1)
        got.push_back(out.substr(start, end - start));
    ASSERT_EQ(got.size(), args.size());
    for (size_t i = 0; i < args.size(); i++) EXPECT_EQ(got[i], args[i]) << "case " << i;
}

TEST(Process, StandardInputIsEmpty) {
    std::string out;
    ASSERT_EQ(run_to_end({kChild, "stdin"}, &out), 0);
    // The child counts until end of file, so "0" means its input ended at once and was not the
    // test's own.
    EXPECT_EQ(out, "0");
}

TEST(Process, DestroyLeavesARunningChildAlone) {
    TempDir dir;
    std::string marker = dir.path + "done";
    PlatformProcess* p = platform_process_spawn({kChild, "touch-after", "300", marker});
    ASSERT_NE(p, nullptr);
    platform_process_destroy(p);
    // The child waits 300 ms before creating the marker, so its absence here shows that destroy
    // did not wait for the child; its later appearance shows that destroy did not kill it.
    EXPECT_FALSE(file_exists(marker));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!file_exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(file_exists(marker));
}

}  // namespace
