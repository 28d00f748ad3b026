// Debian's Nestopia core playing the stand-in game: the emulator host driving it in-process, the
// launcher it sits beside driven with key presses on an X display of the test's own (watched
// through the test mode's screenshots), and the title music it records. This program sits in the
// launcher's folder, so that the host it links loads the same core. Skipped only where Debian's
// core is not installed.
//
// [SECTION] Nestopia beside the launcher
// [SECTION] The host in-process
// [SECTION] A display of our own and the launcher's screenshots
// [SECTION] The launcher played with keys
// [SECTION] The title music
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/paths.h"
#include "emu/emu.h"
#include "emu_fixture.h"
#include "launcher_support.h"
#include "music/music.h"
#include "platform/audio.h"
#include "video/gl.h"
#include "wav_check.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] Nestopia beside the launcher

const std::string kLauncher = VIGIL_NESTOPIA_LAUNCHER;  // the user's launcher, Nestopia beside it
const std::string kDebianCore = VIGIL_DEBIAN_NESTOPIA;
const std::string kGame = VIGIL_STANDIN_GAME;            // what installing the stand-in base gives
const std::string kTitle = "Morrowgate III - The Vigil of Embers";

constexpr size_t kBatteryBytes = 8192;
constexpr uint16_t kA = 1u << RETRO_DEVICE_ID_JOYPAD_A;

// The core a launcher in `dir` loads is Debian's, byte for byte.
bool nestopia_in(const fs::path& dir) {
    const std::vector<uint8_t> beside = slurp((dir / emu_core_file_name).string());
    return !beside.empty() && beside == slurp(kDebianCore);
}

// Every case starts here: skipped without Debian's core; with it, the build must have placed it
// beside the launcher (and this test program, which loads it in-process, sits there too).
#define REQUIRE_NESTOPIA()                                                                                  \
    do {                                                                                                    \
        if (!file_exists(kDebianCore))                                                                      \
            GTEST_SKIP() << "Debian's Nestopia core is not installed (" << kDebianCore                      \
                         << "); tools/setup.sh installs libretro-nestopia";                                 \
        ASSERT_TRUE(nestopia_in(fs::path(kLauncher).parent_path())) << "no Nestopia beside " << kLauncher;  \
        ASSERT_TRUE(nestopia_in(fs::read_symlink("/proc/self/exe").parent_path()));                         \
        ASSERT_TRUE(file_exists(kGame)) << kGame;                                                           \
    } while (0)

uint32_t count_at(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 4) return 0xFFFFFFFFu;
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// A battery save holding `count` A presses, the rest a pattern the game must leave alone.
std::string save_with_count(uint32_t count) {
    std::string s(kBatteryBytes, '\0');
    for (size_t i = 4; i < s.size(); ++i) s[i] = static_cast<char>(i * 7 + 3);
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(count >> (8 * i));
    return s;
}

// [SECTION] The host in-process

// One A press: held for a few frames (the game reads the pad once a frame), then let go.
void press_a() {
    frames(5, kA);
    frames(5);
}

// The game's picture after `settle` idle frames, started with a battery save of `count` presses.
std::vector<uint32_t> reference_picture(uint32_t count, int settle = 240) {
    PrefFolder pref;
    fs::copy_file(kGame, pref.rom());
    spit(pref.srm(), save_with_count(count));
    const std::string out = pref.root.path + "picture.bin";
    EXPECT_EQ(0, in_child([&] {
        pref.use();
        std::string error;
        ASSERT_TRUE(emu_start(error)) << error;
        frames(settle);
        const std::vector<uint32_t> px = picture();
        ASSERT_EQ(px.size(), 256u * 224u);
        spit(out, std::string(reinterpret_cast<const char*>(px.data()), px.size() * 4));
    }));
    const std::vector<uint8_t> bytes = slurp(out);
    std::vector<uint32_t> px(bytes.size() / 4);
    if (!px.empty()) std::memcpy(px.data(), bytes.data(), px.size() * 4);
    return px;
}

TEST(NestopiaHost, FramesAre256x224InSeveralColours) {
    REQUIRE_NESTOPIA();
    PrefFolder pref;
    fs::copy_file(kGame, pref.rom());
    EXPECT_EQ(0, in_child([&] {
        pref.use();
        std::string error;
        ASSERT_TRUE(emu_start(error)) << error;
        frames(60);
        uint32_t w = 0, h = 0;
        uint64_t counter = 0;
        emu_get_frame(w, h, counter);
        // Without an answer to its overscan option Nestopia sends all 240 lines.
        EXPECT_EQ(w, 256u);
        EXPECT_EQ(h, 224u);
        EXPECT_GT(counter, 0u);
        EXPECT_FALSE(core_rgb565);
        const std::vector<uint32_t> px = picture();
        EXPECT_GE(std::set<uint32_t>(px.begin(), px.end()).size(), 3u) << "a title picture of several colours";
    }));
}

// Nestopia reads no pad until one is plugged into port 0: every button must reach the game.
TEST(NestopiaHost, EachButtonChangesThePictureWhileHeld) {
    REQUIRE_NESTOPIA();
    const struct {
        const char* name;
        unsigned id;
    } buttons[] = {{"B", RETRO_DEVICE_ID_JOYPAD_B},         {"A", RETRO_DEVICE_ID_JOYPAD_A},
                   {"Select", RETRO_DEVICE_ID_JOYPAD_SELECT}, {"Start", RETRO_DEVICE_ID_JOYPAD_START},
                   {"Up", RETRO_DEVICE_ID_JOYPAD_UP},         {"Down", RETRO_DEVICE_ID_JOYPAD_DOWN},
                   {"Left", RETRO_DEVICE_ID_JOYPAD_LEFT},     {"Right", RETRO_DEVICE_ID_JOYPAD_RIGHT}};
    PrefFolder pref;
    fs::copy_file(kGame, pref.rom());
    EXPECT_EQ(0, in_child([&] {
        pref.use();
        std::string error;
        ASSERT_TRUE(emu_start(error)) << error;
        frames(60);
        for (const auto& b : buttons) {
            SCOPED_TRACE(b.name);
            frames(6, static_cast<uint16_t>(1u << b.id));
            const std::vector<uint32_t> held = picture();
            frames(6);
            EXPECT_NE(held, picture()) << "holding the button shows nothing";
        }
    }));
}

TEST(NestopiaHost, APressesCountInTheBatteryRamWhichResetKeeps) {
    REQUIRE_NESTOPIA();
    PrefFolder pref;
    fs::copy_file(kGame, pref.rom());
    const std::string saved = save_with_count(41);
    const std::vector<uint8_t> saved_bytes(saved.begin(), saved.end());
    spit(pref.srm(), saved);
    EXPECT_EQ(0, in_child([&] {
        pref.use();
        std::string error;
        ASSERT_TRUE(emu_start(error)) << error;
        ASSERT_EQ(ram_bytes(), saved_bytes) << "the save was not loaded";
        frames(30);
        for (int i = 0; i < 3; ++i) press_a();
        std::vector<uint8_t> ram = ram_bytes();
        EXPECT_EQ(count_at(ram), 44u);
        EXPECT_TRUE(std::equal(ram.begin() + 4, ram.end(), saved_bytes.begin() + 4)) << "the game wrote past the count";

        const std::vector<uint32_t> before_reset = picture();
        emu_reset();
        frames(60);
        EXPECT_EQ(count_at(ram_bytes()), 44u);
        EXPECT_EQ(picture(), before_reset) << "after a reset the title shows the kept count";
        press_a();
        EXPECT_EQ(count_at(ram_bytes()), 45u);
        emu_shutdown();
        EXPECT_EQ(slurp(pref.srm()), ram_bytes());
    }));
}

// Root mean square of each channel of interleaved stereo samples, from frame `from` on.
struct ChannelLoudness {
    double left = 0, right = 0;
};
ChannelLoudness channel_loudness(const int16_t* samples, size_t frames, size_t from = 0) {
    double sum[2] = {0, 0};
    for (size_t i = from; i < frames; ++i)
        for (size_t ch = 0; ch < 2; ++ch) sum[ch] += double(samples[2 * i + ch]) * samples[2 * i + ch];
    const double n = frames > from ? double(frames - from) : 1.0;
    return {std::sqrt(sum[0] / n), std::sqrt(sum[1] / n)};
}

// The tune through a real output device: SDL's disk driver writes what it would play. Both
// speakers carry it, equally loud (the game's mono mix on both sides).
TEST(NestopiaHost, BothSpeakersCarryTheGameSound) {
    REQUIRE_NESTOPIA();
    PrefFolder pref;
    fs::copy_file(kGame, pref.rom());
    const std::string out = pref.root.path + "speakers.raw";
    EXPECT_EQ(0, in_child([&] {
        pref.use();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        std::string error;
        ASSERT_TRUE(emu_start(error)) << error;
        ASSERT_NE(emu_audio_stream, nullptr);
        ASSERT_EQ(platform_audio_device_rate(), 48000);
        frames(30);
        frames(3, 1u << RETRO_DEVICE_ID_JOYPAD_START);
        // Paced by the stream as the main loop paces it, so the device plays every frame's sound.
        const Uint32 until = SDL_GetTicks() + 2500;
        while (SDL_GetTicks() < until) {
            if (platform_audio_queued(emu_audio_stream) < 12800) emu_run_frame();
            else SDL_Delay(1);
        }
        SDL_Quit();
    }));
    const std::vector<uint8_t> raw = slurp(out);
    ASSERT_GT(raw.size(), size_t(48000) * 4) << "the device played less than a second";
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    const ChannelLoudness l = channel_loudness(samples.data(), samples.size() / 2);
    EXPECT_GT(l.left, 300.0);
    EXPECT_GT(l.right, 300.0) << "the right speaker is silent";
    EXPECT_NEAR(l.right, l.left, 0.05 * l.left);
}

// [SECTION] A display of our own and the launcher's screenshots

// The launcher's screenshots, one every kShotEvery iterations under consecutive numbers, so that
// the test can take a picture of what the window shows after a moment of its choosing.
constexpr int kShotEvery = 20;

std::string shot_script(const std::string& before) {
    std::string script = before;
    for (int k = 1; k <= 4000; ++k) script += ";" + std::to_string(k * kShotEvery) + ":shot=s" + std::to_string(k);
    return script;
}

struct ShotStream {
    std::string dir;
    int latest() const {
        int best = -1;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().stem().string();
            if (name.size() > 1 && name[0] == 's') best = std::max(best, std::atoi(name.c_str() + 1));
        }
        return best;
    }
    std::string path(int k) const { return dir + "/s" + std::to_string(k) + ".bmp"; }
    // A screenshot whose iteration began after this call: the second one not yet begun now,
    // read once the one after it exists (so it is complete). Older shots are removed.
    Shot next() const {
        const int k = latest() + 2;
        Shot shot;
        if (!wait_until([&] { return file_exists(path(k + 1)); }, 60000)) return shot;
        shot = load_shot(path(k));
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().stem().string();
            if (name.size() > 1 && name[0] == 's' && std::atoi(name.c_str() + 1) <= k) fs::remove(e.path());
        }
        return shot;
    }
};

// The game picture as the window shows it: the colour at every frame pixel's centre inside the
// output rectangle computed for a 256 x 224 frame (default settings: Sharp filter, TV aspect).
std::vector<uint32_t> shown_picture(const Shot& shot) {
    std::vector<uint32_t> px;
    if (!shot.ok()) return px;
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint8_t* p = game_pixel(shot, x + 0.5, y + 0.5);
            px.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    return px;
}

// Frame pixels whose colours differ by more than rounding.
size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size()) + 1;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > 2) {
                ++n;
                break;
            }
        }
    }
    return n;
}

// Window pixels outside the output rectangle that are not the clear colour (black).
size_t lit_outside_rect(const Shot& shot) {
    const GlRect r = gl_output_rect(shot.width, shot.height, 256, 224, true, false);
    const int top = shot.height - (r.y + r.height);
    size_t n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (x >= r.x && x < r.x + r.width && y >= top && y < top + r.height) continue;
            const uint8_t* p = shot.at(x, y);
            n += (p[0] | p[1] | p[2]) != 0;
        }
    return n;
}

// [SECTION] The launcher played with keys

// One launcher run on the display: its window found and focused, keys sent to it.
struct Session {
    const VirtualDisplay& display;
    pid_t pid = -1;
    std::string window;
    Session(const VirtualDisplay& d, const LauncherHome& home, const std::vector<std::string>& args,
            const std::string& script = "")
        : display(d) {
        LauncherRun run = home.run(shot_script(script), args);
        run.exe = kLauncher;
        run.env["DISPLAY"] = display.name;
        pid = launcher_spawn(run);
        // Without a window manager the new window takes the focus; it is asked for again anyway.
        // A window just mapped can still refuse the focus, so both steps are tried until they hold.
        const std::string search =
            "search --onlyvisible --pid " + std::to_string(pid) + " --name '^" + kTitle + "$'";
        wait_until([&] {
            std::string found;
            if (!display.xdotool(search, &found) || found.empty()) return false;
            found = found.substr(0, found.find('\n'));
            if (!display.xdotool("windowfocus --sync " + found)) return false;
            window = found;
            return true;
        }, 30000);
        std::this_thread::sleep_for(std::chrono::seconds(1));  // SDL takes in the focus change
    }
    ~Session() {
        if (pid > 0) launcher_wait(pid, 0);  // ends it if a failed case left it running
    }
    // Keys go through the X server's test extension to the window with the focus, as typed keys
    // do. On this display nothing else takes the focus, so it is given once: every change of it
    // makes SDL drop the keys held.
    bool keys(const std::string& action) const { return !window.empty() && display.xdotool(action); }
    // Presses and lets go of each key in turn, pausing after it. The menus see a key only when its
    // press and release fall into different frames, and they repeat a navigation key held for
    // about 0.2 s: each key is held 0.12 s.
    bool press(const std::vector<std::string>& names) const {
        for (const std::string& k : names) {
            if (!keys("keydown " + k + " sleep 0.12 keyup " + k)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
        return true;
    }
    // Quits as the window's closing would: a quit event, then the normal shut-down.
    int quit() {
        if (pid <= 0) return -1;
        kill(pid, SIGTERM);
        const int code = launcher_wait(pid, 30000);
        pid = -1;
        return code;
    }
};

// Presses of X (A on the keyboard's default bindings) counted in the battery save, once the
// launcher's 60-frame save test has written it.
uint32_t saved_count(const LauncherHome& home) { return count_at(slurp(home.pref() + "The Vigil of Embers.srm")); }

// The window shows the core's picture exactly at the frame pixels' centres, but for rounding at a
// few of them; one count's digits differ from another's in many more.
constexpr size_t kSlack = 4;

// Enter on the home screen plays. A person who sees nothing happen presses again.
bool play(const Session& s, const ShotStream& shots, const std::vector<uint32_t>& title) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!s.press({"Return"})) return false;
        if (differing(shown_picture(shots.next()), title) <= kSlack) return true;
    }
    return false;
}

TEST(NestopiaLauncher, KeysPlayTheGameItsBatterySaveOutlivesARestartAndAReset) {
    REQUIRE_NESTOPIA();
    // No auto-repeat: a key held down stays one press, however slowly the frames come.
    const VirtualDisplay display("1280x1024x24", 0, "", false);
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    LauncherHome home;
    const ShotStream shots{home.shots()};
    const std::vector<uint32_t> shows_0 = reference_picture(0), shows_1 = reference_picture(1),
                                shows_2 = reference_picture(2), shows_3 = reference_picture(3);
    ASSERT_EQ(shows_0.size(), 256u * 224u);
    ASSERT_GT(differing(shows_0, shows_1), 2 * kSlack) << "the count is not shown";
    ASSERT_GT(differing(shows_1, shows_2), 2 * kSlack) << "the count is not shown";

    {
        SCOPED_TRACE("first run: installs the stand-in base and plays");
        Session s(display, home, {standin_base_rom()});
        ASSERT_FALSE(s.window.empty()) << "no launcher window";
        EXPECT_TRUE(wait_until([&] { return file_exists(home.pref() + "menu.wav"); }, 120000)) << "no title music";
        EXPECT_EQ(slurp(home.pref() + "menu.wav").size(), 5684000u);

        ASSERT_TRUE(play(s, shots, shows_0)) << "Enter did not start the game";
        std::this_thread::sleep_for(std::chrono::seconds(5));  // past the in-game hint
        const Shot idle = shots.next();
        ASSERT_TRUE(idle.ok());
        // 256 x 224 frames fill the rectangle computed for them, and nothing lies outside it.
        EXPECT_EQ(lit_outside_rect(idle), 0u);
        EXPECT_LE(differing(shown_picture(idle), shows_0), kSlack);

        // X is A: held, it shows on the picture, and the press reaches the battery save.
        ASSERT_TRUE(s.keys("keydown x"));
        EXPECT_TRUE(wait_until([&] { return saved_count(home) == 1; }, 30000)) << "count " << saved_count(home);
        const Shot held = shots.next();
        ASSERT_TRUE(s.keys("keyup x"));
        const Shot released = shots.next();
        EXPECT_GT(differing(shown_picture(held), shown_picture(released)), 0u) << "a held A shows nothing";
        EXPECT_LE(differing(shown_picture(released), shows_1), kSlack) << "the picture does not show one press";
        EXPECT_EQ(s.quit(), 0);
        EXPECT_EQ(saved_count(home), 1u);
    }
    {
        SCOPED_TRACE("second run: the save is read back, shown and counted on; a reset keeps it");
        // Later in this run the script pauses and opens the reset popup, which keys confirm. The
        // keys alone do not reach it reliably: the pause menu's focus starts where it was left.
        const int kPauseAt = 1600, kResetAt = 1620;
        Session s(display, home, {},
                  std::to_string(kPauseAt) + ":pause;" + std::to_string(kResetAt) + ":reset");
        ASSERT_FALSE(s.window.empty()) << "no launcher window";
        ASSERT_TRUE(play(s, shots, shows_1)) << "the game does not show the saved count";
        ASSERT_TRUE(s.keys("keydown x"));
        EXPECT_TRUE(wait_until([&] { return saved_count(home) == 2; }, 30000)) << "count " << saved_count(home);
        ASSERT_TRUE(s.keys("keyup x"));
        EXPECT_LE(differing(shown_picture(shots.next()), shows_2), kSlack);
        ASSERT_LT(shots.latest() * kShotEvery, kPauseAt) << "the script paused before the presses were done";

        ASSERT_TRUE(wait_until([&] { return shots.latest() * kShotEvery > kResetAt + 2 * kShotEvery; }, 120000));
        ASSERT_TRUE(s.press({"Right", "Right", "Return"}));  // the popup's Reset button, right of Cancel
        EXPECT_LE(differing(shown_picture(shots.next()), shows_2), kSlack) << "no game with the kept count after Reset";
        ASSERT_TRUE(s.keys("keydown x"));
        EXPECT_TRUE(wait_until([&] { return saved_count(home) == 3; }, 30000)) << "count " << saved_count(home);
        ASSERT_TRUE(s.keys("keyup x"));
        EXPECT_LE(differing(shown_picture(shots.next()), shows_3), kSlack);
        EXPECT_EQ(s.quit(), 0);
        const std::vector<uint8_t> save = slurp(home.pref() + "The Vigil of Embers.srm");
        ASSERT_EQ(save.size(), kBatteryBytes);
        EXPECT_EQ(count_at(save), 3u);
    }
}

// [SECTION] The title music

// The frames (of interleaved stereo `samples`) at which a note begins after a rest: the left
// channel leaps after at least 3000 frames in which it moved little from frame to frame.
std::vector<size_t> notes_after_rests(const std::vector<int16_t>& samples) {
    std::vector<size_t> out;
    size_t quiet = 0;
    for (size_t i = 1; i < samples.size() / 2; ++i) {
        if (std::abs(int(samples[2 * i]) - samples[2 * (i - 1)]) < 3000) {
            ++quiet;
            continue;
        }
        if (quiet > 3000) out.push_back(i);
        quiet = 0;
    }
    return out;
}

// The launcher beside Nestopia as the player's recorder child, after an installation: the file
// it writes, with the embedded script's cut, carries the tune, and the menus load and play it.
TEST(NestopiaRecorder, RecordsTheTitleMusicThatTheMenusPlay) {
    REQUIRE_NESTOPIA();
    static TempDir root;
    set_pref_root(root.path);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    exe_path_str = kLauncher;
    fs::copy_file(kGame, installed_rom_path());

    music_spawn_recorder();
    ASSERT_NE(recorder_process, nullptr);
    for (int i = 0; i < 12000 && recorder_process; i++) {
        music_update(true, 1.0f);
        if (recorder_process) SDL_Delay(5);
    }
    ASSERT_EQ(recorder_process, nullptr) << "the recorder did not end";
    const std::vector<uint8_t> f = slurp(menu_music_path());
    ASSERT_EQ(f.size(), 5684000u);
    expect_header(f, 48000, 400069, 5683944);  // Nestopia's rate; the embedded script's cut
    // The whole cut lies after the first Start press (frame 100): the intro and the loop both
    // carry the tune, not silence.
    const size_t loop_byte = 56 + size_t(400069) * 4;
    std::set<int16_t> intro, loop;
    for (size_t off = 56; off < f.size(); off += 2) (off < loop_byte ? intro : loop).insert(int16_t(u16_at(f, off)));
    EXPECT_GT(intro.size(), 20u);
    EXPECT_GT(loop.size(), 20u);
    // Both channels carry it, equally loud.
    std::vector<int16_t> samples((f.size() - 56) / 2);
    std::memcpy(samples.data(), f.data() + 56, samples.size() * 2);
    const ChannelLoudness l = channel_loudness(samples.data(), samples.size() / 2);
    EXPECT_GT(l.left, 300.0);
    EXPECT_GT(l.right, 300.0) << "the right channel is silent";
    EXPECT_NEAR(l.right, l.left, 0.05 * l.left);
    // The loop is seamless: the tune repeats itself exactly one loop length later, so what the
    // player takes from the loop's start after its end is what the tune played there. Each note
    // after a rest comes again 1,020,917 frames later, give or take 8 (0.17 ms).
    const std::vector<size_t> notes = notes_after_rests(samples);
    const int64_t loop_frames = 1885029 - 864112;
    int pairs = 0;
    for (size_t a : notes)
        for (size_t b : notes) {
            const int64_t apart = int64_t(b) - int64_t(a);
            if (std::llabs(apart - loop_frames) > 2000) continue;
            ++pairs;
            EXPECT_LE(std::llabs(apart - loop_frames), 8) << "notes at frames " << a << " and " << b;
        }
    EXPECT_GE(pairs, 3) << "too few notes after rests to compare";

    EXPECT_TRUE(music_loaded);
    EXPECT_TRUE(music_playing);
    EXPECT_EQ(music_rate, 48000);
    EXPECT_EQ(music_loop_frame, 400069u);
    EXPECT_EQ(music_samples.size(), 2u * (1885029 - 464043));
    music_discard();
    SDL_Quit();
}

}  // namespace
