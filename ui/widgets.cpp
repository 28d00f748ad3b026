// The menus' building blocks: small button, menu entry, logo, full-screen window, modal popup,
// panel header, key-binding field and switch row. Every size is N pixels times ui_scale.

#include "ui/ui.h"

#include "app/lang.h"
#include "app/settings.h"

#include <imgui_internal.h>

#include <cfloat>
#include <cstdint>

namespace {

// GetColorU32 multiplies the style's global alpha into the colour, so hand-drawn shapes fade
// together with Dear ImGui's own widgets.
ImU32 col(const ImVec4& c) { return ImGui::GetColorU32(c); }

// The title font, or the body font where no title font was loaded.
ImFont* title_or_body() { return title_font ? title_font : body_font; }

// Measures without pushing a font. FLT_MAX and 0.0f switch off the width limit and the wrapping,
// so only a line break in the text starts a new line.
ImVec2 text_size(ImFont* base, float size, const char* text) {
    return ui_font(base, size)->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
}

}  // namespace

bool ui_nav_cursor_visible() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    // Dear ImGui sets NavDisableHighlight when the mouse takes over and clears it when keys or
    // gamepad move the focus. Without a context the answer is false.
    return g && !g->NavDisableHighlight;
}

// Focus stays on an entry after a mouse click, so focus alone does not count: otherwise the entry
// clicked last would stay lit while the mouse is elsewhere.
bool ui_item_hot() { return ImGui::IsItemHovered() || (ImGui::IsItemFocused() && ui_nav_cursor_visible()); }

bool ui_enter_pressed() {
    // In 1.86 IsKeyPressed takes the back end's own key index, hence the GetKeyIndex translation.
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

bool ui_item_entered() {
    // The active-ID test leaves Enter alone while an item is held or a text field is being edited.
    // All the item queries refer to the last submitted item, so call this directly after it.
    return ImGui::IsItemFocused() && ui_nav_cursor_visible() && ImGui::GetActiveID() == 0 && ui_enter_pressed();
}

bool ui_button(const char* label) {
    // The button is submitted on a line of its own, so the short-circuit below can never skip it.
    bool pressed = ImGui::Button(label);
    return ui_item_entered() || pressed;
}

bool ui_small_button(const char* label) {
    ui_push_font(body_font, 14 * ui_scale);
    // White at rising alpha (0.10, 0.16, 0.22) lightens whatever lies behind the button. These
    // three pushes match the PopStyleColor(3) below.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(1, 1, 1, 0.10f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(1, 1, 1, 0.16f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(1, 1, 1, 0.22f));
    bool pressed = ui_button(label);
    ImGui::PopStyleColor(3);
    ImGui::PopFont();
    return pressed;
}

bool ui_menu_item(const char* label, bool default_focus) {
    const float s = ui_scale;
    const float size_px = 30 * s;
    ImFont* font = ui_font(title_or_body(), size_px);
    ImVec2 ts = font->CalcTextSizeA(size_px, FLT_MAX, 0.0f, label);  // the whole label, "##" included
    // Leaves 30 px on each side and 2 px above and below the text. At scale 1 a 100 px label gives
    // a 160 px entry: the cross covers x 0 to 16 and the text starts at 30.
    ImVec2 size(ts.x + 60 * s, ts.y + 4 * s);
    ImGui::SetCursorPosX((ImGui::GetWindowWidth() - size.x) * 0.5f);
    // Every entry's button is called "##m", so the label on the ID stack is what tells them apart.
    // Two entries with the same label in one window would share an ID.
    ImGui::PushID(label);
    ImVec2 p = ImGui::GetCursorScreenPos();
    bool pressed = ImGui::InvisibleButton("##m", size);
    if (default_focus) ImGui::SetItemDefaultFocus();
    pressed = ui_item_entered() || pressed;
    bool hot = ui_item_hot();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (hot) {
        ImVec2 c(p.x + 8 * s, p.y + size.y * 0.5f);
        // Half the length and half the thickness of the cross's arms: at scale 1, two bars of 16
        // by 5.76 px crossing at c.
        float a = 8 * s, b = 0.36f * 8 * s;
        dl->AddRectFilled(ImVec2(c.x - a, c.y - b), ImVec2(c.x + a, c.y + b), col(ui_crimson));
        dl->AddRectFilled(ImVec2(c.x - b, c.y - a), ImVec2(c.x + b, c.y + a), col(ui_crimson));
    }
    dl->AddText(font, size_px, ImVec2(p.x + 30 * s, p.y + 2 * s), col(hot ? ui_rose : ui_cream), label);
    ImGui::PopID();
    return pressed;
}

void ui_logo(float max_width) {
    // Without a picture nothing is submitted and the cursor does not move. The test also keeps the
    // height calculation below from dividing by zero.
    if (logo_texture.width <= 0 || logo_texture.height <= 0) return;
    const float s = ui_scale;
    float window_w = ImGui::GetWindowWidth();
    // Keeps 30 px free on each side. With max_width 500 at scale 1, an 800 px window gives 500 and
    // a 400 px window gives 340.
    float w = (window_w - 60 * s > max_width * s) ? max_width * s : window_w - 60 * s;
    float h = w * (float)logo_texture.height / (float)logo_texture.width;
    // A window of 60 scaled pixels or less leaves no width for the picture.
    if (w <= 0 || h <= 0) return;
    ImGui::SetCursorPosX((window_w - w) * 0.5f);
    ImGui::Image((ImTextureID)(intptr_t)logo_texture.texture, ImVec2(w, h), ImVec2(0, 0), ImVec2(1, 1));
}

void ui_begin_fullscreen_window(const char* name, const ImVec4& background) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(vp->Size, ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    // Begin reads the rounding, padding and background, so they are pushed before it and popped
    // right after; widgets and popups built inside the window get the normal style again.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin(name, nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);  // a scrollbar when the content is taller
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

void ui_modal_popup(const char* id, bool open, const char* title, const char* text, const char* confirm,
                    const char* cancel, bool* confirmed, bool* closed) {
    const float s = ui_scale;
    *confirmed = false;
    *closed = false;
    // Opens the popup once, not in every frame. After a button closed it, the caller must pass
    // open as false in the next frame, or this line opens it again.
    if (open && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    // At scale 1 a 1280 px viewport gives 440 and a 400 px one gives 370. The height of 0 in the
    // next call lets the popup fit its content.
    float w = ImMin(440 * s, vp->Size.x - 30 * s);
    ImGui::SetNextWindowSize(ImVec2(w, 0), ImGuiCond_Always);
    // EndPopup may be called only when BeginPopupModal returned true, so this path returns without
    // it, with both flags false.
    if (!ImGui::BeginPopupModal(id, nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                                    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize))
        return;
    // The caller withdrew the popup while it was still showing. CloseCurrentPopup works only
    // between Begin and End, so the popup is begun once more just to close it; neither flag is
    // set.
    if (!open) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    ui_push_font(title_or_body(), 24 * s);
    ImGui::PushStyleColor(ImGuiCol_Text, ui_cream);
    // The "%s" keeps percent signs in the text from being read as format codes.
    ImGui::TextWrapped("%s", title);
    ImGui::PopStyleColor();
    ImGui::PopFont();

    ui_push_font(body_font, 14 * s);
    ImGui::PushStyleColor(ImGuiCol_Text, ui_white(0.75f));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
    ImGui::PopFont();

    ImGui::Dummy(ImVec2(0, 6 * s));
    if (cancel) {
        if (ui_small_button(cancel)) *closed = true;
        // Applies to the item just submitted, the cancel button, so Enter right after a keyboard
        // user opens the popup cancels instead of confirming. With a single button the confirm one
        // gets the focus, further down.
        ImGui::SetItemDefaultFocus();
        ImGui::SameLine();
    }
    ui_push_font(body_font, 14 * s);
    if (ui_button(confirm)) {
        *confirmed = true;
        *closed = true;
    }
    ImGui::PopFont();
    if (!cancel) ImGui::SetItemDefaultFocus();
    if (*closed) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

bool ui_panel_header(const char* title) {
    const float s = ui_scale;
    float avail = ImGui::GetContentRegionAvail().x;
    ImVec2 top = ImGui::GetCursorPos();
    ui_push_font(title_or_body(), 30 * s);
    ImGui::PushStyleColor(ImGuiCol_Text, ui_cream);
    ImGui::TextWrapped("%s", title);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImVec2 below = ImGui::GetCursorPos();

    const char* label = lang_is_portuguese() ? "Pronto" : "Done";
    // Repeats the width ImGui::Button gives itself, text plus frame padding on both sides, in the
    // same font size as pushed below. A 32 px label with 8 px padding makes 48, so in a 400 px
    // panel the button starts at 352.
    float button_w = text_size(body_font, 14 * s, label).x + 2 * ImGui::GetStyle().FramePadding.x;
    ImGui::SetCursorPos(ImVec2(top.x + avail - button_w, top.y + 6 * s));
    ui_push_font(body_font, 14 * s);
    bool pressed = ui_button(label);
    ImGui::PopFont();
    // Back to the line under the title, so the panel's content starts there and not below the
    // button.
    ImGui::SetCursorPos(below);
    return pressed;
}

bool ui_binding_field(const char* id, const char* label, bool capturing, bool clickable) {
    const float s = ui_scale;
    ImGui::PushID(id);
    // InvisibleButton asserts on a zero size, so the width is kept at 1 or more even when no room
    // is left.
    ImVec2 size(ImMax(ImGui::GetContentRegionAvail().x, 1.0f), 30 * s);
    ImVec2 p = ImGui::GetCursorScreenPos();
    if (!clickable) ImGui::BeginDisabled();
    bool clicked = ImGui::InvisibleButton("##b", size);
    // ui_item_entered looks at focus and key only, not at the disabled state, hence the extra
    // clickable test.
    clicked = (clickable && ui_item_entered()) || clicked;
    // Ends before the drawing, so the disabled alpha does not dim the field a second time; the
    // fainter label colour below marks it instead.
    if (!clickable) ImGui::EndDisabled();
    bool hot = clickable && ui_item_hot();

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const char* text;
    ImU32 text_col;
    if (capturing) {
        dl->AddRectFilled(p, ImVec2(p.x + size.x, p.y + size.y), col(ui_crimson), 6 * s);
        text = lang_is_portuguese() ? "aperte…" : "press…";
        text_col = col(ui_white(1.0f));
    } else {
        dl->AddRectFilled(p, ImVec2(p.x + size.x, p.y + size.y), col(ui_white(hot ? 0.13f : 0.07f)), 6 * s);
        text = label;
        text_col = col(clickable ? ui_cream : ui_white(0.4f));
    }
    ImFont* font = ui_font(body_font, 14 * s);
    ImVec2 ts = font->CalcTextSizeA(14 * s, FLT_MAX, 0.0f, text);
    ImVec2 at(p.x + (size.x - ts.x) * 0.5f, p.y + (size.y - ts.y) * 0.5f);
    // A label wider than the field gets a negative offset: 260 px of text in a 200 px field starts
    // 30 px left of it. The clip rectangle, in screen coordinates like the text, cuts both
    // overhangs.
    ImVec4 clip(p.x, p.y, p.x + size.x, p.y + size.y);
    dl->AddText(font, 14 * s, at, text_col, text, nullptr, 0.0f, &clip);
    ImGui::PopID();
    return clicked;
}

void ui_toggle_row(const char* title, const char* description, bool* value, const char* id) {
    const float s = ui_scale;
    float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    // The group turns title and description into one item, so the item rectangle read after
    // EndGroup spans both.
    ImGui::BeginGroup();
    // The switch takes the last 40 px of the row; wrapping at 60 leaves a 20 px gap before it.
    ImGui::PushTextWrapPos(right - 60 * s);
    ui_push_font(body_font, 14 * s);
    ImGui::PushStyleColor(ImGuiCol_Text, ui_cream);
    ImGui::TextUnformatted(title);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - 8 * s);
    ui_push_font(body_font, 12 * s);
    ImGui::PushStyleColor(ImGuiCol_Text, ui_white(0.5f));
    ImGui::TextUnformatted(description);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();

    float centre_y = (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f;
    // SameLine returns to the top of the group's line, and the next line centres the 22 px switch
    // on it: a group from y 100 to 140 puts the switch at 109 to 131.
    ImGui::SameLine(right - 40 * s, 0.0f);
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, centre_y - 11 * s));
    ImVec2 q = ImGui::GetCursorScreenPos();
    bool pressed = ImGui::InvisibleButton(id, ImVec2(40 * s, 22 * s));
    pressed = ui_item_entered() || pressed;
    // Flipped before the drawing, so the switch shows its new state in this same frame.
    if (pressed) *value = !*value;
    bool hot = ui_item_hot();

    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImU32 track = *value ? col(ui_crimson) : col(ui_white(hot ? 0.28f : 0.20f));
    dl->AddRectFilled(q, ImVec2(q.x + 40 * s, q.y + 22 * s), track, 11 * s);
    // The knob's centre sits 11 px from either end of the 40 px track (11 or 29); with radius 9
    // that leaves a 2 px rim.
    float knob_x = *value ? q.x + 29 * s : q.x + 11 * s;
    dl->AddCircleFilled(ImVec2(knob_x, q.y + 11 * s), 9 * s, col(ui_white(1.0f)));
    // Runs once per flip. It passes the global Settings, not *value, so value has to point into
    // Settings for the flip to be part of what is saved.
    if (pressed) settings_save(Settings);
}
