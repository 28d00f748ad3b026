// The menus: fonts, theme and pictures; the menu building blocks; the screens (first-run card,
// home, pause, popups) and the settings panel, all built with Dear ImGui 1.86 on the main thread.
//
// [SECTION] Fonts, theme and pictures
// [SECTION] Menu frame and screens
// [SECTION] Building blocks
// [SECTION] Palette
#pragma once
#include <imgui.h>

#include <cstdint>
#include <string>

//-----------------------------------------------------------------------------
// [SECTION] Fonts, theme and pictures
//-----------------------------------------------------------------------------

// A picture made into an OpenGL texture; texture 0 means there is no image.
struct UiTexture {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The body font (a system font with the symbol font merged, or Dear ImGui's built-in font) and
// the display font of the titles (may be null). Dear ImGui 1.86 has no sizes on demand, so each
// is loaded at every size the menus use (times ui_scale); these two handles are the base sizes,
// body 16 and title 30, and ui_font() finds the others.
extern ImFont* body_font;
extern ImFont* title_font;
extern UiTexture background_texture;  // "fundo.png"
extern UiTexture logo_texture;        // "logo.png"
// The ui_scale the current style and fonts were built for; 0 before the first build.
extern float applied_ui_scale;
// The Windows font folder ("%WINDIR%\Fonts\"), computed by the first ui_init.
extern std::string font_folder;

// Turns on keyboard and gamepad navigation, switches off imgui.ini, loads the fonts and makes the
// two pictures into textures. Call once, after ImGui::CreateContext and both back ends' Init, with
// the window's GL context current. Always true.
bool ui_init();
// Rebuilds Dear ImGui's whole style for ui_scale (and, when the scale changed since the fonts were
// made, the font atlas and its texture); sets applied_ui_scale. Called by ui_draw.
void ui_apply_style();
// Adds the first file of `paths` (ended by a null entry) that exists, at `size_pixels`, with glyph
// ranges covering every character the menus use. With merge the glyphs go into the font added just
// before. Null when none exists or it fails to load; no later entry is tried after a failed load.
// Without merge body_font becomes the new font.
ImFont* ui_load_font_first_found(const char* const* paths, bool merge, float size_pixels = 16.0f);
// Decodes an embedded PNG into a nearest-filtered texture; texture 0 when it does not decode.
UiTexture ui_load_embedded_texture(const char* name);

// The loaded font of the family of `base` (body_font or title_font) whose pixel size is closest to
// `size`; body_font when `base` is null. Push it with ImGui::PushFont; draw-list text takes `size`.
ImFont* ui_font(ImFont* base, float size);
// ImGui::PushFont(ui_font(base, size)); popped with ImGui::PopFont.
void ui_push_font(ImFont* base, float size);
// How many times the font atlas has been built (ui_init counts one); for tests and diagnostics.
int ui_font_atlas_builds();

//-----------------------------------------------------------------------------
// [SECTION] Menu frame and screens
//-----------------------------------------------------------------------------

// The UI scale: every length and font size of the menus is N pixels times it. Recomputed at the
// start of every ui_draw from the window's display scale, lowered where the layout would not fit
// the window; never below 1.
extern float ui_scale;
// Heights of the home and pause blocks measured at the end of the previous frame (centring).
extern float home_menu_height;   // 500 at start
extern float pause_menu_height;  // 400 at start
// Height of the first-run block (logo, gap and card) measured at the end of the previous frame.
extern float setup_block_height;  // 600 at start
// The settings panel's `panel` value seen in the previous frame (0 at start).
extern int32_t last_panel;

// Builds the whole menu layer of one frame: call between ImGui::NewFrame and ImGui::Render, once per
// main-loop iteration. The menus are laid out in the main viewport; the window's pixel size is not
// used (the arguments may be left out).
void ui_draw(int32_t width = 0, int32_t height = 0);
// One frame of the first-run card (screen 0); ends the "ROM verified!" flash. Called by ui_draw.
void ui_setup_screen();
// One frame of the settings panel "##panel" (Controls, Video and sound). Called by ui_draw.
void ui_settings_panel();

// The navigation cursor is being shown (keyboard or gamepad focus is visible).
bool ui_nav_cursor_visible();
// The last item is hot: hovered, or focused while the navigation cursor is visible.
bool ui_item_hot();
// Enter or keypad Enter went down in this frame (no key repeat).
bool ui_enter_pressed();
// Dear ImGui 1.86 activates a focused item with Space only; the menus also take Enter: true when
// the last item holds the visible navigation focus and Enter was pressed in this frame.
bool ui_item_entered();
// ImGui::Button that Enter also presses under navigation.
bool ui_button(const char* label);

//-----------------------------------------------------------------------------
// [SECTION] Building blocks
//-----------------------------------------------------------------------------

// The secondary, translucent button in the body font at 14 px. True when pressed.
bool ui_small_button(const char* label);
// A large menu entry centred in the window (title font at 30 px, a crimson cross when hot). True
// when activated (click, or Enter / gamepad activation under navigation).
bool ui_menu_item(const char* label, bool default_focus);
// The logo, centred, at most `max_width` unscaled pixels wide (less on a narrow window).
void ui_logo(float max_width);
// A borderless window over the whole main viewport; the caller ends it with ImGui::End.
void ui_begin_fullscreen_window(const char* name, const ImVec4& background);
// A centred modal popup shown while `open`; reports a pressed button in the two out flags.
// `cancel` may be null (one button). `closed` is set by either button, `confirmed` by the confirm one.
void ui_modal_popup(const char* id, bool open, const char* title, const char* text, const char* confirm,
                    const char* cancel, bool* confirmed, bool* closed);
// A panel's title line with the "Pronto"/"Done" button at the top right. True when it is pressed.
bool ui_panel_header(const char* title);
// A full-width key-binding field 30 px tall. True when clicked.
bool ui_binding_field(const char* id, const char* label, bool capturing, bool clickable);
// A title, a description and a switch at the right; a click flips *value and saves the settings.
void ui_toggle_row(const char* title, const char* description, bool* value, const char* id);

//-----------------------------------------------------------------------------
// [SECTION] Palette
//-----------------------------------------------------------------------------

inline const ImVec4 ui_cream(0.93f, 0.90f, 0.86f, 1.0f);    // titles, labels, entries at rest
inline const ImVec4 ui_rose(1.00f, 0.45f, 0.47f, 1.0f);     // headings, errors, hot entries
inline const ImVec4 ui_crimson(0.80f, 0.09f, 0.16f, 1.0f);  // marks, selections, switches on
inline ImVec4 ui_white(float alpha) { return ImVec4(1.0f, 1.0f, 1.0f, alpha); }
