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
#include "temporaries.h"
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

std::vector<uint8_t> slurp_text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The temporaries of `name` in `dir`: the files whose names begin with `name` + ".tmp.".
std::vector<std::string> temporaries(const std::string& dir, const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& f : platform_list_regular_files(dir))
        if (f.rfind(name + ".tmp.", 0) == 0) out.push_back(f);
    return out;
}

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
    EXPECT_TRUE(temporaries(dir.path, "f.bin").empty());
    // Replacement; a ".tmp" of another writer (here an older one's fixed name) is left as it was.
    spit(p + ".tmp", "stale stale stale");
    EXPECT_TRUE(write_file_atomic(p, "two!", 4));
    EXPECT_EQ(slurp(p), (std::vector<uint8_t>{'t', 'w', 'o', '!'}));
    EXPECT_EQ(slurp(p + ".tmp"), slurp_text("stale stale stale"));
    EXPECT_TRUE(temporaries(dir.path, "f.bin").empty());
    // Empty content.
    EXPECT_TRUE(write_file_atomic(p, "", 0));
    EXPECT_TRUE(slurp(p).empty());
}

TEST_F(PathsTest, FailedTemporarySaveLeavesOldContent) {
    const std::string p = dir.path + "keep.bin";
    ASSERT_TRUE(write_file_atomic(p, "old", 3));
    // Something under every name the next write tries: none is opened, and the write fails.
    const std::vector<std::string> taken = occupy_next_temporaries(p);
    EXPECT_FALSE(write_file_atomic(p, "new", 3));
    EXPECT_EQ(slurp(p), (std::vector<uint8_t>{'o', 'l', 'd'}));
    for (const std::string& t : taken) EXPECT_EQ(slurp(t), slurp_text("taken"));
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
    EXPECT_TRUE(temporaries(dir.path, "game.bin").empty());
    EXPECT_EQ(slurp(p), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(PathsTest, FailedRenameKeepsTheNewContentInTmp) {
    // A folder that is not empty under the target's name cannot be renamed over.
    const std::string p = dir.path + "taken";
    ASSERT_EQ(mkdir(p.c_str(), 0700), 0);
    spit(p + "/inside", "x");
    EXPECT_FALSE(write_file_atomic(p, "new", 3));
    const std::vector<std::string> left = temporaries(dir.path, "taken");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(slurp(dir.path + left[0]), (std::vector<uint8_t>{'n', 'e', 'w'}));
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

// Two launchers on one preferences folder save the same battery save over and over: a reader
// always finds one of the two whole saves, never an empty or mixed file.
TEST_F(PathsTest, TwoWritersOfOneFileNeverLeaveItEmptyOrTorn) {
    const std::string p = dir.path + "The Vigil of Embers.srm";
    const size_t kSize = 8192;
    const std::string a(kSize, 'a'), b(kSize, 'b');
    ASSERT_TRUE(write_file_atomic(p, a.data(), a.size()));
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            const std::string& mine = w ? b : a;
            bool ok = true;
            for (int i = 0; i < 300; ++i) ok = write_file_atomic(p, mine.data(), mine.size()) && ok;
            _exit(ok ? 0 : 1);
        }
    }
    int looks = 0, unreadable = 0, torn = 0, running = 2;
    while (running > 0) {
        std::vector<uint8_t> bytes;
        if (!read_file(p, bytes, 1 << 20)) {
            unreadable++;
        } else if (bytes.size() != kSize || std::count(bytes.begin(), bytes.end(), bytes[0]) != ptrdiff_t(kSize)) {
            torn++;
        }
        looks++;
        running = 0;
        for (pid_t w : writers) running += waitpid(w, nullptr, WNOHANG) == 0;
    }
    EXPECT_GT(looks, 10);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(torn, 0) << "of " << looks << " looks";
    EXPECT_TRUE(temporaries(dir.path, "The Vigil of Embers.srm").empty());
}

// What stands under the fixed ".tmp" name is never opened: a FIFO does not make the write wait,
// and a link's target is not truncated. Both stay as they were.
TEST_F(PathsTest, WhatStandsAtTheTmpNameIsLeftAlone) {
    const std::string p = dir.path + "config.ini";
    ASSERT_EQ(mkfifo((p + ".tmp").c_str(), 0600), 0);
    EXPECT_TRUE(returns_promptly([&] { EXPECT_TRUE(write_file_atomic(p, "one", 3)); }, p + ".tmp"))
        << "the write waited on the FIFO";
    EXPECT_EQ(slurp(p), slurp_text("one"));
    struct stat st;
    ASSERT_EQ(lstat((p + ".tmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    const std::string q = dir.path + "The Vigil of Embers.srm", victim = dir.path + "victim";
    spit(victim, "precious");
    ASSERT_EQ(symlink(victim.c_str(), (q + ".tmp").c_str()), 0);
    EXPECT_TRUE(write_file_atomic(q, "save", 4));
    EXPECT_EQ(slurp(q), slurp_text("save"));
    EXPECT_EQ(slurp(victim), slurp_text("precious"));
    ASSERT_EQ(lstat((q + ".tmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// At start-up the temporaries an ended run left behind go; those of a running process and every
// other file stay.
TEST_F(PathsTest, StaleTemporariesOfEndedRunsAreRemoved) {
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), alive = std::to_string(getppid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"config.ini.tmp." + dead + "-1", true},
        {"The Vigil of Embers.srm.tmp." + dead + "-7", true},
        {"original.nes.tmp." + dead + "-2", true},
        {"The Vigil of Embers.nes.tmp." + dead + "-3", true},
        {"menu.wav.tmp." + dead + "-4", true},                            // a recorder's output
        {"menu.wav.tmp." + alive + "-4.tmp." + dead + "-1", true},        // that recorder's temporary
        {"config.ini.tmp." + alive + "-1", false},                        // a running launcher's
        {"config.ini.tmp", false},                                        // not a name of ours
        {"config.ini.tmp." + dead, false},
        {"notes.txt.tmp." + dead + "-1", false},                          // not a file of ours
        {"config.ini", false},
    };
    for (const auto& c : cases) spit(pref + c.name, "x");
    remove_stale_temporaries();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << c.name);
        EXPECT_EQ(file_exists(pref + c.name), !c.removed);
        platform_remove_path(pref + c.name);
    }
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
