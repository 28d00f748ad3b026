// Preferences folder, whole-file read and the atomic write.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/paths.h"
#include "platform/files.h"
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
    EXPECT_EQ(pref.back(), '/');
    EXPECT_NE(pref.find("TERVIK/The Vigil of Embers/"), std::string::npos);
    setenv("XDG_DATA_HOME", "/nonexistent-elsewhere", 1);
    EXPECT_EQ(pref_path(), pref);
    EXPECT_EQ(installed_rom_path(), pref + "The Vigil of Embers.nes");
    EXPECT_EQ(original_rom_path(), pref + "original.nes");
    EXPECT_EQ(sram_path(), pref + "The Vigil of Embers.srm");
    EXPECT_EQ(menu_music_path(), pref + "menu.wav");
    EXPECT_EQ(base_path().back(), '/');
}

TEST_F(PathsTest, ReadFile) {
    std::vector<uint8_t> out = {9, 9};
    EXPECT_FALSE(read_file(dir.path + "missing", out, 1024));
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 9}));  // untouched on failure
    EXPECT_FALSE(read_file(dir.path, out, 1024));  // a folder is no file
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 9}));
    spit(dir.path + "empty", "");
    EXPECT_TRUE(read_file(dir.path + "empty", out, 1024));
    EXPECT_TRUE(out.empty());
    spit(dir.path + "bytes", std::string("a\0b", 3));
    EXPECT_TRUE(read_file(dir.path + "bytes", out, 1024));
    EXPECT_EQ(out, (std::vector<uint8_t>{'a', 0, 'b'}));
}

// What stands in a file's place but is no regular file is refused at once, never opened in a
// way that waits: a FIFO without a writer would block an open (or read) for ever.
TEST_F(PathsTest, ReadFileRefusesWhatIsNoRegularFile) {
    // /proc/self/mem among them is a regular file whose first read fails: an error, not an empty file.
    const std::vector<std::string> paths = make_irregular_files(dir.path, "");
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> out = {9, 9};
        EXPECT_TRUE(returns_promptly([&] { EXPECT_FALSE(read_file(path, out, 1024)); }, paths[0]))
            << "the read waited on the FIFO";
        EXPECT_EQ(out, (std::vector<uint8_t>{9, 9}));
    }
}

// A read error part-way is told apart from the end of the file.
TEST_F(PathsTest, ReadToEndTellsAnErrorFromTheEnd) {
    struct Source {
        size_t left;  // bytes before the end, or before the error
        bool fails;
    };
    cookie_io_functions_t io = {};
    io.read = [](void* cookie, char* buf, size_t size) -> ssize_t {
        Source* src = static_cast<Source*>(cookie);
        if (src->left == 0) {
            if (!src->fails) return 0;
            errno = EIO;
            return -1;
        }
        const size_t n = std::min(size, src->left);
        std::memset(buf, 'x', n);
        src->left -= n;
        return ssize_t(n);
    };
    const struct {
        Source src;
        uint64_t limit;
        PlatformRead result;
    } cases[] = {
        {{100000, false}, UINT64_MAX, PLATFORM_READ_OK},
        {{100000, true}, UINT64_MAX, PLATFORM_READ_FAILED},
        {{0, true}, UINT64_MAX, PLATFORM_READ_FAILED},
        {{100000, false}, 100000, PLATFORM_READ_OK},
        {{100000, false}, 99999, PLATFORM_READ_TOO_LARGE},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++);
        Source src = c.src;
        FILE* f = fopencookie(&src, "rb", io);
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> out = {9};
        EXPECT_EQ(platform_read_to_end(f, out, c.limit), c.result);
        std::fclose(f);
        EXPECT_EQ(out.size(), c.result == PLATFORM_READ_OK ? c.src.left : 1u);
    }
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
    ASSERT_EQ(mkdir((p + ".tmp").c_str(), 0700), 0);
    EXPECT_FALSE(write_file_atomic(p, "new", 3));
    EXPECT_EQ(slurp(p), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // A folder that does not exist.
    EXPECT_FALSE(write_file_atomic(dir.path + "no/such/dir/f", "x", 1));
}

// A write that stops part-way (here the file-size limit, as a full disk would) leaves no partial
// ".tmp" behind, and the old content in place. Run in a child, which alone gets the limit.
TEST_F(PathsTest, FailedWriteLeavesNoPartialTmp) {
    const std::string p = dir.path + "game.bin";
    ASSERT_TRUE(write_file_atomic(p, "old", 3));
    const std::string big(12 * 1024, 'g');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        const struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(write_file_atomic(p, big.data(), big.size()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail";
    EXPECT_FALSE(file_exists(p + ".tmp"));
    EXPECT_EQ(slurp(p), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(PathsTest, FailedRenameKeepsTheNewContentInTmp) {
    // A folder that is not empty under the target's name cannot be renamed over.
    const std::string p = dir.path + "taken";
    ASSERT_EQ(mkdir(p.c_str(), 0700), 0);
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
            if (!read_file(p, bytes, 1024)) {
                missing++;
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
