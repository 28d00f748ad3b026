// The main loop's event rules and the menu actions in-process: a real (hidden) window, SDL's own
// event queue, Dear ImGui's SDL back end, our core as a real library and real files in a
// temporary preferences folder. Each case runs in a process of its own under ctest.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/app.h"
#include "app/app_state.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/test_mode.h"
#include "emu/emu.h"
#include "input/input.h"
#include "music/music.h"
#include "platform/audio.h"
#include "rom/rom.h"
#include "test_support.h"
#include "ui/actions.h"

namespace {

class AppLoop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static TempDir* pref_root = new TempDir();  // one preferences folder per process
        set_pref_root(pref_root->path);
    }

    void SetUp() override {
        // The hidden window never has focus; controller events must still arrive.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0);
        window = SDL_CreateWindow("loop", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        main_window = window;
        ImGui::CreateContext();
        ImGui_ImplSDL2_InitForOpenGL(window, nullptr);
        app_state = AppState();
        Settings = SettingsRecord();
        test_mode = false;
        forced_pad_bits = 0;
        drain();
        app_loop_begin();
    }

    void TearDown() override {
        emu_shutdown();  // closes the game's sound stream, as the launcher's shut-down does
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        main_window = nullptr;
        SDL_DestroyWindow(window);
        SDL_Quit();  // stops SDL's audio thread before the process's static data goes
    }

    // Hands every queued event to the loop's rules, as an iteration does.
    static void drain() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) app_handle_event(e);
    }
    void push(SDL_Event e) {
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        drain();
    }
    void push_window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = SDL_GetWindowID(window);
        push(e);
    }
    void push_key(SDL_Scancode code, Uint16 mod, Uint8 repeat) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        e.key.keysym.mod = mod;
        push(e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        push(e);
    }
    void push_click(Uint8 clicks) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.clicks = clicks;
        e.button.x = 100;
        e.button.y = 100;
        push(e);
    }
    void push_drop(const std::string& path) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup(path.c_str());  // the loop frees it
        e.drop.windowID = SDL_GetWindowID(window);
        push(e);
    }
    static bool fullscreen_flag(SDL_Window* w) { return (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0; }
    static void show_game() {
        app_state.screen = SCREEN_GAME;
        app_state.panel = PANEL_NONE;
        app_state.play.paused = false;
    }
    static void install_game() {
        std::string error;
        ASSERT_TRUE(rom_install_from_file(VIGIL_STANDIN_BASE, error)) << error;
    }

    SDL_Window* window = nullptr;
};

TEST_F(AppLoop, FocusLossStopsTheGameOutsideTestMode) {
    for (bool in_test_mode : {false, true}) {
        SCOPED_TRACE(testing::Message() << "test mode " << in_test_mode);
        test_mode = in_test_mode;
        app_state.focused = true;
        show_game();
        push_window(SDL_WINDOWEVENT_FOCUS_LOST);
        EXPECT_EQ(app_state.focused, in_test_mode);
        EXPECT_EQ(app_update(0), in_test_mode);
        push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
        EXPECT_TRUE(app_state.focused);
        EXPECT_TRUE(app_update(1));
    }
}

TEST_F(AppLoop, QuitAndCloseEndTheLoop) {
    push_window(SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(app_state.play.quit);
    app_state.play.quit = false;
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
    EXPECT_TRUE(app_state.play.quit);
}

TEST_F(AppLoop, FullScreenKeysToggleOncePerPress) {
    struct Case {
        SDL_Scancode code;
        Uint16 mod;
        Uint8 repeat;
        bool capture;
        bool toggles;
    } cases[] = {
        {SDL_SCANCODE_F11, KMOD_NONE, 0, false, true},
        {SDL_SCANCODE_F11, KMOD_NONE, 1, false, false},      // key repeat
        {SDL_SCANCODE_RETURN, KMOD_LALT, 0, false, true},
        {SDL_SCANCODE_RETURN, KMOD_RALT, 0, false, true},
        {SDL_SCANCODE_RETURN, KMOD_LALT, 1, false, false},   // held: repeats go to the controls
        {SDL_SCANCODE_RETURN, KMOD_NONE, 0, false, false},   // Enter alone
        {SDL_SCANCODE_RETURN, KMOD_LCTRL, 0, false, false},
        {SDL_SCANCODE_F11, KMOD_NONE, 0, true, false},       // during a key capture
        {SDL_SCANCODE_RETURN, KMOD_LALT, 0, true, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++);
        if (c.capture) rebind_begin(4, false);
        const bool before = fullscreen_flag(window);
        push_key(c.code, c.mod, c.repeat);
        rebind_cancel();
        EXPECT_EQ(fullscreen_flag(window) != before, c.toggles);
        EXPECT_EQ(Settings.fullscreen, fullscreen_flag(window));
    }
    // The new state was saved with the settings.
    SettingsRecord saved;
    settings_load(saved);
    EXPECT_EQ(saved.fullscreen, fullscreen_flag(window));
}

TEST_F(AppLoop, InputBypassesDearImGuiDuringACaptureAndWhileRunningButReleasesDoNot) {
    struct Case {
        bool running, capture;
        Uint32 type;
        SDL_Scancode code;
        Uint16 mod;
        Uint8 repeat;
        bool reaches_imgui;
    } cases[] = {
        {false, false, SDL_KEYDOWN, SDL_SCANCODE_X, KMOD_NONE, 0, true},
        {true, false, SDL_KEYDOWN, SDL_SCANCODE_X, KMOD_NONE, 0, false},
        {false, true, SDL_KEYDOWN, SDL_SCANCODE_X, KMOD_NONE, 0, false},
        {true, false, SDL_KEYUP, SDL_SCANCODE_X, KMOD_NONE, 0, true},   // releases always reach it
        {false, true, SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_NONE, 0, true},
        {true, false, SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, KMOD_NONE, 0, true},  // focus lost
        {false, true, SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, KMOD_NONE, 0, true},
        {false, false, SDL_TEXTINPUT, SDL_SCANCODE_UNKNOWN, KMOD_NONE, 0, true},
        {true, false, SDL_TEXTINPUT, SDL_SCANCODE_UNKNOWN, KMOD_NONE, 0, false},
        {false, true, SDL_TEXTINPUT, SDL_SCANCODE_UNKNOWN, KMOD_NONE, 0, false},
        {false, false, SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_NONE, 0, true},   // Enter alone
        {false, false, SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT, 0, false},  // Alt+Enter: never
        {false, false, SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_RALT, 1, false},  // nor its repeats
        {false, false, SDL_KEYDOWN, SDL_SCANCODE_F11, KMOD_NONE, 0, true},      // then toggles
        {true, false, SDL_KEYDOWN, SDL_SCANCODE_F11, KMOD_NONE, 0, false},
    };
    ImGuiIO& io = ImGui::GetIO();
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++);
        app_state = AppState();
        if (c.running) {
            show_game();
        } else {
            app_state.screen = SCREEN_HOME;
        }
        if (c.capture) rebind_begin(4, false);
        app_update(i);  // each case in a frame of its own: a key changes at most once per frame there
        std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
        io.InputQueueCharacters.resize(0);
        io.AppFocusLost = false;
        SDL_Event e{};
        e.type = c.type;
        if (c.type == SDL_WINDOWEVENT) {
            e.window.windowID = SDL_GetWindowID(window);
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        } else if (c.type == SDL_TEXTINPUT) {
            e.text.windowID = SDL_GetWindowID(window);
            SDL_strlcpy(e.text.text, "a", sizeof e.text.text);
        } else {
            e.key.windowID = SDL_GetWindowID(window);
            e.key.state = c.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.repeat = c.repeat;
            e.key.keysym.scancode = c.code;
            e.key.keysym.mod = c.mod;
            if (c.type == SDL_KEYUP) io.KeysDown[c.code] = true;  // Dear ImGui would clear it
        }
        push(e);
        rebind_cancel();
        bool reached = false;
        if (c.type == SDL_WINDOWEVENT) reached = io.AppFocusLost;
        else if (c.type == SDL_TEXTINPUT) reached = io.InputQueueCharacters.Size > 0;
        else if (c.type == SDL_KEYDOWN) reached = io.KeysDown[c.code];
        else reached = !io.KeysDown[c.code];
        EXPECT_EQ(reached, c.reaches_imgui);
    }
}

TEST_F(AppLoop, DoubleClickTogglesOnlyOnTheRunningGame) {
    struct Case {
        Screen screen;
        Panel panel;
        bool paused;
        Uint8 clicks;
        bool toggles;
    } cases[] = {
        {SCREEN_GAME, PANEL_NONE, false, 2, true},
        {SCREEN_GAME, PANEL_NONE, false, 1, false},
        {SCREEN_GAME, PANEL_NONE, false, 3, false},  // third press of a triple click
        {SCREEN_GAME, PANEL_NONE, true, 2, false},   // pause menu
        {SCREEN_GAME, PANEL_VIDEO_SOUND, false, 2, false},
        {SCREEN_HOME, PANEL_NONE, false, 2, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++);
        app_state.screen = c.screen;
        app_state.panel = c.panel;
        app_state.play.paused = c.paused;
        const bool before = fullscreen_flag(window);
        push_click(c.clicks);
        EXPECT_EQ(fullscreen_flag(window) != before, c.toggles);
    }
}

TEST_F(AppLoop, MenuRequestClosesTheErrorFirst) {
    show_game();
    app_state.fatal_error = "broken";
    push_key(SDL_SCANCODE_ESCAPE, KMOD_NONE, 0);
    app_update(0);
    EXPECT_TRUE(app_state.fatal_error.empty());
    EXPECT_FALSE(app_state.play.paused);
    push_key(SDL_SCANCODE_ESCAPE, KMOD_NONE, 0);
    app_update(1);
    EXPECT_TRUE(app_state.play.paused);
}

TEST_F(AppLoop, ControllerChordsAndEast) {
    int index = -1;
    SDL_GameController* pad = open_virtual_gamepad(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    SDL_Joystick* joy = SDL_GameControllerGetJoystick(pad);
    drain();
    auto press = [&](SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joy, b, down ? 1 : 0);
        SDL_GameControllerUpdate();
        drain();
    };

    show_game();
    press(SDL_CONTROLLER_BUTTON_BACK, true);  // Back alone does nothing here
    EXPECT_FALSE(app_state.play.paused);
    press(SDL_CONTROLLER_BUTTON_START, true);  // Back held, Start pressed: the back action once
    EXPECT_TRUE(app_state.play.paused);
    press(SDL_CONTROLLER_BUTTON_START, false);
    press(SDL_CONTROLLER_BUTTON_BACK, false);
    EXPECT_TRUE(app_state.play.paused);

    app_state.panel = PANEL_CONTROLS;
    press(SDL_CONTROLLER_BUTTON_B, true);  // East closes the panel...
    press(SDL_CONTROLLER_BUTTON_B, false);
    EXPECT_EQ(app_state.panel, PANEL_NONE);
    EXPECT_TRUE(app_state.play.paused);
    press(SDL_CONTROLLER_BUTTON_B, true);  // ...or else resumes the paused game
    press(SDL_CONTROLLER_BUTTON_B, false);
    EXPECT_FALSE(app_state.play.paused);
    press(SDL_CONTROLLER_BUTTON_B, true);  // while the game runs it stays game input
    press(SDL_CONTROLLER_BUTTON_B, false);
    EXPECT_FALSE(app_state.play.paused);
    EXPECT_EQ(app_state.screen, SCREEN_GAME);

    SDL_GameControllerClose(pad);
    SDL_JoystickDetachVirtual(index);
}

TEST_F(AppLoop, DroppedFilesAreInstalledUntilAGameStarted) {
    const std::string bad = pref_path() + "bad.nes";
    spit(bad, std::string(1000, 'x'));
    app_state.screen = SCREEN_HOME;
    push_drop(bad);  // refused on home: the first-run card with the error
    EXPECT_EQ(app_state.screen, SCREEN_FIRST_RUN);
    EXPECT_FALSE(app_state.install_error.empty());

    push_drop(VIGIL_STANDIN_BASE);  // accepted on the card: the "ROM verified!" flash
    EXPECT_TRUE(app_state.install_error.empty());
    EXPECT_EQ(app_state.screen, SCREEN_FIRST_RUN);
    EXPECT_GT(verified_until, ui_clock());
    EXPECT_TRUE(file_exists(installed_rom_path()));

    verified_until = 0;
    app_state.screen = SCREEN_HOME;
    push_drop(VIGIL_STANDIN_BASE);  // accepted on home: stays home, no flash
    EXPECT_EQ(app_state.screen, SCREEN_HOME);
    EXPECT_EQ(verified_until, 0.0f);

    ui_play();
    ASSERT_TRUE(app_state.play.started) << app_state.fatal_error;
    push_drop(bad);  // ignored once a game was started
    EXPECT_EQ(app_state.screen, SCREEN_GAME);
    EXPECT_TRUE(app_state.install_error.empty());
    {
        std::lock_guard<std::mutex> lock(ui_mutex);
        pending_path = bad;  // a dialog opened before the game started
    }
    ui_take_pending_path();
    EXPECT_TRUE(pending_path.empty());
    EXPECT_TRUE(app_state.install_error.empty());
}

TEST_F(AppLoop, PlayStartsOnceAndArmsTheHintOnce) {
    install_game();
    app_state.panel = PANEL_VIDEO_SOUND;
    app_state.play.paused = true;
    ui_play();
    ASSERT_TRUE(app_state.fatal_error.empty()) << app_state.fatal_error;
    EXPECT_TRUE(emu_is_running());
    EXPECT_TRUE(app_state.play.started);
    EXPECT_EQ(app_state.screen, SCREEN_GAME);
    EXPECT_EQ(app_state.panel, PANEL_NONE);
    EXPECT_FALSE(app_state.play.paused);
    const float hint = hint_until;
    EXPECT_NEAR(hint, ui_clock() + 4.5f, 0.5f);
    SDL_Delay(20);
    app_state.play.paused = true;
    ui_play();  // Continue: no restart, the hint is not re-armed
    EXPECT_EQ(hint_until, hint);
    EXPECT_FALSE(app_state.play.paused);
}

TEST_F(AppLoop, PlayFailureOnlyFillsTheError) {
    std::remove(installed_rom_path().c_str());
    app_state.screen = SCREEN_HOME;
    ui_play();
    EXPECT_FALSE(app_state.fatal_error.empty());
    EXPECT_EQ(app_state.screen, SCREEN_HOME);
    EXPECT_FALSE(app_state.play.paused);
    EXPECT_FALSE(app_state.play.started);
}

TEST_F(AppLoop, BackClosesOneThingAtATime) {
    app_state.screen = SCREEN_GAME;
    app_state.panel = PANEL_CONTROLS;
    app_state.play.reset_confirm = true;
    ui_back();
    EXPECT_FALSE(app_state.play.reset_confirm);
    EXPECT_EQ(app_state.panel, PANEL_CONTROLS);
    ui_back();
    EXPECT_EQ(app_state.panel, PANEL_NONE);
    EXPECT_FALSE(app_state.play.paused);
    ui_back();
    EXPECT_TRUE(app_state.play.paused);
    ui_back();
    EXPECT_FALSE(app_state.play.paused);
    for (Screen s : {SCREEN_HOME, SCREEN_FIRST_RUN}) {
        app_state = AppState();
        app_state.screen = s;
        ui_back();
        EXPECT_EQ(app_state.screen, s);
        EXPECT_FALSE(app_state.play.paused);
    }
}

TEST_F(AppLoop, FullScreenFollowsTheWindowNotTheSetting) {
    Settings.fullscreen = true;  // e.g. the system left full screen behind our back
    ASSERT_FALSE(fullscreen_flag(window));
    toggle_fullscreen();
    EXPECT_TRUE(fullscreen_flag(window));
    EXPECT_TRUE(Settings.fullscreen);
    SettingsRecord saved;
    settings_load(saved);
    EXPECT_TRUE(saved.fullscreen);
}

TEST_F(AppLoop, DialogAnswerWaitsForTheMenuFrame) {
    const std::string bad = pref_path() + "dialog.nes";
    spit(bad, std::string(10, 'y'));
    dialog_open = true;
    const char* cancelled[] = {nullptr};
    std::thread([&] { file_dialog_callback(nullptr, cancelled, 0); }).join();
    EXPECT_FALSE(dialog_open);
    EXPECT_TRUE(pending_path.empty());
    dialog_open = true;
    std::thread([] { file_dialog_callback(nullptr, nullptr, -1); }).join();  // an error
    EXPECT_FALSE(dialog_open);
    EXPECT_TRUE(pending_path.empty());

    const char* chosen[] = {"first", nullptr};
    std::thread([&] { file_dialog_callback(nullptr, chosen, 0); }).join();
    const char* again[] = {bad.c_str(), "ignored", nullptr};
    std::thread([&] { file_dialog_callback(nullptr, again, 1); }).join();  // replaces the first
    EXPECT_EQ(pending_path, bad);
    EXPECT_TRUE(app_state.install_error.empty());  // nothing installed on the callback's thread
    ui_take_pending_path();
    EXPECT_TRUE(pending_path.empty());
    EXPECT_FALSE(app_state.install_error.empty());
    ui_take_rom_path(nullptr);  // ignored
}

// A silent two-second "menu.wav": 48000 Hz, 16-bit stereo.
void write_menu_wav() {
    const uint32_t frames = 96000, data = frames * 4;
    std::string wav = "RIFF";
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav += (char)(v >> (8 * i) & 0xFF); };
    auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) wav += (char)(v >> (8 * i) & 0xFF); };
    u32(36 + data);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(2);
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(16);
    wav += "data";
    u32(data);
    wav += std::string(data, '\0');
    spit(menu_music_path(), wav);
}

TEST_F(AppLoop, TitleMusicPlaysOffTheGameScreenAndRewindsOnEachEntry) {
    write_menu_wav();
    auto set_pos = [](uint64_t frame) {
        platform_audio_lock(music_stream);
        music_pos = frame;
        platform_audio_unlock(music_stream);
    };
    auto pos = [] {
        platform_audio_lock(music_stream);
        const uint64_t frame = music_pos;
        platform_audio_unlock(music_stream);
        return frame;
    };
    app_state.screen = SCREEN_HOME;
    app_loop_begin();
    app_update(0);
    ASSERT_TRUE(music_loaded) << "menu.wav not loaded";
    EXPECT_TRUE(music_playing);
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(testing::Message() << "entry " << entry);
        set_pos(90000);
        app_state.screen = SCREEN_GAME;
        app_update(1);  // entering the game screen: rewound, then paused
        EXPECT_FALSE(music_playing);
        EXPECT_LT(pos(), 48000u);  // the audio thread may take one buffer before the pause
        set_pos(70000);
        app_update(2);  // still on it: no second rewind
        EXPECT_EQ(pos(), 70000u);
        app_state.screen = SCREEN_HOME;
        app_update(3);
        EXPECT_TRUE(music_playing);
    }
    push_window(SDL_WINDOWEVENT_FOCUS_LOST);  // outside test mode the menus go silent
    app_update(4);
    EXPECT_FALSE(music_playing);
    music_discard();
}

TEST_F(AppLoop, PendingPathIsInstalledWithTheMutexHeld) {
    // The installation reads and checks a large file (and refuses it) for some milliseconds,
    // while this test's helper thread keeps trying the mutex: it finds it held meanwhile.
    TempDir dir;
    const std::string large = dir.path + "large.nes";
    spit(large, "");
    ASSERT_EQ(truncate(large.c_str(), 48 << 20), 0);
    {
        std::lock_guard<std::mutex> lock(ui_mutex);
        pending_path = large;
    }
    std::atomic<bool> ready{false}, done{false}, held{false};
    std::thread helper([&] {
        ready = true;
        while (!done && !held) {
            if (ui_mutex.try_lock()) {
                ui_mutex.unlock();
            } else {
                held = true;
            }
        }
    });
    while (!ready) std::this_thread::yield();
    ui_take_pending_path();
    done = true;
    helper.join();
    EXPECT_TRUE(held) << "the installation ran without the mutex";
    EXPECT_TRUE(pending_path.empty());
    EXPECT_FALSE(app_state.install_error.empty()) << "the pending path was not installed";
}

// Emulator frames counted through the core's pictures: every 8th frame is a repeat.
uint64_t frames_seen() { return VideoFrame.frame_counter; }

TEST_F(AppLoop, AudioPacedGameRunsAtSixtyAndKeepsTheQueueNearItsTarget) {
    install_game();
    ui_play();
    ASSERT_TRUE(emu_is_running()) << app_state.fatal_error;
    ASSERT_NE(emu_audio_stream, nullptr) << "no sound stream on the dummy driver";
    app_loop_begin();
    for (int i = 0; i < 60; ++i) {  // warm-up: the queue fills
        app_update(i);
        SDL_Delay(1);
    }
    const uint64_t first = frames_seen();
    const Uint64 start = SDL_GetTicks64();
    std::vector<int> queued;
    for (int i = 60; SDL_GetTicks64() - start < 2000; ++i) {
        app_update(i);
        queued.push_back(platform_audio_queued(emu_audio_stream));
        SDL_Delay(1);
    }
    const double seconds = (double)(SDL_GetTicks64() - start) / 1000.0;
    // The device drains 48000 frames of 4 bytes a second and frames run only to refill it: never
    // faster than real time; slower only when this process is starved of CPU.
    const double fps = (double)(frames_seen() - first) * 8.0 / 7.0 / seconds;
    EXPECT_LE(fps, 64.0);
    EXPECT_GE(fps, 30.0);  // wide: a loaded machine delays the dummy driver's own thread
    std::sort(queued.begin(), queued.end());
    const int median = queued[queued.size() / 2];
    // A frame runs only below the target and adds about 3196 bytes.
    EXPECT_LE(queued.back(), 12800 + 3200) << "a frame ran at or over the target";
    EXPECT_GE(median, 12800 - 6400) << "the queue runs low";
}

TEST_F(AppLoop, WithoutSoundTheClockPacesTheGame) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // no output device: the game runs silent
    install_game();
    ui_play();
    ASSERT_TRUE(emu_is_running()) << app_state.fatal_error;
    ASSERT_EQ(emu_audio_stream, nullptr);
    app_loop_begin();
    const uint64_t first = frames_seen();
    const Uint64 start = SDL_GetTicks64();
    for (int i = 0; SDL_GetTicks64() - start < 2000; ++i) {
        app_update(i);
        SDL_Delay(1);
    }
    const double seconds = (double)(SDL_GetTicks64() - start) / 1000.0;
    const double fps = (double)(frames_seen() - first) * 8.0 / 7.0 / seconds;
    EXPECT_LE(fps, 64.0);  // never ahead of the clock
    EXPECT_GE(fps, 30.0);  // lags of over 0.1 s (a starved process) are not caught up
    // While the game does not run the clock base follows the time, so nothing is owed later. The
    // pause stays under the 0.1 s catch-up limit, so an unmoved base would owe 4 frames; the
    // frames allowed follow the time measured around the last paused iteration and the next one.
    app_state.play.paused = true;
    app_update(0);
    SDL_Delay(70);
    const Uint64 paused_at = SDL_GetTicks64();
    app_update(1);
    app_state.play.paused = false;
    const uint64_t before = frames_seen();
    app_update(2);
    const Uint64 elapsed_ms = SDL_GetTicks64() - paused_at;
    const uint64_t allowed = 1 + (uint64_t)((double)elapsed_ms / 1000.0 * 60.0988);
    EXPECT_LE(frames_seen() - before, std::min<uint64_t>(allowed, 4)) << elapsed_ms << " ms";
}

}  // namespace
