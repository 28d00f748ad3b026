// The settings panel "##panel": the Controls page (controllers, bindings and their capture) and
// the Video and sound page (filter cards, picture switches, full screen, volume).
//
// [SECTION] Texts
// [SECTION] Controls page
// [SECTION] Video and sound page
// [SECTION] The panel step

#include "ui/ui.h"

#include "app/app_state.h"
#include "app/lang.h"
#include "app/settings.h"
#include "emu/emu.h"
#include "input/input.h"
#include "platform/audio.h"
#include "ui/actions.h"

#include <SDL.h>
#include <imgui_internal.h>

#include <cfloat>
#include <string>

int32_t last_panel = 0;

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Texts
//-----------------------------------------------------------------------------

const char* tr(const char* pt, const char* en) { return lang_is_portuguese() ? pt : en; }
// GetColorU32 also multiplies in the style's global alpha, so shapes drawn by hand fade together
// with the ordinary widgets.
ImU32 col(const ImVec4& c) { return ImGui::GetColorU32(c); }

// An action's label and its small second line in both languages. A row without a hint uses "", not
// null, because controls_page() reads hint[0] without a null check.
struct ActionRow {
    const char *name_pt, *name_en, *hint_pt, *hint_en;
};
// Indexed by action number: row i is drawn beside action_names[i] and the bindings of action i, so
// the order must follow the action numbering. The assertion below compares only the counts and
// would not notice two swapped rows.
const ActionRow action_rows[] = {
    {"Cima", "Up", "", ""},
    {"Baixo", "Down", "", ""},
    {"Esquerda", "Left", "", ""},
    {"Direita", "Right", "", ""},
    {"B", "B", "chicote", "whip"},
    {"A", "A", "pulo", "jump"},
    {"Select", "Select", "troca de parceiro", "switch partner"},
    {"Start", "Start", "pausa e menu do jogo", "pause and game menu"},
};
static_assert(sizeof(action_rows) / sizeof(action_rows[0]) == action_count, "one row per action");

struct FilterCard {
    const char *name_pt, *name_en, *desc_pt, *desc_en;
};
// The position in this table is the number stored in Settings.filter. Reordering the cards would
// therefore give an already saved choice another name, and the loop in video_page() counts these
// entries as a literal 4.
const FilterCard filter_cards[] = {
    {"Nítido", "Sharp", "Pixels limpos, do jeito que o jogo foi desenhado", "Clean pixels, as the game was drawn"},
    {"Suavizado", "Smooth", "Bordas suaves, sem serrilhado", "Soft edges, no jaggies"},
    {"Scanlines", "Scanlines", "Linhas escuras entre as linhas do quadro", "Dark gaps between the picture lines"},
    {"CRT", "CRT", "Tela de tubo: curvatura leve, máscara e brilho", "Tube TV: slight curve, mask and glow"},
};

// `size` is in pixels already multiplied by ui_scale, since ui_font() compares it with the scaled
// sizes in the atlas.
void text_wrapped(float size, const ImVec4& c, const char* text) {
    ui_push_font(body_font, size);
    ImGui::PushStyleColor(ImGuiCol_Text, c);
    // The "%s" matters: the text can contain controller names, and a percent sign in one must not
    // be read as a format.
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

// Before main_window is set, falls back to the window of the current GL context. That can be null
// too, so callers check the result.
SDL_Window* the_window() { return main_window ? main_window : SDL_GL_GetCurrentWindow(); }

//-----------------------------------------------------------------------------
// [SECTION] Controls page
//-----------------------------------------------------------------------------

void controls_page() {
    const float s = ui_scale;
    if (ui_panel_header(tr("Controles", "Controls"))) app_state.panel = PANEL_NONE;

    std::string names = connected_controller_names();
    std::string line = names.empty() ? std::string(tr("Nenhum controle conectado. Ligue um por USB ou Bluetooth, ou "
                                                      "jogue no teclado.",
                                                      "No controller connected. Plug one in by USB or pair by "
                                                      "Bluetooth, or play on the keyboard."))
                                     : names + tr(" conectado", " connected");
    // The cursor is read before anything is drawn, as the anchor for the status dot. At scale 2
    // the dot spans 20 pixels from the left edge and the text starts at 36.
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(p.x + 5 * s, p.y + 9 * s), 5 * s,
                                                names.empty() ? col(ui_white(0.3f)) : IM_COL32(80, 210, 100, 255));
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 18 * s);
    text_wrapped(13 * s, ui_white(0.75f), line.c_str());
    if (only_joysticks_connected())
        text_wrapped(12 * s, ui_white(0.5f),
                     tr("Controle genérico: cada modelo numera os botões de um jeito. Se algum estiver trocado, "
                        "clique no campo e aperte o botão que você quer.",
                        "Generic controller: every model numbers its buttons differently. If one is wrong, click "
                        "the field and press the button you want."));

    // Read once, before the rows are drawn. A capture begun by a click further down does not
    // change these locals, so the field's highlight and the status text follow on the next frame.
    int32_t capture_action = -1;
    bool capture_controller = false;
    bool capturing = rebind_state(capture_action, capture_controller);

    if (ImGui::BeginTable("binds", 3, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("a", ImGuiTableColumnFlags_WidthFixed, 170 * s);
        ImGui::TableSetupColumn("b", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn("c", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableNextRow();
        const char* headings[3] = {tr("BOTÃO DO NES", "NES BUTTON"), tr("TECLADO", "KEYBOARD"),
                                   tr("CONTROLE", "CONTROLLER")};
        for (int c = 0; c < 3; ++c) {
            ImGui::TableSetColumnIndex(c);
            text_wrapped(11 * s, ui_rose, headings[c]);
        }
        for (int i = 0; i < action_count; ++i) {
            const ActionRow& row = action_rows[i];
            const std::string name = action_names[i];
            ImGui::TableNextRow(ImGuiTableRowFlags_None, 34 * s);
            ImGui::TableSetColumnIndex(0);
            text_wrapped(15 * s, ui_cream, tr(row.name_pt, row.name_en));
            const char* hint = tr(row.hint_pt, row.hint_en);
            if (hint[0]) {
                // Moves back up over most of the 10-unit item spacing set by ui_apply_style(), so
                // the hint sits right under its label.
                ImGui::SetCursorPosY(ImGui::GetCursorPosY() - 9 * s);
                text_wrapped(12 * s, ui_white(0.5f), hint);
            }
            ImGui::TableSetColumnIndex(1);
            std::string key_label = key_binding_label(i);
            // The "k" and "p" prefixes give the keyboard and controller fields of one action
            // different names. The highlight needs both the action and the device to match, so
            // only one of the two fields lights up during a capture.
            if (ui_binding_field(("k" + name).c_str(), key_label.c_str(),
                                 capturing && capture_action == i && !capture_controller, true))
                rebind_begin(i, false);
            ImGui::TableSetColumnIndex(2);
            // Directions show a fixed text in the controller column and the field's result is
            // ignored, so no controller capture can start for them. Their keyboard keys can still
            // be changed.
            if (action_is_direction(i)) {
                ui_binding_field(("p" + name).c_str(), tr("Direcional / analógico", "D-pad / stick"), false, false);
            } else {
                std::string pad_label = pad_binding_label(i);
                if (ui_binding_field(("p" + name).c_str(), pad_label.c_str(),
                                     capturing && capture_action == i && capture_controller, true))
                    rebind_begin(i, true);
            }
        }
        ImGui::EndTable();
    }
    ImGui::Dummy(ImVec2(0, 4 * s));

    const char* status =
        capturing ? (capture_controller ? tr("Aperte um botão no controle… (Esc cancela)",
                                             "Press a controller button… (Esc cancels)")
                                        : tr("Aperte uma tecla… (Esc cancela)", "Press a key… (Esc cancels)"))
                  : tr("Clique num campo e aperte a tecla ou o botão novo. Esc cancela. O analógico também move.",
                       "Click a field, then press the new key or button. Esc cancels. The stick also moves.");
    // Wraps the status text before the 150-unit button area and a 10-unit gap. With 604 pixels
    // available at scale 1, the text gets 444.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - 150 * s - 10 * s);
    float y0 = ImGui::GetCursorPosY();
    ui_push_font(body_font, 12 * s);
    ImGui::PushStyleColor(ImGuiCol_Text, capturing ? ui_rose : ui_white(0.5f));
    ImGui::TextUnformatted(status);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::PopTextWrapPos();
    float y1 = ImGui::GetCursorPosY();
    // Goes back up to the first line of the status text, so the button stands to its right however
    // many lines the text took.
    ImGui::SetCursorPos(ImVec2(ImGui::GetWindowContentRegionMax().x - 150 * s, y0));
    if (ui_small_button(tr("Restaurar padrão", "Restore defaults"))) bindings_reset_defaults();
    // Continues below whichever is lower, the wrapped text or the button, so that nothing after
    // them overlaps either.
    ImGui::SetCursorPosY(ImMax(y1, ImGui::GetCursorPosY()));
    ImGui::Dummy(ImVec2(0, 0));
}

//-----------------------------------------------------------------------------
// [SECTION] Video and sound page
//-----------------------------------------------------------------------------

void filter_card(int i, float cw) {
    const float s = ui_scale;
    const FilterCard& card = filter_cards[i];
    // Two cards per row: 0 and 1, then 2 and 3. An odd card stays on the line of the one before
    // it.
    if (i % 2 == 1) ImGui::SameLine(0.0f, 10 * s);
    // All cards use the button name "##f"; the pushed index keeps their IDs apart.
    ImGui::PushID(i);
    // Must be taken after SameLine and before the button, which moves the cursor on. The whole
    // card is painted relative to this corner.
    ImVec2 p = ImGui::GetCursorScreenPos();
    bool pressed = ImGui::InvisibleButton("##f", ImVec2(cw, 66 * s));
    // A card can be chosen without a press, through ui_item_entered(). The setting is changed
    // before `selected` is computed below, so the card is already drawn as chosen in this frame.
    if (ui_item_entered() || pressed) {
        Settings.filter = i;
        settings_save(Settings);
    }
    bool hot = ui_item_hot();
    bool selected = Settings.filter == i;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 q(p.x + cw, p.y + 66 * s);
    // A copy, because only this fill is translucent; the shared ui_crimson also draws the opaque
    // border.
    ImVec4 crimson_fill = ui_crimson;
    crimson_fill.w = 0.22f;
    dl->AddRectFilled(p, q, col(selected ? crimson_fill : ui_white(hot ? 0.10f : 0.06f)), 8 * s);
    ImVec2 ring(p.x + 20 * s, p.y + 21 * s);
    if (selected) {
        dl->AddRect(p, q, col(ui_crimson), 8 * s, 0, 1.5f * s);
        dl->AddCircle(ring, 7 * s, col(ui_rose), 0, 1.5f * s);
        dl->AddCircleFilled(ring, 4 * s, col(ui_rose));
    } else {
        dl->AddCircle(ring, 7 * s, col(ui_white(0.4f)), 0, 1.5f * s);
    }
    // Draw-list text is given its font and size explicitly, so the font is looked up here instead
    // of being pushed.
    ImFont* name_font = ui_font(body_font, 15 * s);
    dl->AddText(name_font, 15 * s, ImVec2(p.x + 36 * s, p.y + 11 * s), col(ui_cream), tr(card.name_pt, card.name_en));
    ImFont* desc_font = ui_font(body_font, 12 * s);
    // The wrap width leaves 36 units for the indent on the left and 10 as a margin on the right: a
    // card 297 pixels wide at scale 1 wraps at 251.
    dl->AddText(desc_font, 12 * s, ImVec2(p.x + 36 * s, p.y + 33 * s), col(ui_white(0.55f)),
                tr(card.desc_pt, card.desc_en), nullptr, cw - 46 * s);
    ImGui::PopID();
}

void video_page() {
    const float s = ui_scale;
    if (ui_panel_header(tr("Vídeo e som", "Video and sound"))) app_state.panel = PANEL_NONE;
    text_wrapped(11 * s, ui_rose, tr("FILTRO", "FILTER"));
    // Half of the width left after the 10-unit gap that filter_card() puts between two cards: 604
    // pixels at scale 1 give 297 each.
    float cw = (ImGui::GetContentRegionAvail().x - 10 * s) * 0.5f;
    for (int i = 0; i < 4; ++i) filter_card(i, cw);
    if (app_state.screen != SCREEN_GAME)
        text_wrapped(12 * s, ui_white(0.45f),
                     tr("Dica: abra este painel com Esc durante o jogo para ver o filtro na hora.",
                        "Tip: open this panel with Esc while playing to see the filter live."));

    ImGui::Dummy(ImVec2(0, 2 * s));
    text_wrapped(11 * s, ui_rose, tr("IMAGEM", "PICTURE"));
    ui_toggle_row(tr("Proporção da TV (8:7)", "TV aspect ratio (8:7)"),
                  tr("Como no aparelho original. Desligado, os pixels ficam quadrados.",
                     "As on the real console. Off gives square pixels."),
                  &Settings.tv_aspect, "##tv");
    ui_toggle_row(tr("Escala inteira", "Integer scaling"),
                  tr("Todos os pixels do mesmo tamanho, com bordas pretas em volta.",
                     "Every pixel the same size, with black borders."),
                  &Settings.integer_scale, "##int");
    SDL_Window* win = the_window();
    // Desktop full screen includes the SDL_WINDOW_FULLSCREEN bit, so this test covers the mode
    // toggle_fullscreen() sets. The row edits a copy, and a difference afterwards means the user
    // flipped it; Settings.fullscreen is left to toggle_fullscreen().
    bool fs = win && (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN) != 0;
    bool fs_row = fs;
    ui_toggle_row(tr("Tela cheia", "Full screen"),
                  tr("Também com F11, Alt+Enter ou duplo clique na imagem do jogo.",
                     "Also F11, Alt+Enter or double-click the game picture."),
                  &fs_row, "##fs");
    if (fs_row != fs) toggle_fullscreen();  // follows the window's flags; stores and saves

    ImGui::Dummy(ImVec2(0, 2 * s));
    text_wrapped(11 * s, ui_rose, tr("SOM", "SOUND"));
    // Rounds to the nearest percent, because a float product just under a whole number would lose
    // one if it were truncated.
    int v = (int)SDL_lroundf(Settings.volume * 100.0f);
    ui_push_font(body_font, 13 * s);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 60 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4 * s, 3 * s));
    // The empty format hides the number inside the slider; the percentage is printed to its right,
    // in the 60 units kept free above.
    if (ImGui::SliderInt("##vol", &v, 0, 100, "", 0)) {
        Settings.volume = (float)(v / 100.0);
        // The gain is applied at every step of a drag, so the change is heard at once. Without an
        // open stream only the setting changes.
        if (emu_audio_stream) platform_audio_set_gain(emu_audio_stream, Settings.volume);
    }
    // Saves once when the edit ends, not at each step of a drag. It asks about the last item, so
    // it must stay ahead of the percentage text.
    if (ImGui::IsItemDeactivatedAfterEdit()) settings_save(Settings);
    ImGui::PopStyleVar();
    ImGui::SameLine();
    ImGui::Text("%d%%", v);
    ImGui::PopFont();
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] The panel step
//-----------------------------------------------------------------------------

void ui_settings_panel() {
    const float s = ui_scale;
    // OpenPopup is called only on the change from no panel, not on every frame. The name must
    // match the one given to BeginPopupModal.
    if (app_state.panel != PANEL_NONE && last_panel == PANEL_NONE) ImGui::OpenPopup("##panel");
    last_panel = app_state.panel;

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // 660 units wide, or less on a narrow display: at scale 1 a viewport of 600 pixels gives 570.
    const float w = ImMin(660 * s, vp->Size.x - 30 * s);
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(w, 0), ImGuiCond_Always);
    // The height fits the content up to the viewport's height less 20 units; a taller page
    // scrolls.
    ImGui::SetNextWindowSizeConstraints(ImVec2(w, 0), ImVec2(w, vp->Size.y - 20 * s));
    // Asks for a lighter dim over the game, so that the effect of a filter stays visible behind
    // the panel. Both ways out of this function must pop this colour.
    ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ImVec4(0, 0, 0, app_state.screen == SCREEN_GAME ? 0.25f : 0.55f));

    if (!ImGui::BeginPopupModal("##panel", nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        // The popup is not open although a panel is wanted. Forgetting the last panel makes the
        // next call see a fresh change and open it again. EndPopup must not be called on this
        // path.
        if (app_state.panel != PANEL_NONE) last_panel = PANEL_NONE;
        ImGui::PopStyleColor();
        return;
    }
    switch (app_state.panel) {
    case PANEL_NONE:
        // Reached when the panel was closed since the last frame, for example by ui_back().
        // CloseCurrentPopup works only between Begin and End of the popup, which is why closing
        // passes through here.
        rebind_cancel();
        ImGui::CloseCurrentPopup();
        break;
    case PANEL_CONTROLS: controls_page(); break;
    default: video_page(); break;
    }
    int32_t a = -1;
    bool c = false;
    // Dear ImGui does not close a modal on a click outside it, so this does. A pressed widget
    // becomes the active item in the same frame; without AllowWhenBlockedByActiveItem that press
    // would count as outside and close the panel. During a capture such a click leaves the panel
    // open.
    if (ImGui::IsMouseClicked(0, false) &&
        !ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
        !rebind_state(a, c))
        app_state.panel = PANEL_NONE;
    // Runs after the page and the click test, since both can close the panel in this frame. A
    // pending capture ends now, while the popup itself closes on the next call through the
    // PANEL_NONE case.
    if (app_state.panel == PANEL_NONE) rebind_cancel();
    ImGui::EndPopup();
    ImGui::PopStyleColor();
}
