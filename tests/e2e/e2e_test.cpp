// The built launcher end to end under the virtual display: the test script and its screenshots,
// the first argument, the recorder branch, and what quitting writes.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "launcher_support.h"

namespace fs = std::filesystem;

namespace {

class LauncherE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SDL_Init(SDL_INIT_VIDEO); }
    static void TearDownTestSuite() { SDL_Quit(); }
    LauncherHome home;
};
// The cases that read our core's own picture (its joypad boxes).
using LauncherE2EStandInCore = LauncherE2E;

// The window the launcher opens on this display, in pixels (no high-density scaling under Xvfb).
WindowSize expected_window() {
    SDL_DisplayMode mode;
    const int height = SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.h : 0;
    SDL_Rect usable{0, 0, 0, 0};
    SDL_GetDisplayUsableBounds(0, &usable);
    return app_window_size(0.0f, height, usable.w, usable.h);
}

bool any_lit_pixel(const Shot& shot) {
    for (size_t i = 0; i < shot.rgba.size(); i += 4)
        if (shot.rgba[i] > 16 || shot.rgba[i + 1] > 16 || shot.rgba[i + 2] > 16) return true;
    return false;
}

std::string pixel_text(const uint8_t* p) {
    return "rgb " + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

size_t bmp_count(const std::string& dir) {
    size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().extension() == ".bmp") ++n;
    return n;
}

TEST_F(LauncherE2EStandInCore, ExampleScriptWritesPanelAndGameShotsAtWindowSize) {
    home.install();
    const std::string script = "0:video;30:shot=panel;31:close;60:play;300:pad=8;305:pad=0;600:shot=game;601:quit";
    ASSERT_EQ(launcher_run(home.run(script)), 0);
    const WindowSize size = expected_window();
    const Shot panel = load_shot(home.shots() + "/panel.bmp");
    const Shot game = load_shot(home.shots() + "/game.bmp");
    ASSERT_TRUE(panel.ok());
    ASSERT_TRUE(game.ok());
    EXPECT_EQ(panel.width, size.width);
    EXPECT_EQ(panel.height, size.height);
    EXPECT_EQ(game.width, size.width);
    EXPECT_EQ(game.height, size.height);
    EXPECT_TRUE(any_lit_pixel(panel)) << "the settings panel draws nothing";
    // Our core's picture: all 16 joypad boxes dark (nothing held at 600), a picture behind them.
    for (int id = 0; id < 16; ++id) EXPECT_TRUE(pad_box_dark(game, id)) << "box " << id;
    const uint8_t* tile = game_pixel(game, 128, 100);
    EXPECT_NE(tile[0] | tile[1] | tile[2], 0) << "no game picture";
    EXPECT_EQ(bmp_count(home.shots()), 2u);
}

TEST_F(LauncherE2EStandInCore, ForcedPadBitsLightTheGamesButtons) {
    home.install();
    // Iterations are drawn frames; 60 of them leave the core time for several frames.
    const std::string script =
        "0:play;100:pad=8;160:shot=start;161:pad=-1;220:shot=all;221:pad=65536;280:shot=none;281:pad=0;282:quit";
    ASSERT_EQ(launcher_run(home.run(script)), 0);
    const Shot start = load_shot(home.shots() + "/start.bmp");
    const Shot all = load_shot(home.shots() + "/all.bmp");
    const Shot none = load_shot(home.shots() + "/none.bmp");
    ASSERT_TRUE(start.ok() && all.ok() && none.ok());
    for (int id = 0; id < 16; ++id) {
        SCOPED_TRACE(testing::Message() << "box " << id);
        EXPECT_EQ(pad_box_lit(start, id), id == 3);  // Start is joypad id 3 (bit 8)
        EXPECT_TRUE(pad_box_lit(all, id)) << pixel_text(game_pixel(all, 16 + 14 * id + 6, 202));  // pad=-1: all 16 bits
        EXPECT_TRUE(pad_box_dark(none, id));         // pad=65536 holds none
    }
}

TEST_F(LauncherE2E, FilterIsStoredUnboundedAndBoundedOnTheNextStart) {
    home.install();
    ASSERT_EQ(launcher_run(home.run("5:filter=9;6:quit")), 0);
    EXPECT_EQ(ini_value(read_text(home.pref() + "config.ini"), "filter"), "9");
    ASSERT_EQ(launcher_run(home.run("0:quit")), 0);
    EXPECT_EQ(ini_value(read_text(home.pref() + "config.ini"), "filter"), "3");
}

TEST_F(LauncherE2E, ShotNamesArePathsInsideTheShotFolder) {
    fs::create_directories(home.shots() + "/a");
    ASSERT_EQ(launcher_run(home.run("1:shot=a/b;2:shot=c/d;3:shot=;4:quit")), 0);
    EXPECT_TRUE(load_shot(home.shots() + "/a/b.bmp").ok());
    EXPECT_FALSE(fs::exists(home.shots() + "/c"));
    EXPECT_EQ(bmp_count(home.shots()), 1u);
}

TEST_F(LauncherE2E, WithoutShotFolderNothingIsWritten) {
    LauncherRun run = home.run("1:shot=x;2:shot=/x;3:quit");
    run.unset.push_back("VIGIL_SAIDA");
    ASSERT_EQ(launcher_run(run), 0);
    EXPECT_EQ(bmp_count(home.dir.path), 0u);
    EXPECT_FALSE(fs::exists("/x.bmp"));
}

TEST_F(LauncherE2E, TokenCasesRunOrAreIgnored) {
    // Whether a game was started shows in the battery save that only a started game writes.
    struct Case {
        const char* script;
        bool plays;
    } cases[] = {
        {"x:play;3:quit", true},                        // no number reads as 0
        {"10 : play;10:PLAY;10:;12:quit", false},       // " play", "PLAY" and "" are no commands
        {";;2:pla:y;:;2:play:;3:quit", false},          // empty tokens, no such commands
        {"-1:play;4:quit;4:play", true},                // never reached; same number in order
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++ << ": " << c.script);
        LauncherHome h;
        h.install();
        ASSERT_EQ(launcher_run(h.run(c.script)), 0);
        EXPECT_EQ(file_exists(h.pref() + "The Vigil of Embers.srm"), c.plays);
    }
}

// Without a display SDL 2 would fall back to a driver that shows nothing; outside test mode the
// launcher ends at once instead, and says why in its log (no box can show either). A driver that
// SDL_VIDEODRIVER names is still taken: the dummy one then fails on OpenGL.
TEST_F(LauncherE2E, WithoutADisplayItEndsWithOneAndLogsTheVideoFailure) {
    std::error_code ec;  // no /dev/dri: no such device
    for (const auto& e : fs::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("card", 0) == 0 && access(e.path().c_str(), R_OK | W_OK) == 0)
            GTEST_SKIP() << "SDL could draw on " << e.path() << " without a display server";
    struct Case {
        const char* driver;  // SDL_VIDEODRIVER, null: unset
        const char* logged;  // in SDL's log line of the failure
    } cases[] = {
        {nullptr, "x11,"},  // the drivers that show something, none of them available
        {"dummy", "(dummy)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver ? c.driver : "unset");
        LauncherRun run = home.run("");
        run.unset = {"DISPLAY", "WAYLAND_DISPLAY", "VIGIL_TESTE"};
        if (c.driver) {
            run.env["SDL_VIDEODRIVER"] = c.driver;
        } else {
            run.unset.push_back("SDL_VIDEODRIVER");
        }
        run.output = home.dir.path + "log.txt";
        EXPECT_EQ(launcher_run(run, 30000), 1) << "-1: still running after 30 s";
        const std::string log = read_text(run.output);
        const size_t line = log.find("INFO: ");
        ASSERT_NE(line, std::string::npos) << log;
        EXPECT_NE(log.find(c.logged, line), std::string::npos) << log;
        EXPECT_NE(log.find("not available", line), std::string::npos) << log;
    }
}

TEST_F(LauncherE2E, FirstArgumentInstallsBeforeTheLoop) {
    ASSERT_EQ(launcher_run(home.run("0:quit", {standin_base_rom()})), 0);
    EXPECT_EQ(slurp(home.pref() + "The Vigil of Embers.nes"), slurp(installed_pref() + "The Vigil of Embers.nes"));
    EXPECT_TRUE(file_exists(home.pref() + "original.nes"));
}

TEST_F(LauncherE2E, InvalidFirstArgumentInstallsNothing) {
    spit(home.dir.path + "bad.nes", std::string(4096, 'x'));
    ASSERT_EQ(launcher_run(home.run("0:quit", {home.dir.path + "bad.nes"})), 0);
    EXPECT_FALSE(file_exists(home.pref() + "The Vigil of Embers.nes"));
    EXPECT_FALSE(file_exists(home.pref() + "original.nes"));
}

// A FIFO in place of the player's file, config.ini or the battery save is refused, never waited
// on: the launcher starts, runs the game and quits, writing its settings over the FIFO.
TEST_F(LauncherE2E, FifosInPlaceOfItsFilesDoNotHangTheLauncher) {
    home.install();
    const std::string fifos[] = {home.pref() + "config.ini", home.pref() + "The Vigil of Embers.srm",
                                 home.dir.path + "offered.nes"};
    for (const std::string& f : fifos) {
        fs::remove(f);
        ASSERT_EQ(mkfifo(f.c_str(), 0600), 0) << f;
    }
    ASSERT_EQ(launcher_run(home.run("0:play;45:quit", {fifos[2]}), 30000), 0) << "the launcher hung or failed";
    EXPECT_TRUE(fs::is_regular_file(fifos[0]));
    EXPECT_TRUE(fs::is_regular_file(fifos[1])) << "the game did not run";  // a save unlike the file's
}

TEST_F(LauncherE2E, DashArgumentIsNotOffered) {
    // A valid ROM under the name "-x" in the working folder: offered, it would be installed.
    fs::copy_file(standin_base_rom(), home.dir.path + "-x");
    ASSERT_EQ(launcher_run(home.run("0:quit", {"-x"})), 0);
    EXPECT_FALSE(file_exists(home.pref() + "The Vigil of Embers.nes"));
}

TEST_F(LauncherE2E, RecorderModeRunsWithoutAWindow) {
    home.install();
    LauncherRun run = home.run("");
    run.unset.push_back("DISPLAY");  // any window would fail to open
    run.args = {"--musica-gravar"};
    EXPECT_EQ(launcher_run(run), 2) << "too few arguments";
    const std::string wav = home.dir.path + "out.wav";
    run.args = {"--musica-gravar", home.pref() + "The Vigil of Embers.nes", wav};
    EXPECT_EQ(launcher_run(run), 0);
    EXPECT_GT(slurp(wav).size(), 44u);
}

TEST_F(LauncherE2E, QuitWhileRunningWritesSettingsAndChangedBatterySave) {
    home.install();
    const std::string srm = home.pref() + "The Vigil of Embers.srm";
    spit(srm, std::string(8192, '\0'));
    // A pressed (bit 256) while the game runs changes the battery RAM; quitting well before the
    // 60th emulator frame leaves the write to the shut-down.
    ASSERT_EQ(launcher_run(home.run("0:play;5:pad=256;40:pad=0;45:quit")), 0);
    const std::vector<uint8_t> save = slurp(srm);
    ASSERT_EQ(save.size(), 8192u);
    EXPECT_GE(save[0], 1) << "the A presses were not saved";
    EXPECT_TRUE(file_exists(home.pref() + "config.ini"));
}

TEST_F(LauncherE2EStandInCore, PadIsPluggedForACoreThatStartsUnplugged) {
    // This variant of our core reads no pad unless port 0 was set to a joypad before its first
    // frame, as Nestopia reads none until a pad is plugged in.
    home.install();
    LauncherRun run = home.run("0:play;5:pad=256;40:pad=0;45:quit");
    run.env["VIGIL_CORE_UNPLUGGED"] = "1";
    ASSERT_EQ(launcher_run(run), 0);
    const std::vector<uint8_t> save = slurp(home.pref() + "The Vigil of Embers.srm");
    ASSERT_EQ(save.size(), 8192u);
    EXPECT_EQ(save[0], 1) << "the A press did not reach the game";
}

TEST_F(LauncherE2E, UnchangedBatterySaveIsNotRewritten) {
    home.install();
    const std::string srm = home.pref() + "The Vigil of Embers.srm";
    ASSERT_EQ(launcher_run(home.run("0:play;45:quit")), 0);  // makes the save the core starts with
    struct stat before {};
    ASSERT_EQ(stat(srm.c_str(), &before), 0);
    ASSERT_EQ(launcher_run(home.run("0:play;45:quit")), 0);
    struct stat after {};
    ASSERT_EQ(stat(srm.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the save was written again";
}

// Temporaries a killed run left behind are gone after the next start; another file under a
// ".tmp" name (here a FIFO under the fixed one) is left alone, and nothing waits on it.
TEST_F(LauncherE2E, TemporariesOfAKilledRunAreRemovedAtTheNextStart) {
    home.install();
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone);
    const std::vector<std::string> stale = {"config.ini.tmp." + dead + "-3",
                                            "The Vigil of Embers.srm.tmp." + dead + "-9",
                                            "menu.wav.tmp." + dead + "-1"};
    for (const std::string& name : stale) spit(home.pref() + name, std::string(100, 'x'));
    const std::string fifo = home.pref() + "config.ini.tmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(launcher_run(home.run("2:quit")), 0);
    for (const std::string& name : stale) EXPECT_FALSE(file_exists(home.pref() + name)) << name;
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(file_exists(home.pref() + "config.ini"));
}

// [SECTION] What the built program holds

// The symbol lines `nm` prints for `args` (a file with its options); empty when nm did not run.
std::vector<std::string> nm_lines(const std::string& args) {
    std::vector<std::string> lines;
    FILE* f = popen(("nm " + args + " 2>/dev/null").c_str(), "r");
    if (!f) return lines;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) lines.emplace_back(line);
    return pclose(f) == 0 ? lines : std::vector<std::string>();
}

// The program starts no thread of its own: none of its components asks for a call that makes one.
// (The platform layer's dialog worker stands in for the thread SDL 3 runs its dialog on; SDL's
// audio thread and the GL driver's threads are started inside those libraries.)
TEST(LauncherBinary, StartsNoThreadOfItsOwn) {
    const std::string components = VIGIL_PROGRAM_LIBRARIES;
    size_t from = 0;
    for (size_t end; from < components.size(); from = end + 1) {
        end = components.find('|', from);
        if (end == std::string::npos) end = components.size();
        const std::string library = components.substr(from, end - from);
        SCOPED_TRACE(library);
        const std::vector<std::string> imports = nm_lines("--undefined-only '" + library + "'");
        ASSERT_FALSE(imports.empty());
        for (const char* call : {"_ZNSt6thread15_M_start_thread", "pthread_create", "thrd_create", "SDL_CreateThread"})
            for (const std::string& line : imports) EXPECT_EQ(line.find(call), std::string::npos) << line;
    }
}

// The CRC-32 tables are constants: its object holds no writable data (nothing built on first use).
TEST(LauncherBinary, TheCrcTablesAreConstants) {
    const std::vector<std::string> lines = nm_lines("'" VIGIL_ROM_LIBRARY "'");
    bool in_crc = false, seen = false;
    for (const std::string& line : lines) {
        if (line.find(".o:") != std::string::npos) in_crc = line.rfind("crc32.cpp.o:", 0) == 0;
        if (!in_crc || line.size() < 19) continue;
        seen = true;
        const char kind = line[17];  // "<address> <kind> <name>"
        EXPECT_TRUE(kind != 'b' && kind != 'B' && kind != 'd' && kind != 'D') << line;
    }
    EXPECT_TRUE(seen) << "no crc32 object in " << VIGIL_ROM_LIBRARY;
}

}  // namespace
