// The menu frame: UI scale, dialog hand-over, navigation flags, backdrop, then the screen of the
// moment (first-run card, home, pause and the in-game hint), the settings panel and the two popups.
//
// [SECTION] State
// [SECTION] Scale and input helpers
// [SECTION] Home
// [SECTION] Pause and hint
// [SECTION] ui_draw

#include "ui/ui.h"

#include "app/app_state.h"
#include "app/display_scale.h"
#include "app/lang.h"
#include "app/settings.h"
#include "emu/emu.h"
#include "input/input.h"
#include "ui/actions.h"

#include <SDL.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] State
//-----------------------------------------------------------------------------

float ui_scale = 1.0f;
float home_menu_height = 500.0f;
float pause_menu_height = 400.0f;

namespace {

bool start_was_down = false;  // a gamepad's Start as seen in the previous frame
bool capturing_before = false;  // a binding capture was under way in the previous frame
// The navigation buttons (pad, button) that were down when the last capture ended; the gamepad
// stays out of the navigation until each was released (see ui_draw).
std::vector<std::pair<SDL_JoystickID, int>> nav_buttons_held;

// The buttons Dear ImGui's SDL back end reads for its navigation.
const SDL_GameControllerButton nav_buttons[] = {
    SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_DPAD_LEFT,  SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    SDL_CONTROLLER_BUTTON_DPAD_UP,   SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};

const char* tr(const char* pt, const char* en) { return lang_is_portuguese() ? pt : en; }
ImU32 col(const ImVec4& c) { return ImGui::GetColorU32(c); }
const ImVec4 link_blue(0.55f, 0.65f, 1.0f, 1.0f);

// Separator of the footers and the hint: two blanks, a middle dot, two blanks.
#define SEP "  \xC2\xB7  "

//-----------------------------------------------------------------------------
// [SECTION] Scale and input helpers
//-----------------------------------------------------------------------------

SDL_Window* the_window() { return main_window ? main_window : SDL_GL_GetCurrentWindow(); }

// At scale 1 every screen shows whole in a window of this size (window coordinates): the settings
// panel and its margins are 690 wide, and the launcher's own window is 800 tall.
const float kFitWidth = 690.0f, kFitHeight = 800.0f;

// The display scale of the window's display divided by its pixel density (SDL 2: the display's
// content scale, and drawable width / window width), bounded so that the layout fits the window,
// and never below 1 (a window too small even for scale 1 scrolls).
float compute_ui_scale() {
    SDL_Window* win = the_window();
    float content = 0.0f, density = 0.0f, fit = FLT_MAX;
    if (win) {
        int display = SDL_GetWindowDisplayIndex(win);
        if (display >= 0) content = display_content_scale(display);
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(win, &ww, &wh);
        SDL_GL_GetDrawableSize(win, &dw, &dh);
        if (ww > 0) density = (float)dw / (float)ww;
        if (ww > 0 && wh > 0) fit = ImMin((float)ww / kFitWidth, (float)wh / kFitHeight);
    }
    float d = content * density;  // SDL 3's window display scale
    if (density >= 1.0f) d = d / density;
    // In steps of 1/20 below the fit, so that resizing the window rebuilds the fonts only now and then.
    if (fit < d) d = std::floor(fit * 20.0f) / 20.0f;
    return d > 1.0f ? d : 1.0f;  // a NaN also gives 1
}

// A Start press on any open gamepad since the previous frame (Dear ImGui 1.86 has no gamepad
// Start key of its own). Polled every frame, so the edge is seen on whatever screen shows.
bool gamepad_start_pressed() {
    bool down = false;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (pad && SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_START)) down = true;
    }
    bool pressed = down && !start_was_down;
    start_was_down = down;
    return pressed;
}

// The navigation buttons held on the open gamepads.
std::vector<std::pair<SDL_JoystickID, int>> nav_buttons_down() {
    std::vector<std::pair<SDL_JoystickID, int>> down;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
        for (SDL_GameControllerButton b : nav_buttons)
            if (pad && SDL_GameControllerGetButton(pad, b)) down.emplace_back(id, b);
    }
    return down;
}

bool pad_button_down(const std::pair<SDL_JoystickID, int>& button) {
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(button.first);
    return pad && SDL_GameControllerGetButton(pad, (SDL_GameControllerButton)button.second);
}

bool window_fullscreen() {
    SDL_Window* win = the_window();
    return win && (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN) != 0;
}

void text_colored(ImFont* base, float size, const ImVec4& c, const char* text) {
    ui_push_font(base, size);
    ImGui::PushStyleColor(ImGuiCol_Text, c);
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

float text_width(ImFont* base, float size, const char* text) {
    return ui_font(base, size)->CalcTextSizeA(size, FLT_MAX, 0.0f, text).x;
}

void draw_backdrop(float w, float h) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    ImVec2 o = ImGui::GetMainViewport()->Pos;
    dl->AddRectFilled(o, ImVec2(o.x + w, o.y + h), IM_COL32(0, 0, 0, 255));
    if (background_texture.texture && background_texture.width > 0 && background_texture.height > 0) {
        float k = ImMax(w / background_texture.width, h / background_texture.height);
        ImVec2 size(k * background_texture.width, k * background_texture.height);
        ImVec2 tl(o.x + (w - size.x) * 0.5f, o.y + (h - size.y) * 0.5f);
        dl->AddImage((ImTextureID)(intptr_t)background_texture.texture, tl, ImVec2(tl.x + size.x, tl.y + size.y),
                     ImVec2(0, 0), ImVec2(1, 1), IM_COL32(255, 255, 255, 255));
    }
    ImU32 a38 = IM_COL32(0, 0, 0, 38), a140 = IM_COL32(0, 0, 0, 140), a235 = IM_COL32(0, 0, 0, 235);
    dl->AddRectFilledMultiColor(o, ImVec2(o.x + w, o.y + h * 0.5f), a38, a38, a140, a140);
    dl->AddRectFilledMultiColor(ImVec2(o.x, o.y + h * 0.5f), ImVec2(o.x + w, o.y + h), a140, a140, a235, a235);
}

//-----------------------------------------------------------------------------
// [SECTION] Home
//-----------------------------------------------------------------------------

void home_screen(float w, float h, bool start_pressed) {
    const float s = ui_scale;
    ui_begin_fullscreen_window("##home", ImVec4(0, 0, 0, 0));
    ImGui::SetCursorPosY(ImMax(30 * s, (h - 40 * s - home_menu_height) * 0.5f));
    float y0 = ImGui::GetCursorPosY();
    if (logo_texture.texture) ui_logo(470);
    ImGui::Dummy(ImVec2(0, 30 * s));

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 4 * s));
    if (ui_menu_item(app_state.play.started ? tr("Continuar", "Continue") : tr("Jogar", "Play"), true)) ui_play();
    if (app_state.play.started && ui_menu_item(tr("Reiniciar", "Reset"), false)) app_state.play.reset_confirm = true;
    if (ui_menu_item(tr("Controles", "Controls"), false)) app_state.panel = PANEL_CONTROLS;
    if (ui_menu_item(tr("Vídeo e som", "Video and sound"), false)) app_state.panel = PANEL_VIDEO_SOUND;
    if (ui_menu_item(tr("Sair", "Quit"), false)) app_state.play.quit = true;
    ImGui::PopStyleVar();
    home_menu_height = ImGui::GetCursorPosY() - y0;

    // With the navigation cursor hidden, Enter (or Start) plays; with it shown, Enter presses the
    // focused entry through navigation instead.
    bool enter = ui_enter_pressed();
    if (!ui_nav_cursor_visible() && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId) &&
        (enter || start_pressed))
        ui_play();

    ImGui::SetCursorPos(ImVec2(24 * s, h - 34 * s));
    text_colored(body_font, 12 * s, ui_white(0.5f), tr("\xE2\x9C\x93 ROM conferida", "\xE2\x9C\x93 ROM verified"));
    if (!app_state.play.started) {
        ImGui::SameLine(0.0f, 14 * s);
        const char* label = tr("Trocar ROM", "Change ROM");
        ImFont* font = ui_font(body_font, 12 * s);
        ImVec2 size = font->CalcTextSizeA(12 * s, FLT_MAX, 0.0f, label);
        ImVec2 p = ImGui::GetCursorScreenPos();
        bool pressed = ImGui::InvisibleButton(label, size);
        pressed = ui_item_entered() || pressed;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        if (ui_item_hot()) {
            dl->AddText(font, 12 * s, p, col(ui_rose), label);
            dl->AddLine(ImVec2(p.x, p.y + size.y), ImVec2(p.x + size.x, p.y + size.y), col(ui_rose), 1 * s);
        } else {
            dl->AddText(font, 12 * s, p, col(link_blue), label);
        }
        if (pressed) {
            app_state.install_error.clear();
            app_state.screen = SCREEN_FIRST_RUN;
        }
    }
    const char* keys = tr("Enter joga" SEP "F11 tela cheia", "Enter plays" SEP "F11 full screen");
    ImGui::SetCursorPos(ImVec2(w - 24 * s - text_width(body_font, 12 * s, keys), h - 34 * s));
    text_colored(body_font, 12 * s, ui_white(0.4f), keys);
    ImGui::End();
}

//-----------------------------------------------------------------------------
// [SECTION] Pause and hint
//-----------------------------------------------------------------------------

void pause_screen(float w, float h) {
    const float s = ui_scale;
    ui_begin_fullscreen_window("##pause", ImVec4(0, 0, 0, 0.82f));
    ImGui::SetCursorPosY(ImMax(20 * s, (h - pause_menu_height) * 0.5f));
    float y0 = ImGui::GetCursorPosY();

    // The title, letter-spaced by 6 px after every letter (the last one included), no layout space.
    const char* title = tr("PAUSA", "PAUSED");
    ImFont* font = ui_font(title_font ? title_font : body_font, 20 * s);
    float total = 0.0f;
    size_t n = std::strlen(title);
    for (size_t i = 0; i < n; ++i)
        total += font->CalcTextSizeA(20 * s, FLT_MAX, 0.0f, title + i, title + i + 1).x + 6 * s;
    ImVec2 cur = ImGui::GetCursorScreenPos();
    float x = cur.x + (w - total) * 0.5f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (size_t i = 0; i < n; ++i) {
        dl->AddText(font, 20 * s, ImVec2(x, cur.y), col(ui_rose), title + i, title + i + 1);
        x += font->CalcTextSizeA(20 * s, FLT_MAX, 0.0f, title + i, title + i + 1).x + 6 * s;
    }
    ImGui::Dummy(ImVec2(0, 40 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 4 * s));

    bool full = window_fullscreen();
    if (ui_menu_item(tr("Continuar", "Continue"), true)) app_state.play.paused = false;
    if (ui_menu_item(tr("Controles", "Controls"), false)) app_state.panel = PANEL_CONTROLS;
    if (ui_menu_item(tr("Vídeo e som", "Video and sound"), false)) app_state.panel = PANEL_VIDEO_SOUND;
    if (ui_menu_item(full ? tr("Sair da tela cheia", "Exit full screen") : tr("Tela cheia", "Full screen"), false))
        toggle_fullscreen();
    if (ui_menu_item(tr("Reiniciar", "Reset"), false)) app_state.play.reset_confirm = true;
    if (ui_menu_item(tr("Menu inicial", "Main menu"), false)) {
        app_state.play.paused = false;
        app_state.screen = SCREEN_HOME;
    }
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0, 14 * s));

    const char* footer = tr("Esc volta ao jogo" SEP "o save do jogo é gravado sozinho",
                            "Esc returns to the game" SEP "in-game saves are stored automatically");
    ImGui::SetCursorPosX((w - text_width(body_font, 12 * s, footer)) * 0.5f);
    text_colored(body_font, 12 * s, ui_white(0.45f), footer);
    pause_menu_height = ImGui::GetCursorPosY() - y0;
    ImGui::End();
}

void game_hint(float w, float h) {
    if (app_state.play.paused || !(hint_until > ui_clock())) return;
    const float s = ui_scale;
    const char* hint = tr("Esc abre o menu" SEP "duplo clique ou F11: tela cheia",
                          "Esc opens the menu" SEP "double-click or F11: full screen");
    ImFont* font = ui_font(body_font, 13 * s);
    ImVec2 size = font->CalcTextSizeA(13 * s, FLT_MAX, 0.0f, hint);
    ImVec2 o = ImGui::GetMainViewport()->Pos;
    float left = o.x + (w - size.x) * 0.5f - 14 * s;
    float top = o.y + h - 22 * s - size.y - 16 * s;
    float bw = size.x + 28 * s, bh = size.y + 16 * s;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled(ImVec2(left, top), ImVec2(left + bw, top + bh), IM_COL32(0, 0, 0, 190), bh * 0.5f);
    dl->AddText(font, 13 * s, ImVec2(left + 14 * s, top + 8 * s), col(ui_cream), hint);
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] ui_draw
//-----------------------------------------------------------------------------

void ui_draw(int32_t /*width*/, int32_t /*height*/) {
    ui_scale = compute_ui_scale();
    if (!(ui_scale == applied_ui_scale)) ui_apply_style();

    ui_take_pending_path();

    ImGuiIO& io = ImGui::GetIO();
    bool running = app_state.screen == SCREEN_GAME && app_state.panel == PANEL_NONE && !app_state.play.paused &&
                   app_state.focused;
    const ImGuiConfigFlags nav = ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    if (running) {
        io.ConfigFlags &= ~nav;
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    } else {
        io.ConfigFlags |= nav;
        io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
    }
    // Dear ImGui's SDL back end reads the first gamepad itself in its NewFrame, whatever events it
    // is kept from: while a binding capture waits, and then until the navigation buttons down when
    // it ended are released, the gamepad stays out of the navigation, so the press that binds
    // does not also activate the field again and start another capture. A button that the
    // navigation does not read (a pad may report one held all the time) is not waited for.
    int32_t capture_action = -1;
    bool capture_controller = false;
    const bool capturing = rebind_state(capture_action, capture_controller);
    if (capturing_before && !capturing) nav_buttons_held = nav_buttons_down();
    capturing_before = capturing;
    nav_buttons_held.erase(std::remove_if(nav_buttons_held.begin(), nav_buttons_held.end(),
                                          [](const std::pair<SDL_JoystickID, int>& b) { return !pad_button_down(b); }),
                           nav_buttons_held.end());
    if (capturing || !nav_buttons_held.empty()) io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    bool start_pressed = gamepad_start_pressed();

    ImVec2 size = ImGui::GetMainViewport()->Size;
    float w = size.x, h = size.y;
    if (app_state.screen != SCREEN_GAME) draw_backdrop(w, h);

    switch (app_state.screen) {
    case SCREEN_FIRST_RUN: ui_setup_screen(); break;
    case SCREEN_HOME: home_screen(w, h, start_pressed); break;
    case SCREEN_GAME:
        if (app_state.play.paused && app_state.panel == PANEL_NONE) pause_screen(w, h);
        game_hint(w, h);
        break;
    default: break;
    }

    ui_settings_panel();

    bool confirmed = false, closed = false;
    ui_modal_popup("##reset", app_state.play.reset_confirm, tr("Reiniciar o jogo?", "Reset the game?"),
                   tr("O que não foi salvo dentro do jogo se perde. Os slots salvos ficam.",
                      "Anything not saved in the game is lost. Saved slots are kept."),
                   tr("Reiniciar", "Reset"), tr("Cancelar", "Cancel"), &confirmed, &closed);
    if (closed) app_state.play.reset_confirm = false;
    if (confirmed) {
        emu_reset();
        ui_play();
    }

    ui_modal_popup("##fatal", !app_state.fatal_error.empty(),
                   tr("Não deu para abrir o jogo", "Couldn't start the game"), app_state.fatal_error.c_str(), "OK",
                   nullptr, &confirmed, &closed);
    if (closed) app_state.fatal_error.clear();

    // Dear ImGui 1.86 paints the modal dimming in ImGui::Render with the style's colour of that
    // moment, after every push is popped: so the dimming of the top-most modal goes into the style.
    ImGuiWindow* modal = ImGui::GetTopMostPopupModal();
    bool panel_on_top = modal && modal->Name && std::strcmp(modal->Name, "##panel") == 0;
    float dim = panel_on_top && app_state.screen == SCREEN_GAME ? 0.25f : 0.55f;
    ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, dim);
}
