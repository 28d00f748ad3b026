// Preferences folder, whole-file read and the atomic write.
#include <gtest/gtest.h>

#include <SDL.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/paths.h"
#include "test_support.h"

namespace {

class PathsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static TempDir root;
        set_pref_root(root.path);
        pref = pref_path();
    }
    static std::string pref;
    TempDir dir;
};
std::string PathsTest::pref;

}  // namespace

TEST_F(PathsTest, PrefPathIsCachedWithTrailingSeparator) {
    ASSERT_FALSE(pref.empty());
#ifdef _WIN32
    EXPECT_EQ(pref.back(), '\\');
    EXPECT_NE(pref.find("\\TERVIK\\The Vigil of Embers\\"), std::string::npos);
    EXPECT_EQ(base_path().back(), '\\');
#else
    EXPECT_EQ(pref.back(), '/');
    EXPECT_NE(pref.find("TERVIK/The Vigil of Embers/"), std::string::npos);
    EXPECT_EQ(base_path().back(), '/');
#endif
    set_env("XDG_DATA_HOME", "/nonexistent-elsewhere");
    EXPECT_EQ(pref_path(), pref);
    EXPECT_EQ(installed_rom_path(), pref + "The Vigil of Embers.nes");
    EXPECT_EQ(original_rom_path(), pref + "original.nes");
    EXPECT_EQ(sram_path(), pref + "The Vigil of Embers.srm");
    EXPECT_EQ(menu_music_path(), pref + "menu.wav");
}

TEST_F(PathsTest, ReadFile) {
    std::vector<uint8_t> out = {9, 9};
    EXPECT_FALSE(read_file(dir.path + "missing", out));
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 9}));  // untouched on failure
    EXPECT_FALSE(read_file(dir.path, out));  // a folder is no file
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 9}));
    spit(dir.path + "empty", "");
    EXPECT_TRUE(read_file(dir.path + "empty", out));
    EXPECT_TRUE(out.empty());
    spit(dir.path + "bytes", std::string("a\0b", 3));
    EXPECT_TRUE(read_file(dir.path + "bytes", out));
    EXPECT_EQ(out, (std::vector<uint8_t>{'a', 0, 'b'}));
}

TEST_F(PathsTest, WriteFileAtomic) {
    const std::string p = dir.path + "f.bin";
    // New file.
    EXPECT_TRUE(write_file_atomic(p, "one", 3));
    EXPECT_EQ(slurp(p), (std::vector<uint8_t>{'o', 'n', 'e'}));
    EXPECT_FALSE(file_exists(p + ".tmp"));
    // Replacement, over a leftover ".tmp" of an earlier failed write.
    spit(p + ".tmp", "stale stale stale");
    EXPECT_TRUE(write_file_atomic(p, "two!", 4));
    EXPECT_EQ(slurp(p), (std::vector<uint8_t>{'t', 'w', 'o', '!'}));
    EXPECT_FALSE(file_exists(p + ".tmp"));
    // Empty content.
    EXPECT_TRUE(write_file_atomic(p, "", 0));
    EXPECT_TRUE(slurp(p).empty());
}

TEST_F(PathsTest, FailedTemporarySaveLeavesOldContent) {
    const std::string p = dir.path + "keep.bin";
    ASSERT_TRUE(write_file_atomic(p, "old", 3));
    // A folder under the temporary name makes the temporary save fail.
    ASSERT_TRUE(std::filesystem::create_directory(p + ".tmp"));
    EXPECT_FALSE(write_file_atomic(p, "new", 3));
    EXPECT_EQ(slurp(p), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // A folder that does not exist.
    EXPECT_FALSE(write_file_atomic(dir.path + "no/such/dir/f", "x", 1));
}

TEST_F(PathsTest, FailedRenameKeepsTheNewContentInTmp) {
    // A folder that is not empty under the target's name cannot be renamed over.
    const std::string p = dir.path + "taken";
    ASSERT_TRUE(std::filesystem::create_directory(p));
    spit(p + "/inside", "x");
    EXPECT_FALSE(write_file_atomic(p, "new", 3));
    EXPECT_EQ(slurp(p + ".tmp"), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(slurp(p + "/inside"), (std::vector<uint8_t>{'x'}));
}

// The new content replaces the old in one step: someone looking at the file while it is rewritten
// always finds a whole file, the old one or the new one, and never no file at all.
TEST_F(PathsTest, ReplacementNeverLeavesTheNameEmpty) {
    const std::string p = dir.path + "watched.bin";
    const std::string a(512, 'a'), b(512, 'b');
    ASSERT_TRUE(write_file_atomic(p, a.data(), a.size()));
    std::atomic<bool> stop{false};
    std::atomic<int> missing{0}, torn{0}, looks{0};
    std::thread watcher([&] {
        while (!stop) {
            std::vector<uint8_t> bytes;
            if (!read_file(p, bytes)) {
#ifdef _WIN32
                // Windows refuses to open a file for the instant its renamer holds it; the name
                // itself must still be there.
                if (!file_exists(p)) missing++;
#else
                missing++;
#endif
            } else if (bytes.size() != 512 || (bytes[0] != 'a' && bytes[0] != 'b') ||
                       std::count(bytes.begin(), bytes.end(), bytes[0]) != 512) {
                torn++;
            }
            looks++;
        }
    });
    for (int i = 0; i < 100; i++) {
        const std::string& next = i % 2 ? a : b;
        EXPECT_TRUE(write_file_atomic(p, next.data(), next.size()));
    }
    while (looks < 200) std::this_thread::yield();
    stop = true;
    watcher.join();
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(torn, 0);
}

#ifndef _WIN32  // SDL's Windows preferences folder comes from the shell; no variable turns it away.
TEST(PathsFallback, NoPrefFolderGivesDotSlash) {
    // SDL cannot create its folder under a root that is a file: every path then starts "./".
    // Run in a child so this process keeps its own cache.
    TempDir d;
    spit(d.path + "file", "x");
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string cmd = "XDG_DATA_HOME='" + d.path + "file' HOME='" + d.path + "file' '" + self +
                      "' --gtest_also_run_disabled_tests --gtest_filter=PathsFallbackChild.* >/dev/null 2>&1";
    // The child test asserts; its exit code carries the result.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// Disabled so that only the parent above runs it, in a process of its own.
TEST(PathsFallbackChild, DISABLED_Body) {
    const char* root = getenv("XDG_DATA_HOME");
    if (!root || std::string(root).find("/file") == std::string::npos) GTEST_SKIP() << "runs as a child only";
    EXPECT_EQ(pref_path(), "./");
    EXPECT_EQ(installed_rom_path(), "./The Vigil of Embers.nes");
    EXPECT_EQ(sram_path(), "./The Vigil of Embers.srm");
    EXPECT_EQ(pref_path(), "./");
}
#endif
