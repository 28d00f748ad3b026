// Recorder mode ("--musica-gravar ROM OUT") as a real child process against our libretro core:
// the WAV layout, the cut and the cross-fade, every exit code with its standard-error text, and
// the player recording through it after an installation.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/paths.h"
#include "music/music.h"
#include "platform/files.h"
#include "test_support.h"
#include "wav_check.h"

extern char** environ;

namespace {

const char* const kRecorder = VIGIL_RECORDER_EXE;              // the launcher (or its stand-in driver)
const char* const kScriptRecorder = VIGIL_SCRIPT_RECORDER_EXE;  // reads musica.json from VIGIL_TEST_MUSICA
const char* const kGame = VIGIL_STANDIN_GAME;

struct ChildRun {
    int code = -1;
    std::string err;  // standard error
};

// [SECTION] Running the recorder
// Runs `args` (args[0] is the program) with this environment, where the "KEY=value" entries of
// `env` are added or replace this process's (a later entry wins); standard output is dropped,
// standard error is captured.
ChildRun run(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir) {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) envs.push_back(*e);
    for (const std::string& mine : env) {
        const std::string key = mine.substr(0, mine.find('=') + 1);
        for (std::string& e : envs) {
            if (e.compare(0, key.size(), key) == 0) e.clear();
        }
        envs.push_back(mine);
    }
    envs.erase(std::remove(envs.begin(), envs.end(), std::string()), envs.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const std::string err_path = dir + "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ChildRun result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    const std::vector<uint8_t> err = slurp(err_path);
    result.err.assign(err.begin(), err.end());
    return result;
}

int16_t sample_at(const std::vector<uint8_t>& f, size_t frame, int ch) {
    return int16_t(u16_at(f, 56 + frame * 4 + size_t(ch) * 2));
}

std::string script_json(int64_t start, int64_t loop_start, int64_t loop_end) {
    return "{\"script\": [[100, 8], [400, 8], [450, 8], [470, 8], [490, 8], [510, 8], [530, 8]], \"startSample\": " +
           std::to_string(start) + ", \"loopStart\": " + std::to_string(loop_start) +
           ", \"loopEnd\": " + std::to_string(loop_end) + "}";
}

// Sample frames our core has delivered after `frames` video frames at `rate` (its documented count).
int64_t core_frames_after(int64_t frames, double rate) { return int64_t(std::floor(double(frames) * rate / 60.0988)); }

// Checks a recording cut at (start, loop_start, loop_end) with fade n against `ref`, a recording of
// the same core run whose data begins at capture frame 0 and is unfaded up to `ref_raw_end`.
// Returns how many samples the fade changed.
size_t expect_cut_and_fade(const std::vector<uint8_t>& f, const std::vector<uint8_t>& ref, int64_t ref_raw_end,
                           int64_t start, int64_t loop_start, int64_t loop_end, int64_t n) {
    EXPECT_LE(loop_end, ref_raw_end);
    EXPECT_GE(ref.size(), 56 + size_t(ref_raw_end) * 4);
    if (ref.size() < 56 + size_t(ref_raw_end) * 4 || f.size() < 56 + size_t(loop_end - start) * 4) return 0;
    const size_t frames = size_t(loop_end - start);
    size_t mismatched = 0, faded_differently = 0, heard = 0;
    for (size_t k = 0; k < frames; k++) {
        const size_t capture = size_t(start) + k;
        for (int ch = 0; ch < 2; ch++) {
            int16_t want = sample_at(ref, capture, ch);
            if (int64_t(capture) >= loop_end - n) {
                const int64_t j = int64_t(capture) - (loop_end - n);
                const double w = double(j) / double(n);
                const double a = want, b = sample_at(ref, size_t(loop_start - n + j), ch);
                double v = std::trunc(a * (1.0 - w) + b * w);
                v = std::fmax(-32768.0, std::fmin(32767.0, v));
                if (int16_t(v) != want) faded_differently++;
                want = int16_t(v);
            }
            if (sample_at(f, k, ch) != want) mismatched++;
            if (want != 0) heard++;
        }
    }
    EXPECT_EQ(mismatched, 0u);
    EXPECT_GT(heard, frames);  // the cut holds the tune, not silence
    return faded_differently;
}

// [SECTION] Fixture
class RecorderStandInCore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(file_exists(kGame)) << kGame;
        env = {"XDG_DATA_HOME=" + prefs.path, "LANG=en_US.UTF-8", "LANGUAGE=en"};
    }
    ChildRun record(const std::vector<std::string>& extra_env, const std::string& out, const char* exe = kRecorder,
               const std::string& rom = kGame) {
        std::vector<std::string> e(env);
        e.insert(e.end(), extra_env.begin(), extra_env.end());
        return run({exe, "--musica-gravar", rom, out}, e, work.path);
    }
    // The script recorder with musica.json = `json`.
    ChildRun record_script(const std::string& json, const std::string& out,
                           const std::vector<std::string>& extra_env = {}, const char* exe = kScriptRecorder) {
        spit(work.path + "musica.json", json);
        std::vector<std::string> e(extra_env);
        e.push_back("VIGIL_TEST_MUSICA=" + work.path + "musica.json");
        return record(e, out, exe);
    }
    // A copy of `exe` alone in a folder of its own, so that it finds no core beside it.
    std::string lonely_copy(const char* exe) {
        const std::string dir = work.path + "alone/";
        std::filesystem::create_directories(dir);
        const std::string copy = dir + std::filesystem::path(exe).filename().string();
        if (!file_exists(copy)) std::filesystem::copy_file(exe, copy);
        return copy;
    }
    TempDir prefs, work;
    std::vector<std::string> env;
};

}  // namespace

// [SECTION] The embedded script
TEST_F(RecorderStandInCore, EmbeddedScriptAt48000) {
    const std::string out = work.path + "menu.tmp.wav";
    const ChildRun r = record({}, out);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<uint8_t> f = slurp(out);
    ASSERT_EQ(f.size(), 5684000u);
    expect_header(f, 48000, 400069, 5683944);

    // The same core run cut from capture frame 0 with a loop ending 480 frames later than the
    // embedded one: its data is the raw capture up to the embedded loopEnd.
    const std::string ref_out = work.path + "ref.wav";
    const ChildRun ref = record_script(script_json(0, 1000, 1885029 + 480), ref_out);
    ASSERT_EQ(ref.code, 0) << ref.err;
    const std::vector<uint8_t> capture = slurp(ref_out);
    expect_cut_and_fade(f, capture, 1885029, 464043, 864112, 1885029, 480);

    // The tune begins with the Start press held on frame 100, so frames 0..99 are silent.
    const size_t tune_start = size_t(core_frames_after(100, 48000.0));
    bool silent_before = true;
    for (size_t k = 0; k < tune_start; k++)
        silent_before = silent_before && sample_at(capture, k, 0) == 0 && sample_at(capture, k, 1) == 0;
    EXPECT_TRUE(silent_before);
    bool heard_after = false;
    for (size_t k = tune_start; k < tune_start + 800; k++) heard_after = heard_after || sample_at(capture, k, 0) != 0;
    EXPECT_TRUE(heard_after);
}

TEST_F(RecorderStandInCore, CoreAt44100) {
    const std::string out = work.path + "menu.tmp.wav";
    const ChildRun r = record({"VIGIL_CORE_RATE=44100"}, out);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<uint8_t> f = slurp(out);
    expect_header(f, 44100, 400069, 5683944);
    ASSERT_EQ(u32_at(f, 28), 176400u);

    const std::string ref_out = work.path + "ref.wav";
    const ChildRun ref = record_script(script_json(0, 1000, 1885029 + 441), ref_out, {"VIGIL_CORE_RATE=44100"});
    ASSERT_EQ(ref.code, 0) << ref.err;
    const std::vector<uint8_t> capture = slurp(ref_out);
    expect_cut_and_fade(f, capture, 1885029, 464043, 864112, 1885029, 441);
}

// A loop that is not a whole period of the tune, so that the fade visibly changes samples.
TEST_F(RecorderStandInCore, FadeBlendsTowardTheSoundBeforeTheLoop) {
    const int64_t start = 90000, loop_start = 150000, loop_end = 260003;
    const std::string out = work.path + "menu.tmp.wav";
    const ChildRun r = record_script(script_json(start, loop_start, loop_end), out);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<uint8_t> f = slurp(out);
    expect_header(f, 48000, uint32_t(loop_start - start), uint32_t((loop_end - start) * 4));

    const ChildRun ref = record_script(script_json(0, 1000, loop_end + 480), work.path + "ref.wav");
    ASSERT_EQ(ref.code, 0) << ref.err;
    const std::vector<uint8_t> capture = slurp(work.path + "ref.wav");
    EXPECT_GT(expect_cut_and_fade(f, capture, loop_end, start, loop_start, loop_end, 480), 100u);
    // The loop's last frame carries weight 479/480 of the frame just before loopStart.
    const size_t last = size_t(loop_end - start - 1);
    const double a = sample_at(capture, size_t(loop_end - 1), 0), b = sample_at(capture, size_t(loop_start - 1), 0);
    ASSERT_NE(a, b);
    EXPECT_EQ(sample_at(f, last, 0), int16_t(std::trunc(a * (1.0 - 479.0 / 480.0) + b * (479.0 / 480.0))));
    // Before the fade the loop is the capture itself.
    EXPECT_EQ(sample_at(f, last - 480, 1), sample_at(capture, size_t(loop_end - 481), 1));
}

// [SECTION] Exit codes
TEST_F(RecorderStandInCore, TooFewArgumentsExit2) {
    const std::vector<std::vector<std::string>> cases = {
        {kRecorder, "--musica-gravar"},
        {kRecorder, "--musica-gravar", kGame},
    };
    int n = 0;
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++);
        const ChildRun r = run(args, env, work.path);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, "");
        size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(work.path))
            files += e.path().filename() != "stderr.txt";
        EXPECT_EQ(files, 0u);
    }
}

TEST_F(RecorderStandInCore, InvalidScriptExit3) {
    const struct { const char* label; std::string json; } cases[] = {
        {"no script member", "{\"startSample\": 0, \"loopStart\": 1000, \"loopEnd\": 3000}"},
        {"startSample missing", "{\"script\": [[100, 8]], \"loopStart\": 1000, \"loopEnd\": 3000}"},
        {"startSample negative",
         "{\"script\": [[100, 8]], \"startSample\": -5, \"loopStart\": 1000, \"loopEnd\": 3000}"},
        {"loopStart equal to startSample", script_json(1000, 1000, 3000)},
        {"loopEnd missing", "{\"script\": [[100, 8]], \"startSample\": 0, \"loopStart\": 1000}"},
        {"loopEnd equal to loopStart", script_json(0, 1000, 1000)},
        {"only malformed pairs",
         "{\"script\": [[100], [x, 8], [5 8]], \"startSample\": 0, \"loopStart\": 1000, \"loopEnd\": 3000}"},
        {"empty script", "{\"script\": [], \"startSample\": 0, \"loopStart\": 1000, \"loopEnd\": 3000}"},
        {"loop shorter than the fade", script_json(0, 1000, 1479)},
        {"loopStart below the fade length", script_json(0, 479, 3000)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << c.label);
        const std::string out = work.path + "out.wav";
        const ChildRun r = record_script(c.json, out);
        EXPECT_EQ(r.code, 3);
        EXPECT_EQ(r.err, "musica.json invalido\n");
        EXPECT_FALSE(file_exists(out));
    }
}

// Our core's tune begins with the first frame on which Start (mask bit 3) is held, and no later
// press changes it: where the tune begins tells which frame first had bit 3 in its mask.
TEST_F(RecorderStandInCore, PressesHoldTheirMaskForSixFrames) {
    const int64_t loop_end = core_frames_after(400, 48000.0);
    const struct { const char* label; const char* pairs; int64_t tune_frame; } cases[] = {
        {"held from the pair's frame", "[100, 8]", 100},
        {"frame + 5 is held", "[-5, 8], [300, 8]", 0},
        {"frame + 6 is not", "[-6, 8], [300, 8]", 300},
        {"masks OR-ed, Start read last", "[100, 1], [100, 8], [300, 8]", 100},
        {"masks OR-ed, Start read first", "[100, 8], [100, 1], [300, 8]", 100},
        {"overlapping windows", "[95, 1], [97, 8], [99, 2], [300, 8]", 97},
        {"only the low 16 bits count", "[100, 65536], [150, 65544], [300, 8]", 150},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << c.label);
        const std::string json = std::string("{\"script\": [") + c.pairs +
                                 "], \"startSample\": 0, \"loopStart\": 1000, \"loopEnd\": " +
                                 std::to_string(loop_end) + "}";
        const std::string out = work.path + "out.wav";
        const ChildRun r = record_script(json, out);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::vector<uint8_t> f = slurp(out);
        ASSERT_EQ(f.size(), 56 + size_t(loop_end) * 4);
        const size_t tune = size_t(core_frames_after(c.tune_frame, 48000.0));
        size_t first_heard = f.size();
        for (size_t k = 0; k < size_t(loop_end) && first_heard == f.size(); k++) {
            if (sample_at(f, k, 0) != 0 || sample_at(f, k, 1) != 0) first_heard = k;
        }
        EXPECT_GE(first_heard, tune);
        EXPECT_LT(first_heard, tune + 800);  // within the frame's own sound
    }
}

// A core whose pad starts unplugged (as Nestopia's does) hears the script only when the recorder
// plugs the pad in before the first frame: Start held on frame 0 must start the tune there.
TEST_F(RecorderStandInCore, PadIsPluggedBeforeTheFirstFrame) {
    const int64_t loop_end = core_frames_after(60, 48000.0);
    const std::string json = "{\"script\": [[-5, 8]], \"startSample\": 0, \"loopStart\": 1000, \"loopEnd\": " +
                             std::to_string(loop_end) + "}";
    const std::string out = work.path + "out.wav";
    const ChildRun r = record_script(json, out, {"VIGIL_CORE_UNPLUGGED=1"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<uint8_t> f = slurp(out);
    ASSERT_EQ(f.size(), 56 + size_t(loop_end) * 4);
    bool heard = false;
    for (size_t k = 0; k < 800 && !heard; k++) heard = sample_at(f, k, 0) != 0 || sample_at(f, k, 1) != 0;
    EXPECT_TRUE(heard) << "no tune within the first frame's sound";
}

// The fade's length is known only once the core reported its rate, so a script refused for the
// fade alone meets the core first; every other script check comes before the core, and all of
// them before the first frame and the save.
TEST_F(RecorderStandInCore, ExitOrderOfTheScriptChecks) {
    const std::string lonely = lonely_copy(kScriptRecorder);
    const std::string missing_core = "Emulator not found: " + work.path + "alone/nestopia_libretro.so\n";
    const std::string invalid = "musica.json invalido\n";
    const std::string loop_too_short = script_json(0, 1000, 1479);
    const std::string no_dir = work.path + "no-such-folder/out.wav";
    const struct { const char* label; std::string exe, json, out, env; int code; std::string err; } cases[] = {
        {"invalid by the rules, no core", lonely, script_json(0, 1000, 1000), "", "", 3, invalid},
        {"no pair, no core", lonely, "{\"script\": [[1]], \"startSample\": 0, \"loopStart\": 1000, \"loopEnd\": 3000}",
         "", "", 3, invalid},
        {"too short for the fade, no core", lonely, loop_too_short, "", "", 4, missing_core},
        {"too short for the fade, silent core", kScriptRecorder, loop_too_short, "", "VIGIL_CORE_SILENT=1", 3, invalid},
        {"too short for the fade, unwritable output", kScriptRecorder, loop_too_short, no_dir, "", 3, invalid},
        {"a 460-frame loop at 48000 Hz (n = 480)", kScriptRecorder, script_json(0, 460, 920), "", "", 3, invalid},
        {"the same loop at 44100 Hz (n = 441)", kScriptRecorder, script_json(0, 460, 920), "",
         "VIGIL_CORE_RATE=44100", 0, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << c.label);
        const std::string out = c.out.empty() ? work.path + "out" + std::to_string(n) + ".wav" : c.out;
        std::vector<std::string> extra;
        if (!c.env.empty()) extra.push_back(c.env);
        const ChildRun r = record_script(c.json, out, extra, c.exe.c_str());
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(file_exists(out), c.code == 0);
    }
}

TEST_F(RecorderStandInCore, ScriptAtTheFadeLimitsRecords) {
    // loopStart = n and a loop of exactly n frames: the smallest script the fade can serve.
    const struct { const char* label; std::string json; uint32_t loop, bytes; } cases[] = {
        {"loopStart = n, loop = n", script_json(0, 480, 960), 480, 960 * 4},
        {"spaced pairs and other members", "{ \"script\" : [ [ 100 , 8 ] ,[400,8]], \"x\": [1], \"startSample\":10,"
                                            "\"loopStart\" :  2000, \"loopEnd\":+2600}", 1990, 2590 * 4},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << c.label);
        const std::string out = work.path + "out.wav";
        const ChildRun r = record_script(c.json, out);
        ASSERT_EQ(r.code, 0) << r.err;
        expect_header(slurp(out), 48000, c.loop, c.bytes);
    }
}

TEST_F(RecorderStandInCore, CoreFailureExit4WithItsText) {
    // The launcher copied alone into a folder finds no core beside it.
    const std::string lonely = work.path + "alone/";
    std::filesystem::create_directories(lonely);
    const std::string exe = lonely + std::filesystem::path(kRecorder).filename().string();
    std::filesystem::copy_file(kRecorder, exe);
    spit(work.path + "junk.nes", "not a game");
    const struct { const char* label; std::string exe, rom, lang, err; } cases[] = {
        {"no core library", exe, kGame, "en_US.UTF-8", "Emulator not found: " + lonely + "nestopia_libretro.so\n"},
        {"unreadable ROM", kRecorder, work.path + "missing.nes", "en_US.UTF-8", "Couldn't read the game.\n"},
        {"ROM the core refuses", kRecorder, work.path + "junk.nes", "en_US.UTF-8", "The emulator refused the ROM.\n"},
        {"in Portuguese", kRecorder, work.path + "missing.nes", "pt_BR.UTF-8", "Não consegui ler o jogo.\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << c.label);
        const std::string out = work.path + "out.wav";
        const ChildRun r = record({"LANG=" + c.lang, "LANGUAGE="}, out, c.exe.c_str(), c.rom);
        EXPECT_EQ(r.code, 4);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(file_exists(out));
    }
}

TEST_F(RecorderStandInCore, SilentCoreExit5) {
    const std::string out = work.path + "out.wav";
    const ChildRun r = record({"VIGIL_CORE_SILENT=1"}, out);
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(file_exists(out));
}

TEST_F(RecorderStandInCore, GivesUpAfterExactly36000Frames) {
    // Our core has delivered C(36000) sample frames after 36,000 frames: a script that needs
    // exactly that many records; one that needs one frame more ends with 5.
    const int64_t enough = core_frames_after(36000, 48000.0);
    const struct { int64_t needed; int code; } cases[] = {{enough, 0}, {enough + 1, 5}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++);
        const int64_t loop_end = c.needed - 4096;
        const std::string out = work.path + "out" + std::to_string(n) + ".wav";
        const ChildRun r = record_script(script_json(loop_end - 2000, loop_end - 1000, loop_end), out);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(file_exists(out), c.code == 0);
    }
}

TEST_F(RecorderStandInCore, UnwritableOutputExit6) {
    const ChildRun r = record({}, work.path + "no-such-folder/menu.tmp.wav");
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(r.err, "");
}

// [SECTION] The player with the real recorder child
TEST(RecorderChild, InstallationRecordsAndPlaysTheTitleMusic) {
    static TempDir root;
    set_pref_root(root.path);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    exe_path_str = kRecorder;
    std::filesystem::copy_file(kGame, installed_rom_path());
    spit(menu_music_path(), "music of the game installed before");

    music_discard();  // what the installer does after writing the game
    music_spawn_recorder();
    ASSERT_NE(recorder_process, nullptr);
    for (int i = 0; i < 3000 && recorder_process; i++) {
        music_update(true, 1.0f);
        if (recorder_process) SDL_Delay(5);
    }
    ASSERT_EQ(recorder_process, nullptr);
    EXPECT_TRUE(music_loaded);
    EXPECT_TRUE(music_playing);
    for (const std::string& name : platform_list_regular_files(pref_path()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " was left behind";
    EXPECT_EQ(slurp(menu_music_path()).size(), 5684000u);
    EXPECT_EQ(music_rate, 48000);
    EXPECT_EQ(music_loop_frame, 400069u);
    EXPECT_EQ(music_samples.size(), 2u * (1885029 - 464043));
    music_discard();
    SDL_Quit();
}
