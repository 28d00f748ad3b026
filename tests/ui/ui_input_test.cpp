// The menus driven as a person would, through xdotool on a private X server: keyboard navigation
// on home, Escape, the panel's click-outside rule, rebinding, "Restore defaults", the volume
// slider, the filter cards, the three switches, and the first run with the real file dialog.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "ui_support.h"

namespace {

constexpr int W = 980, H = 800;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool entry_text(const uint8_t* p) { return near_colour(p, cream, 14) || near_colour(p, rose, 14); }
// The panel's own background (against the dimmed backdrop or game).
bool panel_bg(const uint8_t* p) { return p[0] < 24 && p[1] < 24 && p[2] < 28 && p[2] >= p[0]; }
bool panel_open(const Shot& s) { return panel_bg(s.at(165, H / 2)) && panel_bg(s.at(815, H / 2)); }

PixelTest grey_between(int lo, int hi) {
    return [lo, hi](const uint8_t* p) {
        int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
        return mn >= lo && mx <= hi && mx - mn <= 8;
    };
}

// The menu entries of home: rows of cream or rose text under the logo.
std::vector<std::pair<int, int>> home_entries(const Shot& s) {
    return text_rows(s, 300, 680, 30 + 259, H - 60, entry_text, 6);
}

// Home before a game was started: the "Change ROM" link in the footer (the card has none).
bool on_home(const Shot& s) {
    return !find_pixels(s, 0, H - 40, 400, H, is_colour(link_blue, 16)).empty() && home_entries(s).size() == 4u;
}

// The in-game hint: cream text in a pill at the bottom centre.
bool hint_shown(const Shot& s) {
    Box b = find_pixels(s, 200, H - 60, 780, H - 22, is_colour(cream, 16));
    return !b.empty() && std::abs(b.cx() - 490) < 4;
}

bool pause_title_shown(const Shot& s) { return !find_pixels(s, 0, 0, W, H, is_colour(rose, 24)).empty(); }

// The binding fields of one column (white at 0.07, 0.13 when hot, crimson while capturing).
std::vector<std::pair<int, int>> field_rows(const Shot& s, int x) {
    auto field = [](const uint8_t* p) { return grey_between(18, 46)(p) || near_colour(p, crimson, 12); };
    auto rows = column_runs(s, x, 250, H, field, 26);
    std::vector<std::pair<int, int>> fields;
    for (auto r : rows)
        if (r.second - r.first <= 33) fields.push_back(r);
    return fields;
}

std::string config_line(const std::string& text, const std::string& key) { return ini_value(text, key); }

TEST(MenusLive, ArrowsMoveTheFocusAndEnterPressesTheEntry) {
    LiveLauncher l;
    ASSERT_TRUE(l.ok());
    Shot s0 = l.shot_when(on_home);
    auto rows = home_entries(s0);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(find_pixels(s0, 300, rows[0].first, 680, rows[3].second, is_colour(crimson, 12)).empty())
        << "a cross before any navigation";

    l.key("Down");
    Shot s1 = l.fresh_shot();
    // The cross in crimson left of "Controls", whose text turned rose.
    Box cross = find_pixels(s1, 300, rows[1].first - 4, 680, rows[1].second + 4, is_colour(crimson, 12));
    ASSERT_FALSE(cross.empty()) << "no cross on the second entry";
    EXPECT_NEAR(cross.width(), 16, 2);
    EXPECT_NEAR(cross.height(), 16, 2);
    Box text = find_pixels(s1, cross.x1, rows[1].first, 680, rows[1].second, is_colour(rose, 16));
    ASSERT_FALSE(text.empty()) << "the focused entry is not rose";
    EXPECT_NEAR(text.x0 - cross.cx(), 22, 3);  // cross at the entry's left + 8, text at + 30
    EXPECT_FALSE(panel_open(s1));

    l.key("Return");
    Shot s2 = l.fresh_shot();
    EXPECT_TRUE(panel_open(s2)) << "Enter did not open Controls";
    EXPECT_FALSE(hint_shown(s2)) << "Enter started the game instead";
    l.key("Escape");
    Shot s3 = l.fresh_shot();
    EXPECT_FALSE(panel_open(s3)) << "Escape did not close the panel";
}

TEST(MenusLive, QuitEntryEndsTheLauncher) {
    LiveLauncher l;
    ASSERT_TRUE(l.ok());
    ASSERT_TRUE(on_home(l.shot_when(on_home)));
    for (int i = 0; i < 3; ++i) l.key("Down");  // Play, Controls, Video and sound, Quit
    l.key("Return");
    EXPECT_EQ(l.wait_exit(10000), 0);
    // Settings are written at the end.
    EXPECT_NE(ini_value(l.config(), "volume"), "");
}

TEST(MenusLive, ChangeRomLinkLeadsToTheFirstRunCard) {
    LiveLauncher l;
    ASSERT_TRUE(l.ok());
    Shot home = l.shot_when(on_home);
    Box link = find_pixels(home, 0, H - 40, 400, H, is_colour(link_blue, 16));
    ASSERT_FALSE(link.empty());
    l.click((int)link.cx(), (int)link.cy());
    // The card: its crimson "Choose file…" button in the drop zone, no link any more.
    Shot card = l.fresh_shot();
    EXPECT_FALSE(find_pixels(card, 238, 300, 742, H, is_colour(crimson, 10)).empty()) << "no first-run card";
    EXPECT_TRUE(find_pixels(card, 0, H - 40, 400, H, is_colour(link_blue, 16)).empty());
}

TEST(MenusLive, ANarrowWindowGivesAPanelThirtyNarrower) {
    LiveLauncher l("3:video");
    ASSERT_TRUE(l.ok());
    l.xdotool("windowsize %w 680 800");
    Shot s = l.shot_when([](const Shot& shot) { return shot.width == 680; });
    ASSERT_EQ(s.width, 680);
    // 650 wide, centred: from 15 to 665; "Done" ends at the content's right edge (665 - 28).
    EXPECT_TRUE(panel_bg(s.at(18, s.height / 2)));
    EXPECT_TRUE(panel_bg(s.at(662, s.height / 2)));
    EXPECT_FALSE(panel_bg(s.at(8, s.height / 2)));
    Box done = find_pixels(s, 400, 0, 680, 300, is_colour(crimson, 10));
    ASSERT_FALSE(done.empty());
    EXPECT_NEAR(done.x1, 637, 2);
}

class EnterKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(EnterKeys, WithTheCursorHiddenEnterStartsTheGameAndEscapePauses) {
    LiveLauncher l;
    ASSERT_TRUE(l.ok());
    Shot home = l.shot_when(on_home);
    ASSERT_EQ(home_entries(home).size(), 4u);
    l.key(GetParam());
    Shot game = l.fresh_shot();
    EXPECT_TRUE(hint_shown(game)) << "the game did not start";
    l.key("Escape");
    Shot paused = l.fresh_shot();
    EXPECT_TRUE(pause_title_shown(paused)) << "Escape did not pause";
    EXPECT_FALSE(hint_shown(paused)) << "the hint shows while paused";
    l.key("Escape");
    Shot resumed = l.fresh_shot();
    EXPECT_FALSE(pause_title_shown(resumed)) << "Escape did not resume";
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterKeys, ::testing::Values("Return", "KP_Enter"));

// Presses whose release follows at once, as a quick tap or click sends them: each lands whole in
// one frame of the menus, and each still counts.
TEST(MenusLive, QuickTapsAndClicksCountOnce) {
    LiveLauncher l;
    ASSERT_TRUE(l.ok());
    auto rows = home_entries(l.shot_when(on_home));
    ASSERT_EQ(rows.size(), 4u);
    auto tap = [&](const char* keysym) {
        l.xdotool(std::string("key --delay 0 ") + keysym);
        sleep_ms(150);
    };
    l.move(W / 2, (rows[1].first + rows[1].second) / 2);
    l.xdotool("click 1");
    EXPECT_TRUE(panel_open(l.shot_when(panel_open, 5000))) << "the click on Controls was lost";
    tap("Escape");
    ASSERT_FALSE(panel_open(l.fresh_shot()));
    tap("Return");
    EXPECT_TRUE(hint_shown(l.shot_when(hint_shown, 5000))) << "the tap of Enter did not play";
    tap("Escape");
    ASSERT_TRUE(pause_title_shown(l.fresh_shot()));
    // Continue, Controls, Video and sound, Full screen, Reset, Main menu.
    for (int i = 0; i < 5; ++i) tap("Down");
    tap("Return");
    // Home once a game was started: Continue, Reset, Controls, Video and sound, Quit.
    auto started_home = [](const Shot& s) { return home_entries(s).size() == 5u; };
    EXPECT_TRUE(started_home(l.shot_when(started_home, 5000))) << "a tap on the pause menu was lost";
}

// Debian's Nestopia playing the stand-in game, whose Start box (the fourth under the picture)
// turns green while the game sees Start held: the Enter that chooses "Play" or "Continue", still
// held when the game shows, is no Start press in it; pressed again, it is.
bool start_box(const Shot& s, bool green) {
    const uint8_t* p = game_pixel(s, 112, 176);
    if (green) return p[1] > 150 && p[1] > p[0] + 60 && p[1] > p[2] + 60;
    return p[1] > 90 && std::abs(p[0] - p[1]) < 24 && std::abs(p[2] - p[1]) < 24;  // grey
}

TEST(MenusLive, WithNestopiaTheEnterThatPlaysOrContinuesIsNoStartInTheGame) {
    if (!file_exists(VIGIL_DEBIAN_NESTOPIA)) GTEST_SKIP() << "Debian's Nestopia core is not installed";
    LiveLauncher l("", {}, {}, true, "1280x1024x24", 0, "", VIGIL_NESTOPIA_LAUNCHER);
    ASSERT_TRUE(l.ok());
    ASSERT_TRUE(on_home(l.shot_when(on_home)));
    auto shown = [](const Shot& s) { return start_box(s, false) || start_box(s, true); };
    for (const char* entry : {"Play", "Continue"}) {
        SCOPED_TRACE(entry);
        if (std::string(entry) == "Continue") {
            l.key("Escape");
            ASSERT_TRUE(pause_title_shown(l.fresh_shot()));
            l.key("Down");  // shows the focus, then back up to Continue
            l.key("Up");
        }
        l.xdotool("keydown Return");
        Shot game = l.shot_when(shown);
        ASSERT_TRUE(shown(game)) << "the game did not show";
        EXPECT_FALSE(start_box(game, true)) << "the game saw Start held";
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(start_box(l.next_shot(), true)) << "the game saw Start held";
        l.xdotool("keyup Return");
        sleep_ms(150);
        l.xdotool("keydown Return");
        EXPECT_TRUE(start_box(l.shot_when([](const Shot& s) { return start_box(s, true); }, 5000), true))
            << "Enter pressed again is no Start";
        l.xdotool("keyup Return");
        EXPECT_TRUE(start_box(l.shot_when([](const Shot& s) { return start_box(s, false); }, 5000), false));
    }
}

TEST(MenusLive, RebindByClickAndKeyThenRestoreDefaultsAndClickOutside) {
    LiveLauncher l("3:controls");
    ASSERT_TRUE(l.ok());
    Shot s0 = l.shot_when(panel_open);
    ASSERT_TRUE(panel_open(s0));
    auto keys = field_rows(s0, 400);
    ASSERT_EQ(keys.size(), 8u);
    const int a_row = (keys[5].first + keys[5].second) / 2;  // the "A" action

    l.click(400, a_row);
    Shot capturing = l.fresh_shot();
    EXPECT_TRUE(near_colour(capturing.at(400, a_row), crimson, 12)) << "the field shows no capture";
    // The status line turns rose while waiting for a key.
    EXPECT_FALSE(find_pixels(capturing, 188, keys[7].second + 2, 600, H, is_colour(rose, 20)).empty());

    // A click outside the panel does not close it during a capture.
    l.click(60, H / 2);
    Shot still = l.fresh_shot();
    EXPECT_TRUE(panel_open(still));
    EXPECT_TRUE(near_colour(still.at(400, a_row), crimson, 12));

    // "Restore defaults" during the capture restores the defaults and leaves the capture waiting.
    Box restore_now = find_pixels(still, 600, keys[7].second + 4, 792, H, grey_between(28, 52));
    ASSERT_FALSE(restore_now.empty()) << "no Restore defaults button";
    l.click((int)restore_now.cx(), (int)restore_now.cy());
    Shot after_restore = l.fresh_shot();
    EXPECT_TRUE(panel_open(after_restore));
    EXPECT_TRUE(near_colour(after_restore.at(400, a_row), crimson, 12)) << "Restore defaults ended the capture";

    // Z is B's key: A takes Z, B takes A's old X.
    l.key("z");
    EXPECT_TRUE(wait_until([&] { return config_line(l.config(), "key.a") == "29"; }, 5000)) << l.config();
    EXPECT_EQ(config_line(l.config(), "key.b"), "27");
    Shot bound = l.fresh_shot();
    EXPECT_FALSE(near_colour(bound.at(400, a_row), crimson, 12)) << "the capture did not end";

    // "Restore defaults": the translucent button at the right, under the table.
    Box restore = find_pixels(bound, 600, keys[7].second + 4, 792, H, grey_between(28, 52));
    ASSERT_FALSE(restore.empty()) << "no Restore defaults button";
    l.click((int)restore.cx(), (int)restore.cy());
    EXPECT_TRUE(wait_until([&] { return l.config().find("key.") == std::string::npos; }, 5000)) << l.config();

    // Without a capture, a click outside closes the panel.
    l.click(60, H / 2);
    Shot closed = l.fresh_shot();
    EXPECT_FALSE(panel_open(closed));
}

TEST(MenusLive, DirectionControllerFieldsCannotBeClickedAndDoneCancelsTheCapture) {
    LiveLauncher l("3:controls");
    ASSERT_TRUE(l.ok());
    Shot s0 = l.shot_when(panel_open);
    auto pads = field_rows(s0, 789);
    ASSERT_EQ(pads.size(), 8u);
    const int up_row = (pads[0].first + pads[0].second) / 2;
    // "D-pad / stick" starts no capture: the status line stays white.
    l.click(700, up_row);
    Shot s1 = l.fresh_shot();
    EXPECT_FALSE(near_colour(s1.at(700, up_row), crimson, 12));
    EXPECT_TRUE(find_pixels(s1, 188, pads[7].second + 2, 600, H, is_colour(rose, 20)).empty());

    // A capture on B's controller field, then "Done": the panel closes and the capture ends.
    const int b_row = (pads[4].first + pads[4].second) / 2;
    l.click(700, b_row);
    Shot s2 = l.fresh_shot();
    EXPECT_TRUE(near_colour(s2.at(700, b_row), crimson, 12)) << "no capture on B's controller field";
    Box done = find_pixels(s2, 600, 0, W, pads[0].first, is_colour(crimson, 10));
    ASSERT_FALSE(done.empty());
    l.click((int)done.cx(), (int)done.cy());
    Shot s3 = l.fresh_shot();
    EXPECT_FALSE(panel_open(s3));
    // A key now binds nothing.
    l.key("q");
    l.settle();
    EXPECT_EQ(l.config().find("key."), std::string::npos) << l.config();
}

TEST(MenusLive, EscapeEndsTheCaptureFirstThenThePanel) {
    LiveLauncher l("3:controls");
    ASSERT_TRUE(l.ok());
    Shot s0 = l.shot_when(panel_open);
    auto keys = field_rows(s0, 400);
    ASSERT_EQ(keys.size(), 8u);
    const int row = (keys[6].first + keys[6].second) / 2;
    l.click(400, row);
    ASSERT_TRUE(near_colour(l.fresh_shot().at(400, row), crimson, 12));
    l.key("Escape");
    Shot s1 = l.fresh_shot();
    EXPECT_TRUE(panel_open(s1)) << "the first Escape closed the panel";
    EXPECT_FALSE(near_colour(s1.at(400, row), crimson, 12)) << "the capture goes on";
    l.key("Escape");
    EXPECT_FALSE(panel_open(l.fresh_shot())) << "the second Escape did not close the panel";
    EXPECT_EQ(l.config().find("key.select"), std::string::npos);
}

TEST(MenusLive, ResetPopupFocusesCancelAndConfirmingReturnsToTheGame) {
    LiveLauncher l("3:play;40:pause");
    ASSERT_TRUE(l.ok());
    Shot paused = l.shot_when(pause_title_shown);
    ASSERT_TRUE(pause_title_shown(paused));
    // Continue, Controls, Video and sound, Full screen, Reset: four steps down.
    for (int i = 0; i < 4; ++i) l.key("Down");
    l.key("Return");
    // The popup's confirm button: crimson, with the translucent Cancel at the content's left (298).
    auto popup_buttons = [](const Shot& s) {
        Box b = find_pixels(s, 380, 300, 710, 500, is_colour(crimson, 10));
        if (b.empty() || !grey_between(38, 60)(s.at(303, (int)b.cy()))) return Box();
        return b;
    };
    Shot popup = l.shot_when([&](const Shot& s) { return !popup_buttons(s).empty(); });
    Box reset = popup_buttons(popup);
    ASSERT_FALSE(reset.empty()) << "no reset popup";
    // Enter acts on Cancel, which holds the focus: the popup closes, the game stays paused.
    l.key("Return");
    Shot cancelled = l.fresh_shot();
    EXPECT_TRUE(popup_buttons(cancelled).empty()) << "the popup is still open";
    EXPECT_TRUE(pause_title_shown(cancelled));

    // Open it again by mouse and confirm: straight back to the running game.
    l.key("Return");  // the focus is still on the pause menu's Reset entry
    Shot again = l.shot_when([&](const Shot& s) { return !popup_buttons(s).empty(); });
    reset = popup_buttons(again);
    ASSERT_FALSE(reset.empty());
    l.click((int)reset.cx(), (int)reset.cy());
    Shot running = l.fresh_shot();
    EXPECT_FALSE(pause_title_shown(running)) << "still paused";
    EXPECT_TRUE(popup_buttons(running).empty());
}

long long mtime(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec : 0;
}

TEST(MenusLive, VolumeSliderWritesTheSettingsOnceOnRelease) {
    LiveLauncher l("3:video");
    ASSERT_TRUE(l.ok());
    const std::string ini = l.home.pref() + "config.ini";
    Shot s0 = l.shot_when(panel_open);
    ASSERT_TRUE(panel_open(s0));
    // The grab (rose) at 80 % of the slider's track.
    Box grab = find_pixels(s0, 188, H / 2, 792, H, is_colour(rose, 10));
    ASSERT_FALSE(grab.empty()) << "no slider grab";
    const long long before = mtime(ini);

    l.move((int)grab.cx(), (int)grab.cy());
    l.mouse_down();
    for (int dx = 40; dx <= 200; dx += 40) {
        sleep_ms(60);
        l.move((int)grab.cx() - dx, (int)grab.cy());
        // Under Xvfb, SDL 2's global pointer state (which Dear ImGui 1.86's back end reads) is
        // refreshed on button events only: a middle click makes the drag's position seen.
        l.xdotool("click 2");
    }
    Shot dragging = l.fresh_shot();
    auto active_grab = [](const uint8_t* p) { return near_colour(p, rose, 10) || near_colour(p, {255, 153, 153}, 10); };
    Box moved = find_pixels(dragging, 188, H / 2, 792, H, active_grab);
    ASSERT_FALSE(moved.empty()) << "no grab while dragging";
    EXPECT_LT(moved.cx(), grab.cx() - 150) << "the grab did not follow";
    EXPECT_EQ(mtime(ini), before) << "config.ini written while dragging";
    l.mouse_up();
    EXPECT_TRUE(wait_until([&] { return mtime(ini) != before; }, 5000)) << "not written on release";
    const std::string volume = config_line(l.config(), "volume");
    EXPECT_LT(std::atof(volume.c_str()), 0.6) << volume;
    EXPECT_EQ(volume.size(), 5u) << "volume as %.3f";
    const long long written = mtime(ini);
    l.settle();
    l.settle();
    EXPECT_EQ(mtime(ini), written) << "written again after the release";
}

// The game picture left of the panel (the panel spans 160 to 820).
long picture_difference(const Shot& a, const Shot& b) {
    long d = 0;
    for (int y = 100; y < H - 100; y += 3)
        for (int x = 40; x < 150; x += 3)
            for (int c = 0; c < 3; ++c) d += std::abs(a.at(x, y)[c] - b.at(x, y)[c]);
    return d;
}

TEST(MenusLive, FilterCardsChangeTheGamePicture) {
    LiveLauncher l("3:play;40:pause;41:video");
    ASSERT_TRUE(l.ok());
    Shot s0 = l.shot_when(panel_open);
    ASSERT_TRUE(panel_open(s0));
    // The selected card (Sharp) has the crimson outline; CRT is the card diagonally across.
    Box sharp = find_pixels(s0, 160, 0, 490, H, is_colour(crimson, 14));
    ASSERT_FALSE(sharp.empty());
    const int cw = sharp.width();
    l.click(sharp.x1 + 10 + cw / 2, sharp.y1 + 10 + 33);
    EXPECT_TRUE(wait_until([&] { return config_line(l.config(), "filter") == "3"; }, 5000)) << l.config();
    Shot s1 = l.fresh_shot();
    EXPECT_GT(picture_difference(s0, s1), 2000) << "the picture did not change mode";
    Box crt = find_pixels(s1, 490, sharp.y1, 820, H, is_colour(crimson, 14));
    EXPECT_FALSE(crt.empty()) << "CRT card not selected";
    EXPECT_NEAR(crt.x0, sharp.x1 + 10, 2);
}

TEST(MenusLive, SwitchesActOnThePictureAndTheWindow) {
    LiveLauncher l("3:play;40:pause;41:video");
    ASSERT_TRUE(l.ok());
    Shot s0 = l.shot_when(panel_open);
    auto on = column_runs(s0, 760, 250, H, is_colour(crimson, 12), 10);
    auto knobs = column_runs(s0, 760, 250, H, is_colour(white, 6), 6);
    ASSERT_EQ(on.size(), 1u);
    ASSERT_EQ(knobs.size(), 2u);
    // With the TV aspect on, the picture fills the window's width; with square pixels it leaves
    // black borders left and right (914 of 980 px).
    EXPECT_GT(s0.at(15, H / 2)[0] + s0.at(15, H / 2)[1] + s0.at(15, H / 2)[2], 0);

    l.click(772, (on[0].first + on[0].second) / 2);
    EXPECT_TRUE(wait_until([&] { return config_line(l.config(), "tv_aspect") == "0"; }, 5000));
    Shot s1 = l.fresh_shot();
    const uint8_t* edge = s1.at(15, H / 2);
    EXPECT_EQ(edge[0] + edge[1] + edge[2], 0) << "square pixels leave a black border";
    EXPECT_EQ(column_runs(s1, 760, 250, H, is_colour(crimson, 12), 10).size(), 0u);

    l.click(772, (knobs[0].first + knobs[0].second) / 2);
    EXPECT_TRUE(wait_until([&] { return config_line(l.config(), "integer_scale") == "1"; }, 5000));

    l.click(772, (knobs[1].first + knobs[1].second) / 2);
    EXPECT_TRUE(wait_until([&] { return config_line(l.config(), "fullscreen") == "1"; }, 5000));
    Shot full = l.shot_when([](const Shot& s) { return s.width == 1280; });
    EXPECT_EQ(full.width, 1280);
    EXPECT_EQ(full.height, 1024);
}

// In single quotes for sh.
std::string sh_quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A program under zenity's name, first on the launcher's PATH, that writes down the arguments the
// launcher gave (a line each) and runs the real zenity with them and `file` preselected: one
// Return then takes the file, and nothing is typed into the dialog.
struct PreselectingZenity {
    explicit PreselectingZenity(const std::string& file) {
        const std::string zenity = on_path("zenity");
        if (zenity.empty()) return;
        const std::string part = sh_quoted(args_file + ".part");  // moved into place whole
        spit(bin.path + "zenity",
             "#!/bin/sh\n"
             "printf '%s\\n' \"$@\" > " + part + " && mv " + part + " " + sh_quoted(args_file) + "\n"
             // GTK's settings in memory: without a session bus, dconf retries its writes.
             "GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 exec " + sh_quoted(zenity) + " \"$@\" " +
                 sh_quoted("--filename=" + file) + "\n");
        chmod((bin.path + "zenity").c_str(), 0755);
        const char* path = getenv("PATH");
        path_env = bin.path + ":" + (path ? path : "");
    }
    bool ok() const { return !path_env.empty(); }
    std::vector<std::string> args() const {
        const std::vector<uint8_t> text = slurp(args_file);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') {
                lines.emplace_back(text.begin() + start, text.begin() + i);
                start = i + 1;
            }
        return lines;
    }
    TempDir bin;
    const std::string args_file = bin.path + "args";
    std::string path_env;  // PATH for the launcher
};

// Presses "Choose file…" and answers the dialog with the file `zenity` preselects.
void choose_file(LiveLauncher& l, const PreselectingZenity& zenity) {
    auto button_in = [](const Shot& s) { return find_pixels(s, 238, 300, 742, H, is_colour(crimson, 10)); };
    Shot card = l.shot_when([&](const Shot& s) { return !button_in(s).empty(); });
    Box button = button_in(card);
    ASSERT_FALSE(button.empty()) << "no Choose file button";
    l.click((int)button.cx(), (int)button.cy());
    ASSERT_TRUE(answer_dialog(l.display, "zenity", "Return")) << "no file dialog answered";
    // The two filters, and no starting location: the dialog opens where zenity chooses.
    const std::vector<std::string> launcher_args = {"--file-selection", "--file-filter=ROM (.nes, .zip) | *.nes *.zip",
                                                    "--file-filter=* | *"};
    EXPECT_EQ(zenity.args(), launcher_args);
}

TEST(MenusLive, FirstRunThroughTheFileDialog) {
    const PreselectingZenity zenity(standin_base_rom());
    if (!zenity.ok()) GTEST_SKIP() << "zenity is not installed; the dialog cannot be shown here";
    LiveLauncher l("", {}, {{"PATH", zenity.path_env}}, false);
    ASSERT_TRUE(l.ok());
    choose_file(l, zenity);
    // "ROM verified!" in green, then home after about 0.9 s: timed by when the launcher wrote
    // the two shots, not by when this test got to read them.
    double green_at = 0, home_at = 0;
    bool green = false, home = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end && !home) {
        Shot s = l.next_shot();
        if (!s.ok()) break;
        if (!green && !find_pixels(s, 238, 300, 742, H, is_colour(verified_green, 20)).empty()) {
            green = true;
            green_at = l.last_shot_time();
        }
        if (on_home(s)) {
            home = true;
            home_at = l.last_shot_time();
        }
    }
    ASSERT_TRUE(green) << "no ROM verified";
    ASSERT_TRUE(home) << "home did not follow";
    ASSERT_GT(green_at, 0);
    const double waited = home_at - green_at;
    EXPECT_GT(waited, 0.4);
    EXPECT_LT(waited, 2.5);
    EXPECT_TRUE(file_exists(l.home.pref() + "The Vigil of Embers.nes"));
}

TEST(MenusLive, AWrongFileShowsItsMessageInRose) {
    TempDir dir;
    const std::string wrong = dir.path + "wrong.nes";
    spit(wrong, std::string(1000, 'x'));
    const PreselectingZenity zenity(wrong);
    if (!zenity.ok()) GTEST_SKIP() << "zenity is not installed; the dialog cannot be shown here";
    LiveLauncher l("", {}, {{"PATH", zenity.path_env}}, false);
    ASSERT_TRUE(l.ok());
    choose_file(l, zenity);
    bool error = false;
    for (int i = 0; i < 30 && !error; ++i) {
        Shot s = l.fresh_shot();
        if (!s.ok()) break;
        error = !find_pixels(s, 238, 600, 742, H, is_colour(rose, 20)).empty();
    }
    EXPECT_TRUE(error) << "no error text";
    EXPECT_FALSE(file_exists(l.home.pref() + "The Vigil of Embers.nes"));
}

// Quitting while the file dialog is open ends the dialog too: none is left on screen with its
// answer going nowhere. The dialog here is a stand-in under zenity's name that only waits.
TEST(MenusLive, QuittingEndsTheOpenFileDialog) {
    TempDir bin;
    const std::string pid_file = write_waiting_program(bin.path, "zenity", 120);
    const char* path = getenv("PATH");
    LiveLauncher l("", {}, {{"PATH", bin.path + ":" + (path ? path : "")}}, false);
    ASSERT_TRUE(l.ok());
    auto button_in = [](const Shot& s) { return find_pixels(s, 238, 300, 742, H, is_colour(crimson, 10)); };
    Box button = button_in(l.shot_when([&](const Shot& s) { return !button_in(s).empty(); }));
    ASSERT_FALSE(button.empty()) << "no Choose file button";
    l.click((int)button.cx(), (int)button.cy());
    ASSERT_TRUE(wait_until([&] { return file_exists(pid_file); }, 15000)) << "no dialog started";
    const pid_t dialog = pid_t(read_pid(pid_file));
    ASSERT_GT(dialog, 0);
    EXPECT_EQ(kill(dialog, 0), 0);
    EXPECT_EQ(l.stop(), 0);
    EXPECT_NE(kill(dialog, 0), 0) << "the dialog outlived the launcher";
    if (kill(dialog, 0) == 0) kill(dialog, SIGKILL);
}

TEST(MenusLive, CopyPutsTheBaseGamesNameOnTheClipboard) {
    LiveLauncher l("", {}, {}, false);
    ASSERT_TRUE(l.ok());
    // "Copy" is the translucent button in the ROM box, its left edge 70 left of the box content's
    // right edge (742 - 14 - 70 = 658); its label starts 12 further right.
    auto copy_in = [](const Shot& s) { return column_runs(s, 662, 380, 560, grey_between(38, 58), 18); };
    Shot card = l.shot_when([&](const Shot& s) { return copy_in(s).size() == 1u; });
    auto copy = copy_in(card);
    ASSERT_EQ(copy.size(), 1u) << "no Copy button";
    l.click(664, (copy[0].first + copy[0].second) / 2);
    l.settle();
    const std::string text = run_on_display(l.display.name, VIGIL_CLIPBOARD_PROBE);
    EXPECT_EQ(text, "Morrowgate III - Vorlath's Bane (USA)");
}

}  // namespace
