// Title-music player: loading "menu.wav", the stream callback, gain, pause, rewind, discard, and
// the recorder child (a real child process: small shell scripts standing in for the recorder).
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/paths.h"
#include "music/music.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

// [SECTION] WAV builders
std::string u32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; i++) s.push_back(char(v >> (8 * i)));
    return s;
}
std::string chunk(const char* id, const std::string& body, int64_t declared = -1) {
    return std::string(id, 4) + u32(uint32_t(declared < 0 ? body.size() : uint64_t(declared))) + body;
}
std::string fmt_chunk(uint32_t rate) {
    std::string b = std::string("\x01\x00\x02\x00", 4) + u32(rate) + u32(rate * 4) + std::string("\x04\x00\x10\x00", 4);
    return chunk("fmt ", b);
}
std::string loop_chunk(uint32_t frame) { return chunk("loop", u32(frame)); }
// Frame k holds left = k + 1, right = -(k + 1), so a played frame tells which one it was.
std::string frames_bytes(int frames) {
    std::string s;
    for (int k = 0; k < frames; k++) {
        const int16_t l = int16_t(k + 1), r = int16_t(-(k + 1));
        s += char(uint16_t(l) & 0xFF);
        s += char(uint16_t(l) >> 8);
        s += char(uint16_t(r) & 0xFF);
        s += char(uint16_t(r) >> 8);
    }
    return s;
}
std::string riff(const std::string& chunks) { return "RIFF" + u32(uint32_t(4 + chunks.size())) + "WAVE" + chunks; }
std::string wav(uint32_t rate, uint32_t loop, int frames) {
    return riff(fmt_chunk(rate) + loop_chunk(loop) + chunk("data", frames_bytes(frames)));
}

// [SECTION] Fixture: a temporary preferences folder, SDL audio on its dummy driver.
class MusicPlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static TempDir root;
        set_pref_root(root.path);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        pref = pref_path();
    }
    void SetUp() override {
        music_discard();
        music_loop_frame = 0;
        music_rate = 48000;
        for (const std::string& name : recorder_outputs()) platform_remove_path(pref + name);
        platform_remove_path(installed_rom_path());
        exe_path_str.clear();
    }
    void TearDown() override {
        if (recorder_process) {
            platform_process_kill(recorder_process);
            int code = 0;
            platform_process_wait(recorder_process, true, &code);
            platform_process_destroy(recorder_process);
            recorder_process = nullptr;
        }
        music_discard();
    }
    // The recorder children's outputs left in the preferences folder.
    static std::vector<std::string> recorder_outputs() {
        std::vector<std::string> out;
        for (const std::string& name : platform_list_regular_files(pref))
            if (name.rfind("menu.wav.tmp.", 0) == 0) out.push_back(name);
        return out;
    }
    // A stand-in recorder: a shell script that runs `body` with the recorder's arguments.
    void fake_recorder(const std::string& body) {
        const std::string path = scripts.path + "recorder.sh";
        spit(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
        exe_path_str = path;
        spit(installed_rom_path(), "NES\x1a");
    }
    // Polls like the main loop until the child is reaped; false after 10 s.
    bool update_until_reaped(bool active) {
        for (int i = 0; i < 2000 && recorder_process; i++) {
            music_update(active, 1.0f);
            if (recorder_process) SDL_Delay(5);
        }
        return recorder_process == nullptr;
    }
    // Calls the callback as the audio thread does: under the stream's lock.
    static void pull(int bytes) {
        platform_audio_lock(music_stream);
        music_stream_callback(nullptr, music_stream, bytes, bytes);
        platform_audio_unlock(music_stream);
    }
    static std::string pref;
    TempDir scripts;
};
std::string MusicPlayer::pref;

}  // namespace

// [SECTION] Loading menu.wav
TEST_F(MusicPlayer, LoadsMenuWavByItsChunks) {
    struct Case {
        const char* label;
        std::string file;
        bool loaded;
        size_t frames;     // when loaded
        uint64_t loop;     // music_loop_frame afterwards
        int32_t rate;      // music_rate afterwards
    };
    const std::string pad = chunk("junk", std::string(40, 'x'));  // keeps short files above 64 bytes
    const Case cases[] = {
        {"valid", wav(44100, 3, 10), true, 10, 3, 44100},
        {"63 bytes", riff(fmt_chunk(22050) + chunk("data", std::string(19, '\0'))), false, 0, 0, 48000},
        {"no RIFF", "RIFX" + wav(44100, 3, 10).substr(4), false, 0, 0, 48000},
        {"odd chunk before data",
         riff(chunk("odd ", "abc") + fmt_chunk(32000) + loop_chunk(1) + chunk("data", frames_bytes(8))), true, 8, 1,
         32000},
        {"data claims more than the file",
         riff(fmt_chunk(44100) + loop_chunk(1) + chunk("data", frames_bytes(3) + "\x01\x02", 4000)), true, 3, 1, 44100},
        {"no loop chunk keeps the last loop frame", riff(fmt_chunk(44100) + pad + chunk("data", frames_bytes(6))), true,
         6, 0, 44100},
        {"no fmt chunk keeps the last rate", riff(loop_chunk(2) + pad + chunk("data", frames_bytes(6))), true, 6, 2,
         48000},
        {"loop at the frame count", wav(44100, 10, 10), true, 10, 0, 44100},
        {"loop beyond the frame count", wav(44100, 99, 10), true, 10, 0, 44100},
        {"0 data bytes", riff(fmt_chunk(44100) + pad + chunk("data", "")), true, 0, 0, 44100},
        {"1 data byte", riff(fmt_chunk(44100) + pad + chunk("data", "\x01")), true, 0, 0, 44100},
        {"3 data bytes", riff(fmt_chunk(44100) + pad + chunk("data", "\x01\x02\x03")), true, 0, 0, 44100},
        {"6 data bytes: one whole frame", riff(fmt_chunk(44100) + pad + chunk("data", frames_bytes(1) + "zz")), true, 1,
         0, 44100},
        {"no data chunk, values read stay", riff(fmt_chunk(22050) + loop_chunk(5) + pad), false, 0, 5, 22050},
        {"chunk size past the end",
         riff(fmt_chunk(22050) + chunk("junk", std::string(30, 'x'), 1000) + chunk("data", frames_bytes(4))), false, 0,
         0, 22050},
        // The device is opened only at rates from 8,000 to 192,000 Hz; the rate read stays set.
        {"rate 1", wav(1, 3, 10), false, 0, 3, 1},
        {"rate 2", wav(2, 3, 10), false, 0, 3, 2},
        {"rate 7999", wav(7999, 3, 10), false, 0, 3, 7999},
        {"rate 8000", wav(8000, 3, 10), true, 10, 3, 8000},
        {"rate 192000", wav(192000, 3, 10), true, 10, 3, 192000},
        {"rate 192001", wav(192001, 3, 10), false, 0, 3, 192001},
        {"rate 2^32 - 1", wav(0xFFFFFFFFu, 3, 10), false, 0, 3, -1},
    };
    ASSERT_EQ(cases[1].file.size(), 63u);  // the short case really is one byte short
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << c.label);
        music_discard();
        music_loop_frame = 0;
        music_rate = 48000;
        spit(menu_music_path(), c.file);
        EXPECT_EQ(music_load(), c.loaded);
        EXPECT_EQ(music_loaded, c.loaded);
        EXPECT_EQ(music_stream != nullptr, c.loaded);
        if (c.loaded) {
            EXPECT_EQ(music_samples.size(), c.frames * 2);
            EXPECT_EQ(music_pos, 0u);
            EXPECT_TRUE(platform_audio_paused(music_stream));
        }
        EXPECT_EQ(music_loop_frame, c.loop);
        EXPECT_EQ(music_rate, c.rate);
    }
}

TEST_F(MusicPlayer, ValuesOfAnEarlierFileCarryOver) {
    spit(menu_music_path(), wav(32000, 4, 10));
    ASSERT_TRUE(music_load());
    music_discard();
    spit(menu_music_path(), riff(chunk("junk", std::string(40, 'x')) + chunk("data", frames_bytes(10))));
    ASSERT_TRUE(music_load());
    EXPECT_EQ(music_loop_frame, 4u);
    EXPECT_EQ(music_rate, 32000);
    EXPECT_EQ(music_samples[0], 1);
    EXPECT_EQ(music_samples[1], -1);
}

// [SECTION] Stream callback
TEST_F(MusicPlayer, CallbackPutsWholeFramesOnly) {
    spit(menu_music_path(), wav(48000, 0, 2000));
    ASSERT_TRUE(music_load());
    const struct { int request, frames; } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {6, 1},
                                                     {4 * 250 + 2, 250}, {4 * 1000, 1000}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << c.request << " bytes");
        platform_audio_clear(music_stream);
        music_pos = 0;
        pull(c.request);
        EXPECT_EQ(platform_audio_queued(music_stream), c.frames * 4);
        EXPECT_EQ(music_pos, uint64_t(c.frames));
    }
}

TEST_F(MusicPlayer, CallbackWrapsToTheLoopFrame) {
    spit(menu_music_path(), wav(48000, 2, 5));
    ASSERT_TRUE(music_load());
    // One frame per request: the intro (frames 0, 1) once, then frames 2..4 over and over.
    const uint64_t expected[] = {1, 2, 3, 4, 5, 3, 4, 5, 3, 4};
    for (uint64_t e : expected) {
        pull(4);
        EXPECT_EQ(music_pos, e);
    }
    pull(4 * 7);  // a long request wraps inside one gather
    EXPECT_EQ(music_pos, 5u);
}

TEST_F(MusicPlayer, CallbackWithoutSamplesPutsNothing) {
    spit(menu_music_path(), riff(fmt_chunk(48000) + chunk("junk", std::string(40, 'x')) + chunk("data", "\x01\x02")));
    ASSERT_TRUE(music_load());
    pull(4000);
    EXPECT_EQ(platform_audio_queued(music_stream), 0);
    EXPECT_EQ(music_pos, 0u);
}

TEST_F(MusicPlayer, RewindGoesToTheStartAndEmptiesTheStream) {
    music_rewind();  // no stream: nothing happens
    EXPECT_EQ(music_stream, nullptr);
    spit(menu_music_path(), wav(48000, 1, 100));
    ASSERT_TRUE(music_load());
    pull(4 * 37);
    ASSERT_EQ(music_pos, 37u);
    ASSERT_EQ(platform_audio_queued(music_stream), 4 * 37);
    music_rewind();
    EXPECT_EQ(music_pos, 0u);
    EXPECT_EQ(platform_audio_queued(music_stream), 0);
    EXPECT_TRUE(music_loaded);
}

// [SECTION] Playing and pausing
TEST_F(MusicPlayer, GainFollowsTheVolume) {
    spit(menu_music_path(), wav(48000, 0, 48000));
    const struct { float volume, gain; } cases[] = {{0.5f, 0.425f}, {1.0f, 0.85f}, {0.0f, 0.0f}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++);
        music_update(true, c.volume);
        ASSERT_TRUE(music_loaded);
        EXPECT_FLOAT_EQ(platform_audio_gain(music_stream), c.gain);
    }
}

TEST_F(MusicPlayer, PausesWhenInactiveAndResumesWhereItStopped) {
    spit(menu_music_path(), wav(48000, 0, 48000 * 30));
    music_update(false, 1.0f);
    EXPECT_FALSE(music_loaded);  // nothing loads while inactive
    music_update(true, 1.0f);
    ASSERT_TRUE(music_loaded);
    EXPECT_TRUE(music_playing);
    EXPECT_FALSE(platform_audio_paused(music_stream));
    PlatformAudioStream* stream = music_stream;

    SDL_Delay(100);
    music_update(false, 1.0f);
    EXPECT_FALSE(music_playing);
    EXPECT_TRUE(platform_audio_paused(music_stream));
    platform_audio_lock(music_stream);
    const uint64_t stopped = music_pos;
    platform_audio_unlock(music_stream);
    EXPECT_GT(stopped, 0u);  // the device played some of it
    SDL_Delay(60);
    platform_audio_lock(music_stream);
    EXPECT_EQ(music_pos, stopped);  // nothing is pulled while paused
    platform_audio_unlock(music_stream);

    music_update(true, 1.0f);
    EXPECT_TRUE(music_playing);
    EXPECT_EQ(music_stream, stream);  // same stream, not loaded again
    platform_audio_lock(music_stream);
    EXPECT_GE(music_pos, stopped);
    platform_audio_unlock(music_stream);
}

// A damaged menu.wav is recorded anew, once per run: the child's file replaces it and plays; a
// recording that is damaged again starts no second child, and is read again once changed.
TEST_F(MusicPlayer, ADamagedFileIsRecordedAgainOncePerRun) {
    const struct { const char* label; std::string made; bool plays; } cases[] = {
        {"the new recording loads", wav(48000, 0, 100), true},
        {"the new recording is damaged too", std::string(63, 'R'), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << c.label);
        const std::string made = scripts.path + "made.wav";
        spit(made, c.made);
        fake_recorder("cp '" + made + "' \"$3\"; exit 0");
        spit(menu_music_path(), std::string(63, 'R'));
        music_update(true, 1.0f);
        EXPECT_FALSE(music_loaded);
        EXPECT_TRUE(recorder_tried);
        ASSERT_NE(recorder_process, nullptr) << "the damaged file is not recorded again";
        ASSERT_TRUE(update_until_reaped(true));
        EXPECT_EQ(music_loaded, c.plays);
        EXPECT_EQ(slurp(menu_music_path()), slurp(made));
        for (int i = 0; i < 5; i++) music_update(true, 1.0f);
        EXPECT_EQ(recorder_process, nullptr) << "a second recording in one run";
        if (!c.plays) {
            spit(menu_music_path(), wav(48000, 0, 100));
            music_update(true, 1.0f);
            EXPECT_TRUE(music_loaded) << "a changed file is read again";
        }
        TearDown();
        SetUp();
    }
}

// Writes a damaged menu.wav, has the player fail on it, then slips the valid file (same size) in
// under the damaged one's times. The damaged file's stat is left in `first`.
static void fail_then_slip_in(const std::string& good, const std::string& damaged, struct stat& first) {
    spit(menu_music_path(), damaged);
    ASSERT_EQ(stat(menu_music_path().c_str(), &first), 0);
    music_update(true, 1.0f);
    ASSERT_FALSE(music_loaded);
    spit(menu_music_path(), good);
    const struct timespec times[2] = {first.st_atim, first.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, menu_music_path().c_str(), times, 0), 0);
}

// A damaged file is read once: while its size and modification time stay as they were, the loop
// does not read it again (here a valid file slipped in under the same size and time stays unread),
// and any change to either has it read afresh.
TEST_F(MusicPlayer, AFailedFileIsReadAgainOnlyOnceItChanged) {
    const std::string good = wav(48000, 0, 4096);
    std::string damaged = good;
    damaged[0] = 'X';  // not "RIFF"
    struct stat first;
    ASSERT_NO_FATAL_FAILURE(fail_then_slip_in(good, damaged, first));
    const struct timespec times[2] = {first.st_atim, first.st_mtim};
    for (int i = 0; i < 10; i++) music_update(true, 1.0f);
    EXPECT_FALSE(music_loaded);  // not read again

    const struct timespec later[2] = {first.st_atim, {first.st_mtim.tv_sec + 1, first.st_mtim.tv_nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, menu_music_path().c_str(), later, 0), 0);
    music_update(true, 1.0f);
    EXPECT_TRUE(music_loaded);  // a new modification time

    music_discard();
    spit(menu_music_path(), damaged);
    music_update(true, 1.0f);
    ASSERT_FALSE(music_loaded);
    spit(menu_music_path(), good + "pad");
    ASSERT_EQ(utimensat(AT_FDCWD, menu_music_path().c_str(), times, 0), 0);
    music_update(true, 1.0f);
    EXPECT_TRUE(music_loaded);  // a new size
}

// When a recorder child ends, the file is read again even if it looks as before.
TEST_F(MusicPlayer, AFailedFileIsReadAgainWhenAChildEnds) {
    const std::string good = wav(48000, 0, 4096);
    std::string damaged = good;
    damaged[0] = 'X';
    struct stat first;
    ASSERT_NO_FATAL_FAILURE(fail_then_slip_in(good, damaged, first));
    recorder_process = platform_process_spawn({"/bin/sh", "-c", "exit 9"}, false);
    ASSERT_NE(recorder_process, nullptr);
    ASSERT_TRUE(update_until_reaped(true));
    EXPECT_TRUE(music_loaded);
}

TEST_F(MusicPlayer, DiscardDropsMusicButNotTheChild) {
    spit(menu_music_path(), wav(48000, 0, 100));
    music_update(true, 1.0f);
    ASSERT_TRUE(music_loaded);
    platform_remove_path(menu_music_path());
    fake_recorder("exec sleep 30");
    music_spawn_recorder();
    ASSERT_NE(recorder_process, nullptr);
    PlatformProcess* child = recorder_process;
    recorder_tried = true;
    spit(menu_music_path(), wav(48000, 0, 100));

    music_discard();
    EXPECT_EQ(music_stream, nullptr);
    EXPECT_FALSE(music_loaded);
    EXPECT_FALSE(music_playing);
    EXPECT_FALSE(recorder_tried);
    EXPECT_TRUE(music_samples.empty());
    EXPECT_FALSE(file_exists(menu_music_path()));
    EXPECT_EQ(recorder_process, child);
}

// [SECTION] Recorder child
TEST_F(MusicPlayer, SpawnsOnlyWhenNeeded) {
    const struct { const char* label; bool wav_exists, rom_exists, spawns; } cases[] = {
        {"nothing recorded yet", false, true, true},
        {"menu.wav exists", true, true, false},
        {"no game installed", false, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << c.label);
        fake_recorder("exec sleep 30");
        if (c.wav_exists) spit(menu_music_path(), wav(48000, 0, 10));
        if (!c.rom_exists) platform_remove_path(installed_rom_path());
        music_spawn_recorder();
        EXPECT_EQ(recorder_process != nullptr, c.spawns);
        TearDown();
        SetUp();
    }
}

// The output is a name of this launcher's own beside menu.wav, new for every child, so two
// launchers' children never share one; what stands under the fixed "menu.tmp.wav" is left alone.
TEST_F(MusicPlayer, ChildGetsTheRecorderArguments) {
    const std::string args = scripts.path + "args.txt";
    const std::string fixed = pref + "menu.tmp.wav";
    ASSERT_EQ(mkfifo(fixed.c_str(), 0600), 0);
    fake_recorder("for a in \"$0\" \"$@\"; do echo \"$a\"; done >> '" + args + "'; exit 7");
    music_spawn_recorder();
    PlatformProcess* first = recorder_process;
    ASSERT_NE(first, nullptr);
    music_spawn_recorder();  // one child at a time
    EXPECT_EQ(recorder_process, first);
    ASSERT_TRUE(update_until_reaped(false));
    music_spawn_recorder();
    ASSERT_TRUE(update_until_reaped(false));
    const std::vector<uint8_t> got = slurp(args);
    const std::string text(got.begin(), got.end());
    const std::string head = exe_path_str + "\n--musica-gravar\n" + installed_rom_path() + "\n";
    const std::string own = pref + "menu.wav.tmp." + std::to_string(getpid()) + "-";
    ASSERT_EQ(text.rfind(head + own, 0), 0u) << text;
    const size_t second = text.find(head, head.size());
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_EQ(text.compare(second, head.size() + own.size(), head + own), 0) << text;
    const std::string out1 = text.substr(head.size(), text.find('\n', head.size()) - head.size());
    const std::string out2 =
        text.substr(second + head.size(), text.find('\n', second + head.size()) - second - head.size());
    EXPECT_NE(out1, out2);
    struct stat st;
    ASSERT_EQ(lstat(fixed.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    platform_remove_path(fixed);
}

TEST_F(MusicPlayer, SuccessfulChildIsMovedIntoPlaceAndLoadedInTheSameCall) {
    const std::string made = scripts.path + "made.wav";
    spit(made, wav(44100, 2, 50));
    fake_recorder("cp '" + made + "' \"$3\"; exit 0");
    music_update(true, 1.0f);  // no menu.wav: the one attempt starts the child
    ASSERT_NE(recorder_process, nullptr);
    EXPECT_TRUE(recorder_tried);
    while (recorder_process) {
        EXPECT_FALSE(music_loaded);
        music_update(true, 0.5f);
        if (recorder_process) SDL_Delay(5);
    }
    EXPECT_TRUE(music_loaded);  // in the call that reaped the child
    EXPECT_TRUE(music_playing);
    EXPECT_FLOAT_EQ(platform_audio_gain(music_stream), 0.425f);
    EXPECT_EQ(music_rate, 44100);
    EXPECT_TRUE(file_exists(menu_music_path()));
    EXPECT_TRUE(recorder_outputs().empty());
}

TEST_F(MusicPlayer, SuccessWhileInactiveMovesTheFileOnly) {
    const std::string made = scripts.path + "made.wav";
    spit(made, wav(44100, 2, 50));
    fake_recorder("cp '" + made + "' \"$3\"; exit 0");
    spit(menu_music_path(), "old");
    music_discard();  // as the installer does: drop the old music, then record anew
    music_spawn_recorder();
    ASSERT_NE(recorder_process, nullptr);
    ASSERT_TRUE(update_until_reaped(false));
    EXPECT_FALSE(music_loaded);
    EXPECT_EQ(slurp(menu_music_path()), slurp(made));
    EXPECT_TRUE(recorder_outputs().empty());
    music_update(true, 1.0f);
    EXPECT_TRUE(music_loaded);
}

TEST_F(MusicPlayer, FailedChildIsRemovedAndNotRetriedUntilTheNextInstallation) {
    const struct { const char* label; const char* body; } cases[] = {
        {"exit 2", "exit 2"}, {"exit 3", "exit 3"}, {"exit 4", "exit 4"}, {"exit 5", "exit 5"},
        {"exit 6", "exit 6"}, {"killed", "kill -9 $$"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << c.label);
        fake_recorder(std::string("echo partial > \"$3\"; ") + c.body);
        music_spawn_recorder();
        ASSERT_NE(recorder_process, nullptr);
        ASSERT_TRUE(update_until_reaped(true));
        EXPECT_TRUE(recorder_outputs().empty());
        EXPECT_FALSE(file_exists(menu_music_path()));
        EXPECT_TRUE(recorder_tried);
        for (int i = 0; i < 5; i++) music_update(true, 1.0f);
        EXPECT_EQ(recorder_process, nullptr);  // no music in this run
        EXPECT_FALSE(music_loaded);
        music_discard();  // a new installation records again
        music_spawn_recorder();
        EXPECT_NE(recorder_process, nullptr);
        TearDown();
        SetUp();
    }
}

TEST_F(MusicPlayer, FailedStartIsAttemptedOnceByTheLoop) {
    fake_recorder("exec sleep 30");
    const std::string good = exe_path_str;
    exe_path_str = scripts.path + "no-such-recorder";
    music_update(true, 1.0f);  // the one attempt: the child cannot start (or ends at once)
    EXPECT_TRUE(recorder_tried);
    ASSERT_TRUE(update_until_reaped(true));
    exe_path_str = good;
    for (int i = 0; i < 5; i++) music_update(true, 1.0f);
    EXPECT_EQ(recorder_process, nullptr);  // no second attempt from the loop in this run
    music_spawn_recorder();                // a start from start-up or the installer still runs
    EXPECT_NE(recorder_process, nullptr);
}

TEST_F(MusicPlayer, RunningChildNeverBlocksTheLoop) {
    fake_recorder("exec sleep 30");
    music_update(true, 1.0f);
    ASSERT_NE(recorder_process, nullptr);
    for (int i = 0; i < 100; i++) music_update(i % 2 == 0, 1.0f);
    // Still running: had any call waited for the child, it would have ended (and been reaped).
    EXPECT_NE(recorder_process, nullptr);
    EXPECT_FALSE(music_loaded);
}
