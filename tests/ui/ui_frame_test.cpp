// The menu frame in-process over a real (hidden) window with a GL 3.2 core context, Dear ImGui's
// SDL and OpenGL3 back ends, our core as a real library and real files: the scale and the fonts,
// the pictures, the gamepad Start key on home, and the volume's live gain. Each case runs in a
// process of its own under ctest (the menus keep process-wide state).
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_state.h"
#include "app/display_scale.h"
#include "app/paths.h"
#include "app/settings.h"
#include "emu/emu.h"
#include "input/input.h"
#include "platform/audio.h"
#include "rom/rom.h"
#include "test_support.h"
#include "ui/actions.h"
#include "ui/ui.h"
#include "ui_support.h"
#include "video/gl.h"

namespace {

class MenuFrame : public ::testing::Test {
protected:
    // Call first in a case that needs a display of its own (the scale cases).
    void use_display(const std::string& screen, int dpi, const std::string& xresources) {
        display = std::make_unique<VirtualDisplay>(screen, dpi, xresources);
        ASSERT_TRUE(display->ok());
        setenv("DISPLAY", display->name.c_str(), 1);
        // SDL 2 takes the monitor's DPI from RandR, which Xvfb reports without a size; the core X
        // screen has it. So SDL sees the -dpi given, which the menus must not follow.
        setenv("SDL_VIDEO_X11_XRANDR", "0", 1);
    }

    void start() {
        set_pref_root(pref_root.path);
        // The window is hidden, so it never has focus: let the controllers' state through anyway.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0)
            << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("menus", 0, 0, 980, 800, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        ASSERT_TRUE(gl_renderer_init());
        main_window = window;
        ImGui::CreateContext();
        ImGui_ImplSDL2_InitForOpenGL(window, context);
        ImGui_ImplOpenGL3_Init("#version 150");
        EXPECT_TRUE(ui_init());
        started = true;
    }

    void TearDown() override {
        if (virtual_pad != nullptr) {
            SDL_GameControllerClose(virtual_pad);
            SDL_JoystickDetachVirtual(pad_index);
        }
        if (!started) return;
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        main_window = nullptr;
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
    }

    // One main-loop frame of the menus; `mouse` (when set) replaces the pointer Dear ImGui sees.
    void frame(const ImVec2* mouse = nullptr, bool down = false) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) ImGui_ImplSDL2_ProcessEvent(&e);
        draw(mouse, down);
    }

    // One iteration as the launcher's loop runs it: its event rules (which decide what reaches
    // Dear ImGui), the menu request, the script, the frames, then the menus.
    void loop_frame() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) app_handle_event(e);
        app_update(iteration++);
        draw(nullptr, false);
    }
    // A virtual gamepad, open until the case ends.
    SDL_GameController* open_pad() {
        virtual_pad = open_virtual_gamepad(pad_index);
        EXPECT_NE(virtual_pad, nullptr) << SDL_GetError();
        return virtual_pad;
    }
    // Holds or releases a button of a virtual gamepad and lets three iterations see it.
    void pad_button(SDL_GameController* pad, SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(pad), b, down ? 1 : 0);
        for (int i = 0; i < 3; ++i) loop_frame();
    }
    void pad_press(SDL_GameController* pad, SDL_GameControllerButton b) {
        pad_button(pad, b, true);
        pad_button(pad, b, false);
    }
    // On the Controls page: from Done down to the keyboard field of the NES B button, then right to
    // its controller field.
    void pad_to_b_controller_field(SDL_GameController* pad) {
        for (int i = 0; i < 5; ++i) pad_press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        pad_press(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    }

    // A key's press or release, into SDL's event queue.
    void push_key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // A key pressed and released in two iterations, through SDL's event queue.
    void key(SDL_Scancode code) {
        for (bool down : {true, false}) {
            push_key(code, down);
            loop_frame();
        }
    }

    void draw(const ImVec2* mouse, bool down) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        if (mouse) {
            ImGui::GetIO().MousePos = *mouse;
            ImGui::GetIO().MouseDown[0] = down;
        }
        ImGui::NewFrame();
        ui_draw();
        ImGui::Render();
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        gl_clear_window(w, h);
        if (app_state.screen == SCREEN_GAME) gl_draw_game_frame(w, h);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }

    // The back buffer as a top-row-first shot.
    Shot read_back() {
        Shot s;
        SDL_GL_GetDrawableSize(window, &s.width, &s.height);
        std::vector<uint8_t> raw((size_t)s.width * s.height * 4);
        gl_read_pixels_rgba(s.width, s.height, raw.data());
        s.rgba.resize(raw.size());
        for (int y = 0; y < s.height; ++y)
            std::memcpy(&s.rgba[(size_t)y * s.width * 4], &raw[(size_t)(s.height - 1 - y) * s.width * 4],
                        (size_t)s.width * 4);
        return s;
    }

    static void install_game() {
        std::string error;
        ASSERT_TRUE(rom_install_from_file(standin_base_rom(), error)) << error;
    }

    TempDir pref_root;
    std::unique_ptr<VirtualDisplay> display;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool started = false;
    int iteration = 0;
    SDL_GameController* virtual_pad = nullptr;  // open_pad()
    int pad_index = -1;
};

struct ScaleCase {
    const char* name;
    const char* screen;
    int dpi;                 // the monitor's, as the X server reports it
    const char* xresources;  // the desktop's
    float scale;
};

class MenuScale : public MenuFrame, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(MenuScale, StyleSizesAndFontsFollowTheScaleAndAreBuiltOnce) {
    const ScaleCase c = GetParam();
    use_display(c.screen, c.dpi, c.xresources);
    start();
    EXPECT_EQ(ui_font_atlas_builds(), 1) << "ui_init builds the atlas once";
    // The launcher's window at this scale (the screen is tall enough for it): its layout fits.
    SDL_SetWindowSize(window, (int)(980 * c.scale), (int)(800 * c.scale));
    app_state.screen = SCREEN_FIRST_RUN;
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_NEAR(ui_scale, c.scale, 0.001f);
    EXPECT_EQ(applied_ui_scale, ui_scale);
    // Scale 1: the atlas of ui_init is kept; any other scale: rebuilt once, at the first frame.
    EXPECT_EQ(ui_font_atlas_builds(), c.scale == 1.0f ? 1 : 2);
    const ImGuiStyle& st = ImGui::GetStyle();
    const float s = c.scale;
    EXPECT_NEAR(st.WindowPadding.x, 28 * s, 0.01);
    EXPECT_NEAR(st.WindowPadding.y, 28 * s, 0.01);
    EXPECT_NEAR(st.WindowRounding, 14 * s, 0.01);
    EXPECT_NEAR(st.PopupRounding, 14 * s, 0.01);
    EXPECT_NEAR(st.FramePadding.x, 12 * s, 0.01);
    EXPECT_NEAR(st.FramePadding.y, 7 * s, 0.01);
    EXPECT_NEAR(st.FrameRounding, 6 * s, 0.01);
    EXPECT_NEAR(st.ItemSpacing.x, 10 * s, 0.01);
    EXPECT_NEAR(st.ItemSpacing.y, 10 * s, 0.01);
    EXPECT_NEAR(st.ScrollbarSize, 10 * s, 0.01);
    EXPECT_NEAR(st.GrabMinSize, 16 * s, 0.01);
    EXPECT_NEAR(st.GrabRounding, 8 * s, 0.01);
    EXPECT_EQ(st.WindowBorderSize, 0.0f);
    // Colours do not scale.
    EXPECT_EQ(st.Colors[ImGuiCol_Button].x, 0.80f);
    EXPECT_EQ(st.Colors[ImGuiCol_SliderGrab].y, 0.45f);
    EXPECT_EQ(st.Colors[ImGuiCol_NavHighlight].w, 0.0f);
    // Fonts at the pushed sizes times the scale; the body font is the IO's default.
    ASSERT_NE(body_font, nullptr);
    ASSERT_NE(title_font, nullptr);
    EXPECT_EQ(ImGui::GetIO().FontDefault, body_font);
    // The atlas holds the body font first and the title font second (the other sizes after them).
    const ImVector<ImFont*>& atlas = ImGui::GetIO().Fonts->Fonts;
    ASSERT_GE(atlas.Size, 2);
    EXPECT_EQ(atlas[0], body_font);
    EXPECT_EQ(atlas[1], title_font);
    EXPECT_FLOAT_EQ(body_font->FontSize, 16 * s);
    EXPECT_FLOAT_EQ(title_font->FontSize, 30 * s);
    for (float size : {11.f, 12.f, 13.f, 14.f, 15.f}) EXPECT_FLOAT_EQ(ui_font(body_font, size * s)->FontSize, size * s);
    for (float size : {20.f, 24.f, 28.f}) EXPECT_FLOAT_EQ(ui_font(title_font, size * s)->FontSize, size * s);
}

// The desktop's Xft.dpi sets the scale; a monitor's high DPI alone does not.
INSTANTIATE_TEST_SUITE_P(Displays, MenuScale,
                         ::testing::Values(ScaleCase{"x1", "1280x1024x24", 192, "", 1.0f},
                                           ScaleCase{"x2", "2880x2880x24", 96, "Xft.dpi: 192", 2.0f}),
                         [](const ::testing::TestParamInfo<ScaleCase>& p) { return p.param.name; });

// On common desktops every screen shows its whole content at every window size the launcher picks,
// from the size it opens with down to its minimum, and full screen: the UI scale is bounded so that
// the layout fits (never below 1), and where even scale 1 does not, the screen scrolls with a
// visible scrollbar; an error line that appears is scrolled into view.
struct FitCase {
    const char* name;
    const char* screen;
    const char* xresources;
};

class MenuFit : public MenuFrame, public ::testing::WithParamInterface<FitCase> {};

TEST_P(MenuFit, EveryScreenShowsItsWholeContentAtEveryWindowSizeTheLauncherPicks) {
    const FitCase c = GetParam();
    use_display(c.screen, 96, c.xresources);
    start();
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
    SDL_Rect usable{};
    SDL_GetDisplayUsableBounds(0, &usable);
    const WindowSize picked = app_window_size(display_content_scale(0), mode.h, usable.w, usable.h);
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{picked.width, picked.height},
                          {(picked.width + picked.min_width) / 2, (picked.height + picked.min_height) / 2},
                          {picked.min_width, picked.min_height},
                          {picked.min_width, picked.height},
                          {picked.width, picked.min_height},
                          {mode.w, mode.h}};  // full screen
    const std::string bad = pref_path() + "wrong.nes";
    spit(bad, std::string(4096, 'x'));
    struct State {
        const char* name;
        std::function<void()> set;
    };
    const State states[] = {
        {"first-run card with an error",
         [&] {
             app_state = AppState();
             frame();  // the card without an error line; then a wrong file offered
             ui_take_rom_path(bad.c_str());
         }},
        {"home", [&] { app_state = AppState(); app_state.screen = SCREEN_HOME; install_game(); }},
        {"Controls", [] { app_state.panel = PANEL_CONTROLS; }},
        {"Video and sound", [] { app_state.panel = PANEL_VIDEO_SOUND; }},
        {"error box", [] {
             app_state.panel = PANEL_NONE;
             app_state.fatal_error = "The game could not be started: its file is missing or damaged, and the "
                                     "emulator library next to the program did not load it.";
         }},
        {"pause", [] {
             app_state.fatal_error.clear();
             ui_play();
             app_state.play.paused = true;
         }},
        {"reset confirmation", [] { app_state.play.reset_confirm = true; }},
        {"home after a game", [] {
             app_state.play.reset_confirm = false;
             app_state.play.paused = false;
             app_state.screen = SCREEN_HOME;
         }},
    };
    const char* windows[] = {"##setup", "##home", "##pause", "##panel", "##reset", "##fatal"};
    for (const Size& size : sizes) {
        SDL_SetWindowSize(window, size.w, size.h);
        for (const State& state : states) {
            SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << ", " << state.name);
            state.set();
            for (int i = 0; i < 4; ++i) frame();
            ASSERT_TRUE(app_state.fatal_error.empty() || std::strcmp(state.name, "error box") == 0)
                << app_state.fatal_error;
            EXPECT_GE(ui_scale, 1.0f);
            int shown = 0;
            for (const char* name : windows) {
                ImGuiWindow* w = ImGui::FindWindowByName(name);
                if (w == nullptr || !w->Active) continue;
                ++shown;
                SCOPED_TRACE(name);
                EXPECT_LE(w->ScrollMax.x, 0.5f) << "cut off at the right";
                EXPECT_GE(w->Pos.y, -0.5f);
                EXPECT_LE(w->Pos.y + w->Size.y, size.h + 0.5f) << "below the window";
                if (w->ScrollMax.y > 0.5f) {
                    EXPECT_TRUE(w->ScrollbarY) << "cut off without a scrollbar";
                    EXPECT_EQ(ui_scale, 1.0f) << "scrolls at a scale that could be lowered";
                }
                if (std::strcmp(name, "##setup") == 0) {
                    EXPECT_EQ(w->Scroll.y, w->ScrollMax.y) << "the error line is not in view";
                }
            }
            EXPECT_GE(shown, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, MenuFit,
                         ::testing::Values(FitCase{"d1280x720", "1280x720x24", ""},
                                           FitCase{"d1024x768x2", "1024x768x24", "Xft.dpi: 192"},
                                           FitCase{"d1920x1080x1_5", "1920x1080x24", "Xft.dpi: 144"}),
                         [](const ::testing::TestParamInfo<FitCase>& p) { return p.param.name; });

// The desktop's content scale, read from the X server's resource database and the environment.
TEST(ContentScale, XftDpiThenGdkScaleThenOne) {
    struct Case {
        const char* xresources;
        const char* gdk_scale;  // null: unset
        float scale;
    } cases[] = {
        {"Xft.dpi: 144", nullptr, 1.5f},
        {"Xft.dpi: 192", "1", 2.0f},  // Xft.dpi first
        {"Xft.dpi: 96", nullptr, 1.0f},
        {"", "2", 2.0f},
        {"Xft.dpi: 0", "3", 3.0f},    // no usable Xft.dpi
        {"Xcursor.size: 48", nullptr, 1.0f},
        {"", nullptr, 1.0f},
        {"", "0", 1.0f},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++);
        VirtualDisplay display("640x480x24", 192, c.xresources);
        ASSERT_TRUE(display.ok());
        if (c.gdk_scale) {
            setenv("GDK_SCALE", c.gdk_scale, 1);
        } else {
            unsetenv("GDK_SCALE");
        }
        EXPECT_FLOAT_EQ(display_x11_content_scale(display.name.c_str()), c.scale);
    }
    unsetenv("GDK_SCALE");
}

TEST_F(MenuFrame, TheBodyFontHasEveryCharacterTheTextsUse) {
    start();
    frame();
    const ImWchar needed[] = {0x00E7, 0x00E3, 0x00ED, 0x00C1, 0x00D7, 0x00B7, 0x2014, 0x2026, 0x2190,
                              0x2191, 0x2192, 0x2193, 0x25A1, 0x25B3, 0x25CB, 0x2713};
    for (ImWchar c : needed)
        EXPECT_NE(ui_font(body_font, 14)->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << (int)c;
    for (ImWchar c : {0x00E7, 0x00E3, 0x00ED, 0x00C9})
        EXPECT_NE(ui_font(title_font, 30)->FindGlyphNoFallback((ImWchar)c), nullptr) << "title U+" << std::hex << c;
}

// The first existing file of a list is the one loaded; one that is not a font fails the load, and
// the entries after it are not tried.
TEST(MenuFonts, TheFirstExistingFileIsLoadedAndADamagedOneFailsTheLoad) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(file_exists(dejavu));
    TempDir dir;
    const std::string damaged = dir.path + "segoeui.ttf", missing = dir.path + "missing.ttf";
    spit(damaged, std::string(4096, '\0'));
    ImGui::CreateContext();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    body_font = nullptr;
    const char* damaged_first[] = {damaged.c_str(), dejavu.c_str(), nullptr};
    EXPECT_EQ(ui_load_font_first_found(damaged_first, false), nullptr);
    EXPECT_EQ(atlas->Fonts.Size, 0) << "a later entry was tried";
    const char* none[] = {missing.c_str(), nullptr};
    EXPECT_EQ(ui_load_font_first_found(none, false), nullptr);
    EXPECT_EQ(body_font, nullptr);
    const char* missing_first[] = {missing.c_str(), dejavu.c_str(), nullptr};
    ImFont* font = ui_load_font_first_found(missing_first, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(body_font, font);
    // Merged glyphs go into that font; body_font stays.
    EXPECT_NE(ui_load_font_first_found(missing_first, true), nullptr);
    EXPECT_EQ(body_font, font);
    EXPECT_EQ(atlas->Fonts.Size, 1);
    EXPECT_TRUE(atlas->Build());
    EXPECT_FLOAT_EQ(font->FontSize, 16.0f);
    ImGui::DestroyContext();
    body_font = nullptr;
}

TEST_F(MenuFrame, PicturesAreNearestFilteredTexturesOfTheirSize) {
    start();
    EXPECT_NE(background_texture.texture, 0u);
    EXPECT_EQ(background_texture.width, 1280);
    EXPECT_EQ(background_texture.height, 720);
    EXPECT_NE(logo_texture.texture, 0u);
    EXPECT_EQ(logo_texture.width, 600);
    EXPECT_EQ(logo_texture.height, 330);
    using GetTexParameteriv = void(APIENTRY*)(GLenum, GLenum, GLint*);
    auto get = (GetTexParameteriv)SDL_GL_GetProcAddress("glGetTexParameteriv");
    ASSERT_NE(get, nullptr);
    for (GLuint t : {background_texture.texture, logo_texture.texture}) {
        gl_functions.glBindTexture(GL_TEXTURE_2D, t);
        GLint min = 0, mag = 0;
        get(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        get(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        EXPECT_EQ(min, GL_NEAREST);
        EXPECT_EQ(mag, GL_NEAREST);
    }
}

TEST_F(MenuFrame, GamepadStartPlaysFromHomeUnlessAPopupIsOpen) {
    start();
    install_game();
    app_state.screen = SCREEN_HOME;
    int index = -1;
    SDL_GameController* pad = open_virtual_gamepad(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    SDL_Joystick* joy = SDL_GameControllerGetJoystick(pad);
    auto press_start = [&](bool down) {
        SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_START, down ? 1 : 0);
        SDL_JoystickUpdate();
        frame();
    };

    // With the reset popup open, Start does nothing.
    for (int i = 0; i < 3; ++i) frame();
    app_state.play.reset_confirm = true;
    frame();
    press_start(true);
    press_start(false);
    EXPECT_EQ(app_state.screen, SCREEN_HOME);
    app_state.play.reset_confirm = false;
    for (int i = 0; i < 3; ++i) frame();

    press_start(true);
    EXPECT_EQ(app_state.screen, SCREEN_GAME) << app_state.fatal_error;
    EXPECT_TRUE(app_state.play.started);
    // Held, it does not act again: back home, the held button starts nothing.
    app_state.screen = SCREEN_HOME;
    frame();
    frame();
    EXPECT_EQ(app_state.screen, SCREEN_HOME);
    press_start(false);
    SDL_GameControllerClose(pad);
    SDL_JoystickDetachVirtual(index);
}

// Dear ImGui keeps its own key state: a release it never saw leaves the key down there, and the
// next press of that key would not count.
TEST_F(MenuFrame, TheFirstEnterAfterTheGameOrACaptureCounts) {
    start();
    install_game();
    app_state.screen = SCREEN_HOME;
    app_loop_begin();
    for (int i = 0; i < 3; ++i) loop_frame();
    key(SDL_SCANCODE_RETURN);  // plays; its release comes while the game runs
    ASSERT_EQ(app_state.screen, SCREEN_GAME) << app_state.fatal_error;
    key(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(app_state.play.paused);
    // Continue, Controls, Video and sound, Full screen, Reset, Main menu.
    for (int i = 0; i < 5; ++i) key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(app_state.screen, SCREEN_HOME) << "the first Enter on Main menu was lost";

    app_state.panel = PANEL_CONTROLS;
    for (int i = 0; i < 3; ++i) loop_frame();
    key(SDL_SCANCODE_DOWN);  // from Done to the keyboard field of Up
    key(SDL_SCANCODE_RETURN);
    int32_t action = -1;
    bool controller = false;
    ASSERT_TRUE(rebind_state(action, controller)) << "Enter started no capture";
    ASSERT_EQ(action, 0);
    ASSERT_FALSE(controller);
    key(SDL_SCANCODE_Q);  // binds; the Enter that began the capture was released during it
    ASSERT_FALSE(rebind_state(action, controller));
    EXPECT_EQ(key_binding(0), SDL_SCANCODE_Q);
    key(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(rebind_state(action, controller)) << "the first Enter on the field was lost";
}

// A key pressed and released before the menus' next frame (a quick tap) still counts as one press:
// each tap here comes whole into one iteration, through SDL's event queue and the loop's rules.
TEST_F(MenuFrame, AKeyTappedWithinOneFrameCountsOnce) {
    start();
    install_game();
    app_state.screen = SCREEN_HOME;
    app_loop_begin();
    auto tap = [&](SDL_Scancode code) {
        push_key(code, true);
        push_key(code, false);
        loop_frame();
    };
    for (int i = 0; i < 3; ++i) loop_frame();
    struct Case {
        const char* name;
        std::vector<SDL_Scancode> taps;  // one per iteration, from home with the focus on the first entry
        Screen screen;
        Panel panel;
    };
    const Case cases[] = {
        {"Enter plays", {SDL_SCANCODE_RETURN}, SCREEN_GAME, PANEL_NONE},
        {"Escape, then Main menu", {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                                    SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN},
         SCREEN_HOME, PANEL_NONE},
        // Continue, Reset, Controls: two taps in two iterations in a row move the focus twice.
        {"Down twice, then Controls", {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}, SCREEN_HOME,
         PANEL_CONTROLS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (SDL_Scancode k : c.taps) tap(k);
        for (int i = 0; i < 2 * (int)c.taps.size(); ++i) loop_frame();  // a tap a frame: the releases wait
        EXPECT_EQ(app_state.screen, c.screen) << app_state.fatal_error;
        EXPECT_EQ(app_state.panel, c.panel);
    }
}

// The key or button that chooses "Play" or "Continue" is still down when the game takes over: the
// game must not take it for a press of its own (Enter is Start, the gamepad's A is the NES B), and
// sees it once it was released and pressed again.
TEST_F(MenuFrame, TheKeyOrButtonThatStartsTheGameIsNoPressInIt) {
    start();
    install_game();
    app_state.screen = SCREEN_HOME;
    SDL_GameController* pad = open_pad();
    ASSERT_NE(pad, nullptr);
    SDL_Joystick* joy = SDL_GameControllerGetJoystick(pad);
    app_loop_begin();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) loop_frame();
    };
    auto set_button = [&](SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joy, b, down ? 1 : 0);
        SDL_JoystickUpdate();
    };
    const uint16_t start_bit = 1u << 3, b_bit = 1u << 0;  // libretro ids of Start and B
    struct Case {
        const char* name;
        std::function<void()> to_menu;  // shows the menu whose first entry the input chooses
        std::function<void(bool)> hold;
        uint16_t bit;
    };
    const Case cases[] = {
        {"Enter on Play", [] {}, [&](bool down) { push_key(SDL_SCANCODE_RETURN, down); }, start_bit},
        {"Enter on Continue",
         [&] {
             app_state.play.paused = true;
             frames(3);
             key(SDL_SCANCODE_DOWN);  // shows the focus, then back up to Continue
             key(SDL_SCANCODE_UP);
         },
         [&](bool down) { push_key(SDL_SCANCODE_RETURN, down); }, start_bit},
        {"gamepad A on Continue",
         [&] {
             app_state.play.paused = true;
             frames(3);
             for (SDL_GameControllerButton b : {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_UP}) {
                 set_button(b, true);
                 frames(3);
                 set_button(b, false);
                 frames(3);
             }
         },
         [&](bool down) { set_button(SDL_CONTROLLER_BUTTON_A, down); }, b_bit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.to_menu();
        ASSERT_TRUE(app_state.screen != SCREEN_GAME || app_state.play.paused);
        c.hold(true);
        frames(4);
        ASSERT_EQ(app_state.screen, SCREEN_GAME) << app_state.fatal_error;
        ASSERT_FALSE(app_state.play.paused);
        EXPECT_EQ(emu_pad_mask, 0) << "the game saw the press that started it";
        c.hold(false);
        frames(2);
        c.hold(true);
        frames(2);
        EXPECT_EQ(emu_pad_mask, c.bit) << "the next press did not reach the game";
        c.hold(false);
        frames(2);
        EXPECT_EQ(emu_pad_mask, 0);
    }
}

// Dear ImGui's SDL back end reads the first gamepad itself in every frame: the press that ends a
// capture must not also activate the field again (which would bind the next button too).
TEST_F(MenuFrame, GamepadAAndBInControlsBindWhatThePlayerMeans) {
    start();
    app_state.screen = SCREEN_HOME;
    app_state.panel = PANEL_CONTROLS;
    int index = -1;
    SDL_GameController* pad = open_virtual_gamepad(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    app_loop_begin();
    auto press = [&](SDL_GameControllerButton b) { pad_press(pad, b); };
    for (int i = 0; i < 3; ++i) loop_frame();
    pad_to_b_controller_field(pad);
    int32_t action = -1;
    bool controller = false;
    press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(rebind_state(action, controller)) << "A started no capture";
    ASSERT_EQ(action, 4);  // the NES B button
    ASSERT_TRUE(controller);
    const ImGuiID field = GImGui->NavId;
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // the capture of a button ignores the D-pad...
    EXPECT_TRUE(rebind_state(action, controller));
    EXPECT_EQ(GImGui->NavId, field) << "...and so does the navigation";
    press(SDL_CONTROLLER_BUTTON_A);  // binds B to the A button, as it already was
    EXPECT_FALSE(rebind_state(action, controller)) << "the binding press started another capture";
    press(SDL_CONTROLLER_BUTTON_B);  // East closes the panel
    EXPECT_EQ(app_state.panel, PANEL_NONE);
    EXPECT_EQ(pad_binding(4), SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(pad_binding(5), SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(Settings.pad, (std::map<std::string, int32_t>{{"b", SDL_CONTROLLER_BUTTON_A}}));
    SDL_GameControllerClose(pad);
    SDL_JoystickDetachVirtual(index);
}

// After a capture the gamepad is kept out of the navigation only until the buttons down when the
// capture ended are released, not while some other button is held: a pad may report one (here its
// misc button) held all the time.
TEST_F(MenuFrame, AfterACaptureThePadNavigatesAgainOnceTheBindingButtonIsReleased) {
    start();
    app_state.screen = SCREEN_HOME;
    app_state.panel = PANEL_CONTROLS;
    SDL_GameController* pad = open_pad();
    ASSERT_NE(pad, nullptr);
    app_loop_begin();
    auto set_button = [&](SDL_GameControllerButton b, bool down) { pad_button(pad, b, down); };
    auto pad_navigates = [] { return (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) != 0; };
    for (int i = 0; i < 3; ++i) loop_frame();
    set_button(SDL_CONTROLLER_BUTTON_MISC1, true);  // held to the end
    ASSERT_TRUE(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_MISC1));
    pad_to_b_controller_field(pad);
    int32_t action = -1;
    bool controller = false;
    pad_press(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(rebind_state(action, controller)) << "A started no capture";
    ASSERT_EQ(action, 4);
    set_button(SDL_CONTROLLER_BUTTON_Y, true);  // binds the NES B button to Y
    EXPECT_FALSE(rebind_state(action, controller));
    EXPECT_EQ(pad_binding(4), SDL_CONTROLLER_BUTTON_Y);
    EXPECT_FALSE(pad_navigates()) << "the binding press, still down, reaches the navigation";
    set_button(SDL_CONTROLLER_BUTTON_Y, false);
    EXPECT_TRUE(pad_navigates()) << "the held misc button keeps the pad out of the navigation";
    const ImGuiID field = GImGui->NavId;
    pad_press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_NE(GImGui->NavId, field) << "the D-pad does not move the focus";
    EXPECT_FALSE(rebind_state(action, controller));
}

TEST_F(MenuFrame, VolumeGainFollowsTheDragAndTheSettingsAreSavedOnRelease) {
    start();
    install_game();
    app_state.screen = SCREEN_HOME;
    ui_play();
    ASSERT_NE(emu_audio_stream, nullptr) << app_state.fatal_error;
    app_state.play.paused = true;
    app_state.panel = PANEL_VIDEO_SOUND;
    for (int i = 0; i < 4; ++i) frame();
    // The grab (rose) of the slider at 80 %.
    Shot s = read_back();
    Box grab = find_pixels(s, 188, s.height / 2, 792, s.height, is_colour(rose, 10));
    ASSERT_FALSE(grab.empty());
    const std::string ini = pref_path() + "config.ini";
    std::remove(ini.c_str());

    ImVec2 p((float)grab.cx(), (float)grab.cy());
    frame(&p, false);
    frame(&p, true);
    float last = Settings.volume;
    for (int step = 1; step <= 5; ++step) {
        p.x -= 40;
        frame(&p, true);
        EXPECT_LT(Settings.volume, last) << "step " << step;
        EXPECT_FLOAT_EQ(platform_audio_gain(emu_audio_stream), Settings.volume) << "step " << step;
        EXPECT_FALSE(file_exists(ini)) << "written while dragging";
        last = Settings.volume;
    }
    frame(&p, false);
    ASSERT_TRUE(file_exists(ini)) << "not written on release";
    char want[16];
    std::snprintf(want, sizeof want, "%.3f", Settings.volume);
    EXPECT_EQ(ini_value(read_text(ini), "volume"), want);
    std::remove(ini.c_str());
    frame(&p, false);
    frame(&p, false);
    EXPECT_FALSE(file_exists(ini)) << "written again after the release";
}

}  // namespace
