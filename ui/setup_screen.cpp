// The first-run card: which base ROM is needed, "Copy", the open-file dialog, the drop zone, the
// "ROM verified!" flash and the installation error.
//
// The card and its ROM box size themselves to their content. Dear ImGui 1.86 has no auto-resizing
// child window, so each is a group drawn on a split draw list: the content on the front channel,
// and, once the group's height is known, the rounded background on the back channel behind it.

#include "ui/ui.h"

#include "app/app_state.h"
#include "app/lang.h"
#include "rom/rom.h"
#include "ui/actions.h"

#include <SDL.h>
#include <imgui_internal.h>

#include <cfloat>
#include <string>

float setup_block_height = 600.0f;

namespace {

const char* tr(const char* pt, const char* en) { return lang_is_portuguese() ? pt : en; }
ImU32 col(const ImVec4& c) { return ImGui::GetColorU32(c); }

// A block with padding and a rounded background fitted to its content, `width` wide.
struct Box {
    ImDrawListSplitter splitter;
    ImVec2 top;
    float width = 0;
    ImVec2 padding;
};

// Starts a box at the cursor: returns the content's right edge (window-local x) for wrapping.
float box_begin(Box& box, float width, ImVec2 padding) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    box.top = ImGui::GetCursorScreenPos();
    box.width = width;
    box.padding = padding;
    box.splitter.Split(dl, 2);
    box.splitter.SetCurrentChannel(dl, 1);
    ImGui::SetCursorScreenPos(ImVec2(box.top.x + padding.x, box.top.y + padding.y));
    ImGui::BeginGroup();
    float right = box.top.x + width - padding.x - ImGui::GetWindowPos().x;
    ImGui::PushTextWrapPos(right);
    return right;
}

// Ends the box: paints its background behind the content and leaves one item of the box's size.
void box_end(Box& box, const ImVec4& background, float rounding) {
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    float bottom = ImGui::GetItemRectMax().y + box.padding.y;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    box.splitter.SetCurrentChannel(dl, 0);
    dl->AddRectFilled(box.top, ImVec2(box.top.x + box.width, bottom), col(background), rounding);
    box.splitter.Merge(dl);
    ImGui::SetCursorScreenPos(box.top);
    ImGui::Dummy(ImVec2(box.width, bottom - box.top.y));
}

void text_wrapped(ImFont* base, float size, const ImVec4& c, const char* text) {
    ui_push_font(base, size);
    ImGui::PushStyleColor(ImGuiCol_Text, c);
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void dashed_outline(ImDrawList* dl, ImVec2 p, float a, float height, float s) {
    ImU32 c = col(ui_white(0.25f));
    float t = 1.5f * s;
    for (float x = p.x; x < p.x + a; x += 11 * s) {
        float x2 = ImMin(x + 6 * s, p.x + a);
        dl->AddLine(ImVec2(x, p.y), ImVec2(x2, p.y), c, t);
        dl->AddLine(ImVec2(x, p.y + height), ImVec2(x2, p.y + height), c, t);
    }
    for (float y = p.y; y < p.y + height; y += 11 * s) {
        float y2 = ImMin(y + 6 * s, p.y + height);
        dl->AddLine(ImVec2(p.x, y), ImVec2(p.x, y2), c, t);
        dl->AddLine(ImVec2(p.x + a, y), ImVec2(p.x + a, y2), c, t);
    }
}

Box card_box, rom_box;
std::string error_in_view;  // the error line the card last scrolled to

}  // namespace

void ui_setup_screen() {
    const float s = ui_scale;
    const ImVec2 view = ImGui::GetMainViewport()->Size;
    const float w = view.x, h = view.y;
    ui_begin_fullscreen_window("##setup", ImVec4(0, 0, 0, 0));

    const float card_w = ImMin(560 * s, w - 40 * s);
    ImGui::SetCursorPosY(ImMax(20 * s, (h - setup_block_height) * 0.5f));
    const float y0 = ImGui::GetCursorPosY();
    if (logo_texture.texture) ui_logo(420);
    ImGui::Dummy(ImVec2(0, 14 * s));
    ImGui::SetCursorPosX((w - card_w) * 0.5f);

    // The card "card": padding 28 x 24, rounding 14.
    ImGui::PushID("card");
    const ImVec2 card_pad(28 * s, 24 * s);
    box_begin(card_box, card_w, card_pad);
    const float inner_w = card_w - 2 * card_pad.x;  // the card's available content width
    text_wrapped(title_font ? title_font : body_font, 28 * s, ui_cream,
                 tr("Para começar, escolha a sua ROM", "To begin, choose your ROM"));
    text_wrapped(body_font, 14 * s, ui_white(0.75f),
                 tr("Este app não traz o jogo da Quillmark. Ele transforma a sua cópia do Morrowgate III em The "
                    "Vigil of Embers. Você só faz isso uma vez.",
                    "This app doesn't include Quillmark's game. It turns your copy of Morrowgate III into The "
                    "Vigil of Embers. You only do this once."));

    // The ROM box "rom": the card's full content width, padding 14 x 12, rounding 8.
    ImGui::PushID("rom");
    const ImVec2 rom_pad(14 * s, 12 * s);
    float rom_right = box_begin(rom_box, inner_w, rom_pad);
    text_wrapped(body_font, 11 * s, ui_rose, tr("ROM NECESSÁRIA", "REQUIRED ROM"));
    const std::string file_name = std::string(required_rom_name) + ".nes";
    text_wrapped(body_font, 15 * s, ui_cream, file_name.c_str());
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::SetCursorScreenPos(
        ImVec2(ImGui::GetWindowPos().x + rom_right - 70 * s, ImGui::GetCursorScreenPos().y));
    if (ui_small_button(tr("Copiar", "Copy"))) SDL_SetClipboardText(required_rom_name);
    const std::string crc_line = std::string("CRC32  ") + required_rom_crc;
    text_wrapped(body_font, 13 * s, ui_white(0.6f), crc_line.c_str());
    box_end(rom_box, ui_white(0.06f), 8 * s);
    ImGui::PopID();

    const bool flash = verified_until > 0.0f;

    // The drop zone: a dashed outline, the status line and the dialog button; not an item itself.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float a = inner_w;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dashed_outline(dl, p, a, 118 * s, s);
    const char* status = flash ? tr("ROM conferida!", "ROM verified!")
                               : tr("Arraste a ROM para esta janela", "Drop the ROM on this window");
    ImFont* status_font = ui_font(body_font, 15 * s);
    float status_w = status_font->CalcTextSizeA(15 * s, FLT_MAX, 0.0f, status).x;
    dl->AddText(status_font, 15 * s, ImVec2(p.x + (a - status_w) * 0.5f, p.y + 24 * s),
                flash ? IM_COL32(90, 220, 110, 255) : col(ui_cream), status);

    const char* choose = tr("Escolher arquivo…", "Choose file…");
    float button_w = ui_font(body_font, 14 * s)->CalcTextSizeA(14 * s, FLT_MAX, 0.0f, choose).x +
                     2 * ImGui::GetStyle().FramePadding.x;
    ImGui::SetCursorScreenPos(ImVec2(p.x + (a - button_w) * 0.5f, p.y + 58 * s));
    ui_push_font(body_font, 14 * s);
    if (ui_button(choose)) ui_open_file_dialog();
    ImGui::PopFont();
    ImGui::SetItemDefaultFocus();

    ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + 118 * s + 12 * s));
    text_wrapped(body_font, 12 * s, ui_white(0.5f),
                 tr("Aceita .nes com ou sem cabeçalho, ou .zip. Também dá para arrastar a ROM até o ícone do "
                    "app. A ROM fica só neste computador.",
                    "Accepts .nes with or without header, or .zip. You can also drop the ROM on the app icon. "
                    "The ROM stays on this computer."));
    if (!app_state.install_error.empty()) {
        text_wrapped(body_font, 13 * s, ui_rose, app_state.install_error.c_str());
        // On a window too short for the card, a new error line (the card's last) is scrolled to:
        // the window's end, clamped by Dear ImGui (which takes FLT_MAX itself for "no target").
        if (app_state.install_error != error_in_view) ImGui::SetScrollY(1e9f);
    }
    error_in_view = app_state.install_error;
    box_end(card_box, ImVec4(0.035f, 0.03f, 0.045f, 0.95f), 14 * s);
    ImGui::PopID();

    setup_block_height = ImGui::GetCursorPosY() - y0;
    ImGui::End();

    if (flash && ui_clock() > verified_until) {
        verified_until = 0.0f;
        app_state.screen = SCREEN_HOME;
    }
}
