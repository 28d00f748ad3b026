// Fonts, theme and pictures of the menus: the body and title fonts at every size the menus push,
// the Dear ImGui style scaled to the display, and the two embedded pictures as textures.
//
// [SECTION] State
// [SECTION] Fonts
// [SECTION] Style
// [SECTION] Pictures
// [SECTION] ui_init
//
// Dear ImGui 1.86 rasterises a font at the one size it was added with, so every (font, size) pair
// the menus draw with is added to the atlas, times ui_scale, and ui_font() picks one by size. The
// atlas is rebuilt, with its GL texture, when the scale changes.

#include "ui/ui.h"

#include "app/embedded.h"
#include "app/paths.h"
#include "platform/files.h"
#include "video/gl.h"

#include <SDL.h>
#include <imgui_impl_opengl3.h>
#include <imgui_internal.h>
#include <stb/stb_image.h>
#include <stb/stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] State
//-----------------------------------------------------------------------------

ImFont* body_font = nullptr;
ImFont* title_font = nullptr;
UiTexture background_texture;
UiTexture logo_texture;
float applied_ui_scale = 0.0f;
std::string font_folder;

namespace {

// Sizes (unscaled pixels) the menus push. The body's 16 is Dear ImGui's default font size. The
// base sizes come first: the atlas holds body 16 first and title 30 second, then the others.
const float body_sizes[] = {16, 11, 12, 13, 14, 15};
// Font files run to a few MiB (tens for the largest); a larger one fails as a damaged file.
const uint64_t kMaxFontBytes = 64ull * 1024 * 1024;
const float title_sizes[] = {30, 20, 24, 28};

// Every character the menus' texts use: Latin-1 (accents, ×, ·), the dash and the ellipsis, the
// arrows, the shapes of the controller labels and the check mark.
const ImWchar glyph_ranges[] = {
    0x0020, 0x00FF,  // Basic Latin + Latin-1 Supplement
    0x2014, 0x2014,  // —
    0x2026, 0x2026,  // …
    0x2190, 0x2193,  // ← ↑ → ↓
    0x25A1, 0x25A1,  // □
    0x25B3, 0x25B3,  // △
    0x25CB, 0x25CB,  // ○
    0x2713, 0x2713,  // ✓
    0,
};

// What this file keeps between calls, beside the handles ui.h declares for the menus.
struct FontState {
    std::string body_first, symbol_first;  // the Windows entries, built by the first ui_init
    const char* body_font_paths[4] = {};
    const char* symbol_font_paths[3] = {};
    // Loaded fonts by pixel size (already scaled), in ascending size.
    std::vector<std::pair<float, ImFont*>> body_fonts, title_fonts;
    float font_scale = 0.0f;  // the scale the atlas was built for; 0 before the first build
    int atlas_builds = 0;
};
FontState font_state;

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Fonts
//-----------------------------------------------------------------------------

ImFont* ui_load_font_first_found(const char* const* paths, bool merge, float size_pixels) {
    const char* chosen = nullptr;
    for (const char* const* p = paths; *p; ++p) {
        if (platform_path_exists(*p)) {
            chosen = *p;
            break;
        }
    }
    if (!chosen) return nullptr;
    // Dear ImGui 1.86 parses a font file only when the atlas is built, and there a file that does
    // not parse fails the whole atlas. So the chosen file is parsed here first, as the builder will
    // parse it: a damaged file counts as a failed load (and no later entry is tried).
    std::vector<uint8_t> bytes;
    if (!read_file(chosen, bytes, kMaxFontBytes) || bytes.empty()) return nullptr;
    stbtt_fontinfo info;
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, bytes.data(), offset)) return nullptr;
    ImFontConfig config;
    config.MergeMode = merge;
    // The bytes already read go to the atlas (which frees them), named as a file load names them:
    // Dear ImGui built with MinGW would open the file by its name in the system's code page, so a
    // font under a non-ASCII Windows folder would not load.
    const char* name = chosen;
    for (const char* c = chosen; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    std::snprintf(config.Name, sizeof config.Name, "%s, %.0fpx", name, size_pixels);
    void* data = IM_ALLOC(bytes.size());
    std::memcpy(data, bytes.data(), bytes.size());
    ImFont* font =
        ImGui::GetIO().Fonts->AddFontFromMemoryTTF(data, (int)bytes.size(), size_pixels, &config, glyph_ranges);
    if (!font) return nullptr;
    if (!merge) body_font = font;
    return font;
}

namespace {

ImFont* closest(const std::vector<std::pair<float, ImFont*>>& fonts, float size) {
    ImFont* best = nullptr;
    float best_d = 0;
    for (const auto& f : fonts) {
        float d = std::fabs(f.first - size);
        if (!best || d < best_d) {
            best = f.second;
            best_d = d;
        }
    }
    return best;
}

// Fills the (cleared) atlas with both families at every size times `scale`, then builds it.
void add_fonts(float scale) {
    ImGuiIO& io = ImGui::GetIO();
    body_font = title_font = nullptr;
    font_state.body_fonts.clear();
    font_state.title_fonts.clear();
    bool built_in = false;  // no body file loaded: Dear ImGui's own font, no symbols
    auto add_body = [&](float size) {
        float px = size * scale;
        ImFont* font = built_in ? nullptr : ui_load_font_first_found(font_state.body_font_paths, false, px);
        if (!font) {
            built_in = true;
            ImFontConfig config;
            config.SizePixels = px;
            config.GlyphRanges = glyph_ranges;
            font = io.Fonts->AddFontDefault(&config);
        } else {
            ui_load_font_first_found(font_state.symbol_font_paths, true, px);
        }
        font_state.body_fonts.push_back({px, font});
    };
    // The display font belongs to the executable: the atlas must never free it.
    EmbeddedFile ttf = embedded_file("PlayfairDisplaySC-Regular.ttf");
    auto add_title = [&](float size) {
        if (!ttf.data || ttf.len == 0) return;
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;
        ImFont* font = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(ttf.data), (int)ttf.len,
                                                      size * scale, &config, glyph_ranges);
        if (font) font_state.title_fonts.push_back({size * scale, font});
    };
    add_body(body_sizes[0]);
    add_title(title_sizes[0]);
    for (size_t i = 1; i < sizeof body_sizes / sizeof body_sizes[0]; ++i) add_body(body_sizes[i]);
    for (size_t i = 1; i < sizeof title_sizes / sizeof title_sizes[0]; ++i) add_title(title_sizes[i]);
    body_font = closest(font_state.body_fonts, 16 * scale);
    title_font = closest(font_state.title_fonts, 30 * scale);
    io.FontDefault = body_font;
    io.Fonts->Build();
    font_state.font_scale = scale;
    ++font_state.atlas_builds;
}

// Rebuilds the atlas for a new scale. May run inside a frame (after ImGui::NewFrame): the atlas is
// unlocked for the rebuild, and the frame's current font and the two overlay draw lists are pointed
// at the new fonts and texture, so nothing refers to the freed ones.
void rebuild_fonts(float scale) {
    ImGuiIO& io = ImGui::GetIO();
    bool has_texture = io.BackendRendererUserData != nullptr && io.Fonts->TexID != (ImTextureID) nullptr;
    if (has_texture) ImGui_ImplOpenGL3_DestroyFontsTexture();
    bool locked = io.Fonts->Locked;
    io.Fonts->Locked = false;
    io.Fonts->Clear();
    add_fonts(scale);
    io.Fonts->Locked = locked;
    if (has_texture) ImGui_ImplOpenGL3_CreateFontsTexture();
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g && g->WithinFrameScope) {
        ImGui::SetCurrentFont(io.FontDefault);
        for (ImDrawList* dl : {ImGui::GetBackgroundDrawList(), ImGui::GetForegroundDrawList()}) {
            dl->PopTextureID();
            dl->PushTextureID(io.Fonts->TexID);
        }
    }
}

}  // namespace

ImFont* ui_font(ImFont* base, float size) {
    const bool title = base && base == title_font;
    ImFont* f = closest(title ? font_state.title_fonts : font_state.body_fonts, size);
    if (f) return f;
    return body_font ? body_font : ImGui::GetFont();
}

void ui_push_font(ImFont* base, float size) { ImGui::PushFont(ui_font(base, size)); }

int ui_font_atlas_builds() { return font_state.atlas_builds; }

//-----------------------------------------------------------------------------
// [SECTION] Style
//-----------------------------------------------------------------------------

void ui_apply_style() {
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.WindowPadding = ImVec2(28, 28);
    style.WindowRounding = 14;
    style.WindowBorderSize = 0;
    style.PopupRounding = 14;
    style.PopupBorderSize = 0;
    style.FramePadding = ImVec2(12, 7);
    style.FrameRounding = 6;
    style.ItemSpacing = ImVec2(10, 10);
    style.ScrollbarSize = 10;
    style.GrabMinSize = 16;
    style.GrabRounding = 8;

    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = ImVec4(0.93f, 0.90f, 0.86f, 1.00f);
    c[ImGuiCol_WindowBg] = ImVec4(0.035f, 0.030f, 0.045f, 0.95f);
    c[ImGuiCol_PopupBg] = ImVec4(0.035f, 0.030f, 0.045f, 0.95f);
    c[ImGuiCol_FrameBg] = ImVec4(1.00f, 1.00f, 1.00f, 0.10f);
    c[ImGuiCol_FrameBgHovered] = ImVec4(1.00f, 1.00f, 1.00f, 0.14f);
    c[ImGuiCol_FrameBgActive] = ImVec4(1.00f, 1.00f, 1.00f, 0.18f);
    c[ImGuiCol_SliderGrab] = ImVec4(1.00f, 0.45f, 0.47f, 1.00f);
    c[ImGuiCol_SliderGrabActive] = ImVec4(1.00f, 0.60f, 0.60f, 1.00f);
    c[ImGuiCol_Button] = ImVec4(0.80f, 0.09f, 0.16f, 1.00f);
    c[ImGuiCol_ButtonHovered] = ImVec4(0.90f, 0.16f, 0.22f, 1.00f);
    c[ImGuiCol_ButtonActive] = ImVec4(0.65f, 0.06f, 0.12f, 1.00f);
    c[ImGuiCol_TableBorderStrong] = ImVec4(1.00f, 1.00f, 1.00f, 0.00f);
    c[ImGuiCol_TableBorderLight] = ImVec4(1.00f, 1.00f, 1.00f, 0.00f);
    c[ImGuiCol_NavHighlight] = ImVec4(1.00f, 0.45f, 0.47f, 0.00f);  // the menus mark focus themselves
    c[ImGuiCol_ModalWindowDimBg] = ImVec4(0.00f, 0.00f, 0.00f, 0.55f);

    style.ScaleAllSizes(ui_scale);
    ImGui::GetStyle() = style;
    applied_ui_scale = ui_scale;
    if (font_state.font_scale != ui_scale) rebuild_fonts(ui_scale);
}

//-----------------------------------------------------------------------------
// [SECTION] Pictures
//-----------------------------------------------------------------------------

UiTexture ui_load_embedded_texture(const char* name) {
    UiTexture t;
    EmbeddedFile file = embedded_file(name);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = file.data ? stbi_load_from_memory(file.data, (int)(int32_t)file.len, &w, &h, &channels, 4)
                                : nullptr;
    if (!pixels) return t;
    t.texture = gl_create_rgba_texture(pixels, w, h, false);
    t.width = w;
    t.height = h;
    stbi_image_free(pixels);
    return t;
}

//-----------------------------------------------------------------------------
// [SECTION] ui_init
//-----------------------------------------------------------------------------

bool ui_init() {
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    io.IniFilename = nullptr;
    if (font_folder.empty()) {
        const char* windir = SDL_getenv("WINDIR");
        font_folder = std::string(windir ? windir : "C:\\Windows") + "\\Fonts\\";
        FontState& fs = font_state;
        fs.body_first = font_folder + "segoeui.ttf";
        fs.symbol_first = font_folder + "seguisym.ttf";
        fs.body_font_paths[0] = fs.body_first.c_str();
        fs.body_font_paths[1] = "/System/Library/Fonts/Supplemental/Arial.ttf";
        fs.body_font_paths[2] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        fs.body_font_paths[3] = nullptr;
        fs.symbol_font_paths[0] = fs.symbol_first.c_str();
        fs.symbol_font_paths[1] = "/System/Library/Fonts/Apple Symbols.ttf";
        fs.symbol_font_paths[2] = nullptr;
    }
    // Built for scale 1; the first menu frame rebuilds the atlas if the display scale differs.
    rebuild_fonts(1.0f);
    background_texture = ui_load_embedded_texture("fundo.png");
    logo_texture = ui_load_embedded_texture("logo.png");
    return true;
}
