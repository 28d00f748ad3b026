// The launcher's entry point and only loop: start-up in a fixed order, one iteration per drawn
// frame (events, test script, title music, emulator frames paced by their sound, menus, swap),
// and the shut-down that writes the battery save and config.ini.
//
// [SECTION] Window size and pacing (pure helpers)
// [SECTION] Loop state
// [SECTION] Event rules
// [SECTION] Iteration: menu request, script, music, frames
// [SECTION] Start-up, loop, shut-down
#include "app/app.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/display_scale.h"
#include "app/embedded.h"
#include "app/lang.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/test_mode.h"
#include "emu/emu.h"
#include "input/input.h"
#include "music/music.h"
#include "platform/audio.h"
#include "platform/dialog.h"
#include "platform/exe_path.h"
#include "rom/rom.h"
#include "ui/actions.h"
#include "ui/ui.h"
#include "video/gl.h"

namespace {

const char* const kTitle = "Morrowgate III - The Vigil of Embers";
const char* const kBoxTitle = "The Vigil of Embers";

// 16-bit stereo at the core's rate: 3200 sample frames, about 67 ms at 48000 Hz.
const int kAudioTargetBytes = 12800;
// Two frames' worth of sound (2 x 800 sample frames): above it an iteration runs at most one frame.
const int kAudioLowBytes = 6400;
const int kMaxFramesPerIteration = 4;
const double kFramePeriod = 0.016639267339780495;  // 1 / 60.0988 s, the NTSC NES frame
const double kMaxLag = 0.1;                        // a longer stall is not caught up
const uint64_t kCursorIdleMs = 1500;
const int kDefaultRefreshHz = 60;  // when the display mode does not tell
const double kIdleSleep = 0.004;   // with vsync, between iterations that do not run the game
const int kSwapWatchSwaps = 30;    // about half a second at 60 Hz
const int kFastestRefreshHz = 240;  // the swap watch's guess when the display does not tell its rate

}  // namespace

// [SECTION] Window size and pacing (pure helpers)

WindowSize app_window_size(float content_scale, int desktop_height, int usable_width, int usable_height) {
    // Single precision throughout, truncating toward zero, so the sizes match the shrink rule
    // exactly (a height of H - 81 where the float product falls just below a whole number).
    const float s = std::max(1.0f, content_scale);
    WindowSize size;
    size.width = (int)(980.0f * s);
    size.height = (int)(800.0f * s);
    if (desktop_height > 0 && size.height >= desktop_height - 79) {
        const float f = (float)(desktop_height - 80) / (float)size.height;
        size.width = (int)((float)size.width * f);
        size.height = (int)((float)size.height * f);
    }
    if (usable_width > 0 && usable_height > 0 && (size.width > usable_width || size.height > usable_height)) {
        const float f = std::min((float)usable_width / (float)size.width, (float)usable_height / (float)size.height);
        size.width = std::min(usable_width, (int)((float)size.width * f));
        size.height = std::min(usable_height, (int)((float)size.height * f));
    }
    size.min_width = std::min(size.width, (int)(780.0f * s * 0.85f));
    size.min_height = std::min(size.height, (int)(640.0f * s * 0.85f));
    return size;
}

int app_clock_frames(double now, double& pace_base) {
    if (now - pace_base > kMaxLag) pace_base = now;
    int frames = 0;
    while (frames < kMaxFramesPerIteration && pace_base <= now) {
        ++frames;
        pace_base += kFramePeriod;
    }
    return frames;
}

bool app_audio_frame_due(int queued, int frames_run) {
    if (frames_run >= kMaxFramesPerIteration || queued >= kAudioTargetBytes) return false;
    return frames_run == 0 || queued < kAudioLowBytes;
}

bool app_swap_watch(SwapWatch& watch, double now, double period) {
    if (watch.since < 0 || now < watch.since) {
        watch.since = now;
        watch.swaps = 0;
        return true;
    }
    if (++watch.swaps < kSwapWatchSwaps) return true;
    const double mean = (now - watch.since) / watch.swaps;
    watch.since = now;
    watch.swaps = 0;
    return mean >= 0.5 * period;
}

double app_refresh_period(int refresh_hz) {
    return 1.0 / (refresh_hz > 0 ? refresh_hz : kDefaultRefreshHz);
}

double app_sleep_after_swap(bool vsync_on, bool running, double now, double period, double& next_draw) {
    if (vsync_on) return running ? 0.0 : kIdleSleep;
    next_draw += period;
    if (next_draw < now) next_draw = now;  // behind: draw at once, catch nothing up
    if (next_draw > now + period) next_draw = now + period;  // the clock went back
    return next_draw - now;
}

std::string exe_path(char** argv) {
    return platform_exe_path(argv != nullptr ? argv[0] : nullptr);
}

// [SECTION] Loop state

namespace {

struct LoopState {
    bool vsync_on = false;  // the swap waits for the display: granted, and not found to return at once
    SwapWatch swaps;
    bool sound_short = false;  // this iteration found the game's sound under the low mark
    uint64_t last_motion_ms = 0;
    double pace_base = 0.0;
    double next_draw = 0.0;  // without vsync: the earliest time of the next swap (fine clock)
    Screen prev_screen = SCREEN_FIRST_RUN;
    // Without vsync: what the last drawn picture was made of, and this iteration's (reused buffers).
    std::vector<uint8_t> shown_key, key;
};
LoopState loop;

double now_seconds() { return (double)SDL_GetTicks64() / 1000.0; }
// Sub-millisecond time for the draw deadlines.
double fine_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The game screen with no panel and not paused; `running` also needs the focus.
bool game_shown() {
    return app_state.screen == SCREEN_GAME && app_state.panel == PANEL_NONE && !app_state.play.paused;
}
bool is_running() { return game_shown() && app_state.focused; }

bool is_input_kind(Uint32 type) {
    return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT ||
           type == SDL_CONTROLLERBUTTONDOWN || type == SDL_CONTROLLERBUTTONUP;
}

// Dear ImGui 1.86 has no input queue: it reads whether a key is down once per frame, so a key
// pressed and released before its next frame would never count as pressed. Each key changes at
// most once per frame there; a later change of the same key (the release of a quick tap) waits for
// the next frame, and so does every key event after it, so that they keep their order.
struct ImGuiKeyQueue {
    std::set<SDL_Scancode> changed;  // keys Dear ImGui saw change since its last frame began
    std::vector<SDL_Event> waiting;  // key events held back for a later frame, in arrival order
    bool frame_begun = false;        // a frame has begun since `changed` was last cleared
};
ImGuiKeyQueue imgui_keys;

void key_to_imgui(const SDL_Event& e) {
    const SDL_Scancode code = e.key.keysym.scancode;
    const bool change = e.key.repeat == 0;  // a repeat leaves the key down
    if (!imgui_keys.waiting.empty() || (change && imgui_keys.changed.count(code))) {
        imgui_keys.waiting.push_back(e);
        return;
    }
    if (change) imgui_keys.changed.insert(code);
    SDL_Event copy = e;
    ImGui_ImplSDL2_ProcessEvent(&copy);
}

// Called before the first event after a frame of Dear ImGui began (and before the next frame).
void imgui_keys_next_frame() {
    if (!imgui_keys.frame_begun) return;
    imgui_keys.frame_begun = false;
    imgui_keys.changed.clear();
    std::vector<SDL_Event> waiting;
    waiting.swap(imgui_keys.waiting);
    for (const SDL_Event& e : waiting) key_to_imgui(e);
}

void to_imgui(SDL_Event& e) {
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
        key_to_imgui(e);
    } else {
        ImGui_ImplSDL2_ProcessEvent(&e);
    }
}

}  // namespace

void app_loop_begin(bool vsync_on) {
    loop.vsync_on = vsync_on;
    loop.swaps = SwapWatch{};
    loop.sound_short = false;
    loop.prev_screen = app_state.screen;
    loop.last_motion_ms = SDL_GetTicks64();
    loop.pace_base = now_seconds();
    loop.next_draw = fine_seconds();
}

// [SECTION] Event rules

namespace {

// Back and Start held together on one controller, acting on a press of either: the back action.
// Otherwise East closes the panel, or resumes the paused game.
void handle_controller_button(const SDL_ControllerButtonEvent& e) {
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.which);
    const bool chord_button = e.button == SDL_CONTROLLER_BUTTON_BACK || e.button == SDL_CONTROLLER_BUTTON_START;
    if (pad != nullptr && chord_button && SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_BACK) &&
        SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_START)) {
        ui_back();
        return;
    }
    if (e.button == SDL_CONTROLLER_BUTTON_B) {  // the east face button
        if (app_state.panel != PANEL_NONE) {
            app_state.panel = PANEL_NONE;
        } else if (app_state.screen == SCREEN_GAME && app_state.play.paused) {
            app_state.play.paused = false;
        }
    }
}

// The loop's own handling. False when the event is consumed (the full-screen key).
bool handle_own(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        app_state.play.quit = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) app_state.play.quit = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) app_state.focused = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) app_state.focused = test_mode;
        break;
    case SDL_KEYDOWN:
        if (e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) {
            toggle_fullscreen();
            return false;
        }
        break;
    case SDL_MOUSEMOTION:
        loop.last_motion_ms = SDL_GetTicks64();
        break;
    case SDL_MOUSEBUTTONDOWN:
        loop.last_motion_ms = SDL_GetTicks64();
        if (e.button.button == SDL_BUTTON_LEFT && e.button.clicks == 2 && game_shown()) toggle_fullscreen();
        break;
    case SDL_DROPFILE:
        ui_take_rom_path(e.drop.file);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        handle_controller_button(e.cbutton);
        break;
    default:
        break;
    }
    return true;
}

void route_event(SDL_Event& e) {
    int32_t action = -1;
    bool controller = false;
    const bool capture = rebind_state(action, controller);

    // Alt+Enter never reaches Dear ImGui; its repeats go to the controls only.
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_RETURN && !capture &&
        (e.key.keysym.mod & KMOD_ALT) != 0) {
        if (e.key.repeat == 0) {
            toggle_fullscreen();
            return;
        }
        input_handle_event(e);
        return;
    }
    const bool input_kind = is_input_kind(e.type);
    // Key releases always reach Dear ImGui's key state: a key pressed before the game ran or a
    // capture began would stay down there, and its next press would not count.
    if (e.type == SDL_KEYUP || !(input_kind && (capture || is_running()))) to_imgui(e);
    if (input_kind && capture) {
        input_handle_event(e);
        return;
    }
    if (!handle_own(e)) return;
    input_handle_event(e);
}

}  // namespace

void app_handle_event(SDL_Event& event) {
    imgui_keys_next_frame();
    route_event(event);
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) {
        SDL_free(event.drop.file);
        event.drop.file = nullptr;
    }
}

// [SECTION] Iteration: menu request, script, music, frames

namespace {

void step_music() {
    if (app_state.screen == SCREEN_GAME && loop.prev_screen != SCREEN_GAME) music_rewind();
    loop.prev_screen = app_state.screen;
    music_update(app_state.screen != SCREEN_GAME && app_state.focused, Settings.volume);
}

// Returns whether the sound was under its low mark when the iteration began.
bool run_audio_paced(PlatformAudioStream* stream) {
    int queued = platform_audio_queued(stream);
    const bool short_of_sound = queued < kAudioLowBytes;
    for (int frames = 0; app_audio_frame_due(queued, frames); ++frames) {
        emu_run_frame();
        queued = platform_audio_queued(stream);
    }
    return short_of_sound;
}

// Returns whether the iteration is running.
bool step_frames() {
    const bool shown = game_shown();
    const uint16_t mask = input_poll_pad_mask(shown ? app_state.focused : false);
    loop.sound_short = false;
    if (!(shown && app_state.focused)) {
        emu_set_pad_mask(mask);
        SDL_ShowCursor(SDL_ENABLE);
        loop.pace_base = now_seconds();
        return false;
    }
    emu_set_pad_mask((uint16_t)(mask | forced_pad_bits));
    if (emu_audio_stream != nullptr) {
        loop.sound_short = run_audio_paced(emu_audio_stream);
    } else {
        const int frames = app_clock_frames(now_seconds(), loop.pace_base);
        for (int i = 0; i < frames; ++i) emu_run_frame();
    }
    SDL_ShowCursor(SDL_GetTicks64() - loop.last_motion_ms > kCursorIdleMs ? SDL_DISABLE : SDL_ENABLE);
    return true;
}

}  // namespace

bool app_update(int iteration) {
    imgui_keys_next_frame();
    imgui_keys.frame_begun = true;  // Dear ImGui's frame of this iteration follows
    if (input_take_menu_request()) {
        if (!app_state.fatal_error.empty()) {
            app_state.fatal_error.clear();  // closes the error popup
        } else {
            ui_back();
        }
    }
    test_run_commands(iteration);
    step_music();
    return step_frames();
}

// [SECTION] Start-up, loop, shut-down

namespace {

// Blocks until the player closes the box. SDL 2 on X11 cannot always show a box over a window
// (it then reports "No message system available"); the box is shown on its own then, so the
// player still learns why the program ends. The text also goes to SDL's log, for a start without
// a display, where no box can show.
void error_box(SDL_Window* parent, const char* text) {
    SDL_Log("%s", text);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kBoxTitle, text, parent) != 0 && parent != nullptr)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kBoxTitle, text, nullptr);
}

// Outside test mode a video driver that shows nothing is never taken unless SDL_VIDEODRIVER asks
// for it: without a display SDL 2 would fall back to its offscreen driver and the launcher would
// run unseen. Every other driver SDL has is offered, in SDL's own order.
void refuse_blind_video_drivers() {
    if (test_mode || SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr) return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (name == nullptr || SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0 ||
            SDL_strcasecmp(name, "evdev") == 0)  // the dummy driver with evdev input
            continue;
        if (!drivers.empty()) drivers += ",";
        drivers += name;
    }
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

WindowSize primary_window_size() {
    SDL_DisplayMode mode;
    const int desktop_height = SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.h : 0;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
    return app_window_size(display_content_scale(0), desktop_height, usable.w, usable.h);
}

#ifndef _WIN32
// Without the executable's icon resources, the window takes the embedded icon picture.
void set_window_icon(SDL_Window* window) {
    const EmbeddedFile icon = embedded_file("icon.bmp");
    if (icon.data == nullptr || icon.len == 0 || icon.len > 0x7fffffff) return;
    SDL_Surface* surface = SDL_LoadBMP_RW(SDL_RWFromConstMem(icon.data, (int)icon.len), 1);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}
#endif

template <typename T>
void append_bytes(std::vector<uint8_t>& key, const T* data, size_t count) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
    key.insert(key.end(), p, p + count * sizeof(T));
}

// Everything the picture of this iteration is made of: the window size, the game frame shown (its
// picture id, which a frame equal to the one before keeps) with the picture settings, and the
// menus' whole draw data (vertices, indices, textures, clip rectangles). Two equal keys draw the
// same picture.
void picture_key(std::vector<uint8_t>& key, int width, int height, const ImDrawData* d) {
    key.clear();
    const int32_t head[] = {width, height, (int32_t)app_state.screen, Settings.filter, Settings.tv_aspect,
                            Settings.integer_scale};
    append_bytes(key, head, 6);
    if (app_state.screen == SCREEN_GAME) {
        const uint64_t picture = gl_game_picture_id();
        append_bytes(key, &picture, 1);
    }
    const float view[] = {d->DisplayPos.x, d->DisplayPos.y, d->DisplaySize.x, d->DisplaySize.y,
                          d->FramebufferScale.x, d->FramebufferScale.y};
    append_bytes(key, view, 6);
    for (int n = 0; n < d->CmdListsCount; n++) {
        const ImDrawList* list = d->CmdLists[n];
        const int32_t sizes[] = {list->VtxBuffer.Size, list->IdxBuffer.Size, list->CmdBuffer.Size};
        append_bytes(key, sizes, 3);
        append_bytes(key, list->VtxBuffer.Data, (size_t)list->VtxBuffer.Size);
        append_bytes(key, list->IdxBuffer.Data, (size_t)list->IdxBuffer.Size);
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            const float clip[] = {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w};
            append_bytes(key, clip, 4);
            const uint64_t fields[] = {(uint64_t)(uintptr_t)cmd.TextureId, cmd.VtxOffset, cmd.IdxOffset,
                                       cmd.ElemCount, (uint64_t)(uintptr_t)cmd.UserCallback};
            append_bytes(key, fields, 5);
        }
    }
}

// Builds the menus and, unless the picture would be the one already on screen, draws and shows
// it. Returns whether it drew (and so swapped). Without vsync nothing paces the swap but the
// loop's own sleep, so an unchanged picture is not drawn again: a new emulator frame whose pixels
// differ from the previous one's, any change of the menus, a new window size or a window event
// (`force`) draws; so does a pending screenshot, which reads the picture back. With vsync every
// iteration draws, as the swap paces the loop.
bool draw_frame(SDL_Window* window, bool force) {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ui_draw();
    ImGui::Render();
    if (!loop.vsync_on) {
        picture_key(loop.key, width, height, ImGui::GetDrawData());
        const bool shot_pending = !shot_name.empty() && !shot_dir.empty();
        if (!force && !shot_pending && loop.key == loop.shown_key) return false;
        loop.shown_key.swap(loop.key);
    }
    gl_clear_window(width, height);
    if (app_state.screen == SCREEN_GAME) gl_draw_game_frame(width, height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    test_take_screenshot(width, height);
    return true;
}

// The refresh rate of the display that shows most of the window; 0 when unknown.
int window_refresh_hz(SDL_Window* window) {
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void sdl_swap(SDL_Window* window) { SDL_GL_SwapWindow(window); }

// With vsync granted, a driver may still return from the swap at once: then the loop paces itself
// as without vsync, for the rest of the run.
void watch_swaps(SDL_Window* window) {
    if (!loop.vsync_on) return;
    const int hz = app_display.refresh_hz(window);
    const double now = fine_seconds();
    if (app_swap_watch(loop.swaps, now, app_refresh_period(hz > 0 ? hz : kFastestRefreshHz))) return;
    SDL_Log("the swaps do not wait for the display: pacing by the clock");
    loop.vsync_on = false;
    loop.next_draw = now;
}

void sleep_after_swap(SDL_Window* window, bool running) {
    // Without vsync, an iteration that found the sound short is followed at once by the next, which
    // runs and draws the frame the sound needs (one iteration running two would hide the first).
    if (!loop.vsync_on && running && loop.sound_short) return;
    const double period = loop.vsync_on ? 0.0 : app_refresh_period(app_display.refresh_hz(window));
    const double seconds = app_sleep_after_swap(loop.vsync_on, running, fine_seconds(), period, loop.next_draw);
    if (seconds <= 0) return;
    if (loop.vsync_on)
        SDL_Delay((Uint32)std::lround(seconds * 1000.0));
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

AppDisplay app_display = {sdl_swap, window_refresh_hz};

void app_request_gl_context() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

bool app_start_menus(SDL_Window* window, void* gl_context) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui_ImplSDL2_InitForOpenGL(window, gl_context);
    ImGui_ImplOpenGL3_Init("#version 150");
    return ui_init();
}

void app_iterate(SDL_Window* window, int iteration) {
    SDL_Event event;
    bool window_event = iteration == 0;  // exposed, resized, moved...: the picture is drawn anew
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT) window_event = true;
        app_handle_event(event);
    }
    const bool running = app_update(iteration);
    if (draw_frame(window, window_event)) {
        app_display.swap(window);
        watch_swaps(window);
    }
    // The other filters' programs, one per iteration once the first picture is up, so that
    // choosing a filter later never waits for a compile.
    if (iteration > 0 && !app_state.play.quit) gl_build_next_program();
    sleep_after_swap(window, running);
}

int app_main(int argc, char** argv) {
    exe_path_str = exe_path(argv);
    test_mode_init();
    if (argc > 1 && SDL_strcmp(argv[1], "--musica-gravar") == 0) return music_record(argc, argv);

    SDL_SetHint(SDL_HINT_APP_NAME, kTitle);
    SDL_SetHint("SDL_VIDEO_ALLOW_SCREENSAVER", "0");
    SDL_SetHint("SDL_WINDOWS_INTRESOURCE_ICON", "1");
    SDL_SetHint("SDL_WINDOWS_INTRESOURCE_ICON_SMALL", "1");
    refuse_blind_video_drivers();
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        error_box(nullptr, SDL_GetError());
        return 1;
    }
    remove_stale_temporaries();  // before anything is written through a temporary of its own
    settings_load(Settings);
    input_set_hints();

    app_request_gl_context();

    const WindowSize size = primary_window_size();
    SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, size.width,
                                          size.height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE |
                                              SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        error_box(nullptr, SDL_GetError());
        return 1;
    }
    main_window = window;
#ifndef _WIN32
    set_window_icon(window);
#endif
    SDL_SetWindowMinimumSize(window, size.min_width, size.min_height);

    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr || !gl_renderer_init()) {
        // The window, the context and SDL are left to the process exit.
        error_box(window, lang_is_portuguese()
                              ? "Este computador não tem OpenGL 3.2. Atualize o driver da placa de vídeo."
                              : "This computer lacks OpenGL 3.2. Please update the graphics driver.");
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    const bool vsync_on = SDL_GL_SetSwapInterval(1) == 0;

    app_start_menus(window, context);

    if (rom_check_installed()) {
        app_state.screen = SCREEN_HOME;
        music_spawn_recorder();
    } else {
        app_state.screen = SCREEN_FIRST_RUN;
    }
    if (argc > 1 && argv[1][0] != '-') ui_take_rom_path(argv[1]);
    if (Settings.fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window);
    if (test_mode) app_state.focused = true;
    test_read_script();

    app_loop_begin(vsync_on);
    for (int iteration = 0; !app_state.play.quit; ++iteration) app_iterate(window, iteration);

    platform_close_file_dialogs();  // a dialog left open would outlive the launcher, its answer lost
    emu_shutdown();
    settings_save(Settings);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(context);
    main_window = nullptr;
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
