// The menu screens of the built launcher, by test script and screenshot, in Portuguese and in
// English: the first-run card, home before and after a game was started, pause, both panel pages,
// the reset and error popups. Each check reads pixels where the layout rules put something.
// The window is 980 x 800 at scale 1 on the test display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ui_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int W = 980, H = 800;

struct Lang {
    const char* name;
    const char* locale;
    bool pt;
};
const Lang langs[] = {{"pt", "pt_BR.UTF-8", true}, {"en", "en_US.UTF-8", false}};

class Screens : public ::testing::TestWithParam<Lang> {
protected:
    // Each case draws on an X server of its own, with the pointer parked in a corner away from
    // the window, so that no widget is hovered whatever other cases do with their pointers.
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "no X server";
        run_on_display(display.name, "xdotool mousemove 0 0");
    }
    // The launcher's test-mode environment in the case's language.
    LauncherRun prepare(const std::string& script, const std::vector<std::string>& args = {}) {
        LauncherRun r = home.run(script, args);
        r.env["DISPLAY"] = display.name;
        r.env["LANG"] = GetParam().locale;
        r.env["LC_ALL"] = GetParam().locale;
        r.unset.push_back("LANGUAGE");
        return r;
    }
    // Runs the launcher to the end of `script` (with the game installed unless told otherwise).
    void run(const std::string& script, const std::vector<std::string>& args = {}, bool installed = true) {
        if (installed) home.install();
        ASSERT_EQ(launcher_run(prepare(script, args), 90000), 0);
    }
    Shot shot(const std::string& name) {
        Shot s = load_shot(home.shots() + "/" + name + ".bmp");
        EXPECT_TRUE(s.ok()) << "no screenshot " << name;
        EXPECT_EQ(s.width, W);
        EXPECT_EQ(s.height, H);
        return s;
    }
    bool pt() const { return GetParam().pt; }
    VirtualDisplay display;
    LauncherHome home;
};

// Greys of a given strength over a dark ground: white at alpha a over nearly black.
PixelTest grey_between(int lo, int hi) {
    return [lo, hi](const uint8_t* p) {
        int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
        return mn >= lo && mx <= hi && mx - mn <= 8;
    };
}

// A reddish pixel of any strength over a dark ground (anti-aliased rose or crimson text).
bool reddish(const uint8_t* p) { return p[0] > 60 && p[0] > p[1] * 3 / 2 && p[0] > p[2] * 7 / 5; }

// The dashed outline of the drop zone: its top (from the left edge's dashes) and its height.
struct Zone {
    int top = -1, bottom = -1;
};
Zone drop_zone(const Shot& s, int x) {
    Zone z;
    auto runs = column_runs(s, x, 0, H, grey_between(45, 110), 2);
    // A dash every 11 px along the left edge: keep the longest chain of evenly spaced runs.
    size_t best_start = 0, best_len = 0;
    for (size_t i = 0; i < runs.size();) {
        size_t j = i + 1;
        while (j < runs.size() && std::abs((runs[j].first - runs[j - 1].first) - 11) <= 1) ++j;
        if (j - i > best_len) best_start = i, best_len = j - i;
        i = j;
    }
    if (best_len >= 5) {
        z.top = runs[best_start].first;
        z.bottom = runs[best_start + best_len - 1].second;
    }
    return z;
}

TEST_P(Screens, FirstRunCard) {
    run("20:shot=card;21:quit", {}, false);
    Shot s = shot("card");
    if (!s.ok()) return;
    // Card 560 wide, centred: content from 210 + 28 to 770 - 28; the drop zone spans it.
    const int left = 238, right = 742;
    Zone z = drop_zone(s, left);
    ASSERT_GT(z.top, 0) << "no dashed drop zone at x = 238";
    EXPECT_NEAR(z.bottom - z.top, 118, 3);
    EXPECT_FALSE(drop_zone(s, right).top < 0) << "no dashes at the zone's right edge";
    EXPECT_NEAR(drop_zone(s, right).top, z.top, 2);

    // "Choose file…": the primary (crimson) button, centred in the zone, 58 below its top.
    Box button = find_pixels(s, left, z.top, right, z.top + 118, is_colour(crimson, 10));
    ASSERT_FALSE(button.empty()) << "no crimson dialog button";
    EXPECT_NEAR(button.cx(), 490, 1.5);
    EXPECT_NEAR(button.y0, z.top + 58, 2);
    // The drop prompt in cream, centred, its line 24 below the zone's top; no green yet.
    Box prompt = find_pixels(s, left, z.top + 20, right, z.top + 45, is_colour(cream, 20));
    ASSERT_FALSE(prompt.empty()) << "no drop prompt";
    EXPECT_NEAR(prompt.cx(), 490, 3);
    EXPECT_TRUE(find_pixels(s, 0, 0, W, H, is_colour(verified_green, 20)).empty());

    // The ROM box: the label in rose at its content's left (238 + 14), above the zone.
    // The ROM box (white at 0.06 on the card) spans the card's content width above the zone.
    auto box_rows = column_runs(s, left + 4, 0, z.top, grey_between(18, 32), 40);
    ASSERT_FALSE(box_rows.empty()) << "no ROM box";
    const auto rom = box_rows.back();
    EXPECT_TRUE(grey_between(18, 32)(s.at(right - 4, (rom.first + rom.second) / 2)));
    EXPECT_FALSE(grey_between(18, 32)(s.at(left - 4, (rom.first + rom.second) / 2)));
    Box label = find_pixels(s, left, rom.first, right, rom.second, reddish);
    ASSERT_FALSE(label.empty()) << "no rose ROM label";
    EXPECT_FALSE(find_pixels(s, left, label.y0, right, label.y1, is_colour(rose, 20)).empty());
    EXPECT_NEAR(label.x0, 252, 2);
    // "Copy": the translucent button whose left edge is 70 left of the box content's right edge.
    Box copy = find_pixels(s, 600, label.y1, right, z.top, grey_between(38, 58));
    ASSERT_FALSE(copy.empty()) << "no Copy button";
    EXPECT_NEAR(copy.x0, 728 - 70, 2);
    // The label's width tells the language: "ROM NECESSÁRIA" is wider than "REQUIRED ROM".
    if (pt()) {
        EXPECT_GT(label.width(), 80);
    } else {
        EXPECT_LT(label.width(), 80);
    }
    // Nothing in rose under the note: no error.
    EXPECT_TRUE(find_pixels(s, left, z.bottom + 12, right, H, is_colour(rose, 20)).empty());
}

TEST_P(Screens, FirstRunCardShowsAnErrorForAWrongFile) {
    const std::string wrong = home.dir.path + "wrong.nes";
    spit(wrong, std::string(393216, 'x'));
    run("20:shot=card;21:quit", {wrong}, false);
    Shot s = shot("card");
    if (!s.ok()) return;
    Zone z = drop_zone(s, 238);
    ASSERT_GT(z.top, 0);
    // The error text in rose under the accepted-files note, at the card's content left.
    Box error = find_pixels(s, 238, z.bottom + 12, 742, H, is_colour(rose, 20));
    ASSERT_FALSE(error.empty()) << "no error text";
    EXPECT_NEAR(error.x0, 238, 2);
    EXPECT_TRUE(find_pixels(s, 238, z.top, 742, z.bottom, is_colour(verified_green, 20)).empty());
}

TEST_P(Screens, FirstRunCardFlashesVerifiedInGreen) {
    // The first frame: the flash is on (the ROM was installed at start-up) whatever the clock says.
    run("0:shot=flash;1:quit", {standin_base_rom()}, false);
    Shot s = shot("flash");
    if (!s.ok()) return;
    Zone z = drop_zone(s, 238);
    ASSERT_GT(z.top, 0);
    Box green = find_pixels(s, 238, z.top, 742, z.bottom, is_colour(verified_green, 20));
    ASSERT_FALSE(green.empty()) << "no green \"ROM verified!\"";
    EXPECT_NEAR(green.cx(), 490, 3);
    EXPECT_NEAR(green.y0, z.top + 24 + 3, 4);  // line top 24 below the zone; glyphs start a little lower
    EXPECT_TRUE(find_pixels(s, 238, z.bottom + 12, 742, H, is_colour(rose, 20)).empty()) << "error shown";
}

// The cream text rows of the menu entries below the logo (the footer excluded).
std::vector<std::pair<int, int>> entry_rows(const Shot& s, int from_y) {
    return text_rows(s, 300, 680, from_y, H - 60, is_colour(cream, 14), 6);
}

TEST_P(Screens, HomeBeforeAndAfterAGameWasStarted) {
    run("20:shot=home;21:play;60:home;80:shot=started;81:quit");
    Shot before = shot("home"), after = shot("started");
    if (!before.ok() || !after.ok()) return;
    // Logo: 470 wide at most, 600:330, its top at the centring y; the entries follow.
    const int logo_bottom = 30 + 259;
    auto rows_before = entry_rows(before, logo_bottom), rows_after = entry_rows(after, logo_bottom);
    EXPECT_EQ(rows_before.size(), 4u) << "Play, Controls, Video and sound, Quit";
    EXPECT_EQ(rows_after.size(), 5u) << "Continue, Reset, Controls, Video and sound, Quit";
    for (auto r : rows_before) {
        Box b = find_pixels(before, 0, r.first, W, r.second, is_colour(cream, 14));
        EXPECT_NEAR(b.cx(), 490, 3) << "entry at y " << r.first << " not centred";
    }
    // "Continuar"/"Continue" is wider than "Jogar"/"Play".
    if (!rows_before.empty() && !rows_after.empty()) {
        Box play = find_pixels(before, 0, rows_before[0].first, W, rows_before[0].second, is_colour(cream, 14));
        Box cont = find_pixels(after, 0, rows_after[0].first, W, rows_after[0].second, is_colour(cream, 14));
        EXPECT_GT(cont.width(), play.width() + 40);
    }
    // Footer: "✓ ROM verified" in white at 0.5 from x = 24, its line at H - 34.
    Box left = find_pixels(before, 0, H - 40, 300, H, grey_between(90, 140));
    ASSERT_FALSE(left.empty()) << "no footer text";
    EXPECT_NEAR(left.x0, 24, 2);
    EXPECT_NEAR(left.y0, H - 34 + 2, 3);
    // "Change ROM" in link blue 14 further right; gone once a game was started.
    Box link = find_pixels(before, 0, H - 40, 400, H, is_colour(link_blue, 16));
    ASSERT_FALSE(link.empty()) << "no link";
    EXPECT_GE(link.x0, left.x1 + 12);
    EXPECT_TRUE(find_pixels(after, 0, H - 40, W, H, is_colour(link_blue, 16)).empty());
    // Footer right: white at 0.4, ending 24 from the right edge.
    Box right = find_pixels(before, W / 2, H - 40, W, H, grey_between(70, 120));
    ASSERT_FALSE(right.empty());
    EXPECT_NEAR(right.x1, W - 24, 2);
}

TEST_P(Screens, PauseVeilTitleAndEntries) {
    run("0:play;60:shot=game;61:pause;100:shot=pause;101:quit");
    Shot game = shot("game"), pause = shot("pause");
    if (!game.ok() || !pause.ok()) return;
    // The veil (black at 0.82) over the frozen game picture, away from any text.
    for (auto pt : {std::pair<int, int>{40, 120}, {940, 700}, {60, 650}}) {
        const uint8_t* g = game.at(pt.first, pt.second);
        if (g[0] + g[1] + g[2] < 60) continue;  // too dark to measure
        EXPECT_NEAR(brightness_ratio(pause.at(pt.first, pt.second), g), 0.18, 0.03)
            << "at " << pt.first << "," << pt.second;
    }
    // The rose title, letter-spaced: centred on its letters plus one trailing 6 px gap (3 px left).
    Box title = find_pixels(pause, 0, 0, W, H, is_colour(rose, 24));
    ASSERT_FALSE(title.empty()) << "no rose title";
    EXPECT_LT(title.height(), 24);
    Box ink = find_pixels(pause, title.x0 - 10, title.y0 - 4, title.x1 + 10, title.y1 + 4, reddish);
    EXPECT_NEAR(ink.cx(), 490 - 3, 2.5);
    // Letters: "PAUSA" has five, "PAUSED" six.
    int letters = 0;
    bool in = false;
    for (int x = ink.x0; x <= ink.x1; ++x) {
        bool hit = x < ink.x1 && !find_pixels(pause, x, ink.y0, x + 1, ink.y1, reddish).empty();
        if (hit && !in) ++letters;
        in = hit;
    }
    EXPECT_EQ(letters, pt() ? 5 : 6);
    // Six entries under it, centred.
    auto rows = entry_rows(pause, title.y1 + 10);
    EXPECT_EQ(rows.size(), 6u);
}

TEST_P(Screens, PanelDimsLightlyOverTheGameAndMoreElsewhere) {
    run("20:shot=home;21:controls;60:shot=controls;61:close;62:play;100:shot=game;101:pause;102:video;"
        "140:shot=video;141:quit");
    Shot home_shot = shot("home"), controls = shot("controls"), game = shot("game"), video = shot("video");
    if (!home_shot.ok() || !controls.ok() || !game.ok() || !video.ok()) return;
    // Outside the panel (660 wide: 160 to 820): the backdrop at 0.45, the game picture at 0.75.
    for (auto pt : {std::pair<int, int>{60, 300}, {900, 500}}) {
        EXPECT_NEAR(brightness_ratio(controls.at(pt.first, pt.second), home_shot.at(pt.first, pt.second)), 0.45, 0.06);
        const uint8_t* g = game.at(pt.first, pt.second);
        if (g[0] + g[1] + g[2] >= 60) {
            EXPECT_NEAR(brightness_ratio(video.at(pt.first, pt.second), g), 0.75, 0.04);
        }
    }
    // The panel itself: its background from x = 160 to 820.
    auto panel_bg = [](const uint8_t* p) { return p[0] < 24 && p[1] < 24 && p[2] < 28 && p[2] >= p[0]; };
    EXPECT_TRUE(panel_bg(video.at(165, 400)));
    EXPECT_TRUE(panel_bg(video.at(815, 400)));
    EXPECT_FALSE(panel_bg(video.at(150, 400)));
}

TEST_P(Screens, ControlsPage) {
    run("0:controls;40:shot=controls;41:quit");
    Shot s = shot("controls");
    if (!s.ok()) return;
    // "Done" (crimson) at the top right: its right edge on the content's right edge (820 - 28).
    Box done = find_pixels(s, 600, 0, W, 400, is_colour(crimson, 10));
    ASSERT_FALSE(done.empty()) << "no Done button";
    EXPECT_NEAR(done.x1, 792, 2);
    // Three rose headings on one line.
    Box headings = find_pixels(s, 188, done.y1, 792, H, is_colour(rose, 24));
    ASSERT_FALSE(headings.empty());
    EXPECT_LT(headings.height(), 14);
    EXPECT_NEAR(headings.x0, 190, 4);  // the content's left, plus the cell padding and bearing
    // Eight binding fields in each field column, 30 px tall.
    auto field = grey_between(18, 46);  // white at 0.07, or 0.13 under the pointer
    auto key_fields = column_runs(s, 400, headings.y1, H, field, 20);
    auto pad_fields = column_runs(s, 789, headings.y1, H, field, 20);
    EXPECT_EQ(key_fields.size(), 8u);
    EXPECT_EQ(pad_fields.size(), 8u);
    for (auto f : key_fields) EXPECT_NEAR(f.second - f.first, 30, 2);
    // The direction rows' controller fields show their text in white at 0.4, the others in cream.
    if (pad_fields.size() == 8u) {
        for (int i = 0; i < 8; ++i) {
            Box text = find_pixels(s, 600, pad_fields[i].first, 789, pad_fields[i].second, is_colour(cream, 16));
            EXPECT_EQ(text.empty(), i < 4) << "row " << i;
        }
    }
    // No controller: the dot in white at 0.3 left of the controller line.
    Box dot = find_pixels(s, 186, done.y0, 200, headings.y0, grey_between(70, 100));
    EXPECT_FALSE(dot.empty()) << "no grey dot";
}

TEST_P(Screens, VideoPageSwitchesAndCards) {
    run("0:video;40:shot=video;41:quit");
    Shot s = shot("video");
    if (!s.ok()) return;
    // The switches stand at the content's right edge (792): 40 wide, 22 tall. At x = 760 an "on"
    // track is crimson; an "off" one shows its knob (white) there. Defaults: TV on, the rest off.
    // (Below the title line, where "Done" is crimson too.)
    auto on = column_runs(s, 760, 250, H, is_colour(crimson, 12), 10);
    auto knobs = column_runs(s, 760, 250, H, is_colour(white, 6), 6);
    ASSERT_EQ(on.size(), 1u) << "one switch on";
    EXPECT_EQ(knobs.size(), 2u) << "two switches off";
    EXPECT_NEAR(on[0].second - on[0].first, 21, 2);
    if (knobs.size() == 2u) {
        EXPECT_LT(on[0].first, knobs[0].first) << "TV aspect is the first switch";
        // The "on" switch's knob sits at its right end: centre x = 752 + 29.
        int cy = (on[0].first + on[0].second) / 2;
        EXPECT_TRUE(near_colour(s.at(781, cy), white, 6));
        EXPECT_FALSE(near_colour(s.at(763, cy), white, 40));
    }
    // The selected filter card (Sharp) has a crimson outline from the content's left (188).
    Box card = find_pixels(s, 160, 0, 490, H, is_colour(crimson, 14));
    ASSERT_FALSE(card.empty());
    EXPECT_NEAR(card.x0, 188, 2);
    EXPECT_NEAR(card.height(), 66, 3);
    EXPECT_NEAR(card.width(), (604 - 10) / 2, 3);
    // Its ring and dot in rose at (20, 21) from the card's corner.
    EXPECT_TRUE(near_colour(s.at(card.x0 + 20, card.y0 + 21), rose, 30));
    // The volume text "80%" right of the slider.
    Box grab = find_pixels(s, 188, 0, 792, H, is_colour(rose, 10));
    EXPECT_FALSE(grab.empty()) << "no slider grab";
}

TEST_P(Screens, VideoPageTipOnlyAwayFromTheGame) {
    run("0:video;40:shot=home;41:close;42:play;60:pause;61:video;100:shot=game;101:quit");
    Shot away = shot("home"), over_game = shot("game");
    if (!away.ok() || !over_game.ok()) return;
    // Headings "FILTER", "PICTURE", "SOUND": the tip, between the first two, only away from the game.
    auto heading_rows = [](const Shot& s) {
        std::vector<std::pair<int, int>> headings;  // the selected card's outline is reddish too: skip it
        for (auto r : text_rows(s, 188, 199, 0, H, reddish, 2))
            if (r.second - r.first <= 12) headings.push_back(r);
        return headings;
    };
    auto a = heading_rows(away), g = heading_rows(over_game);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_GT((a[1].first - a[0].first) - (g[1].first - g[0].first), 15);
    EXPECT_NEAR(a[2].first - a[1].first, g[2].first - g[1].first, 1);
}

TEST_P(Screens, ResetPopup) {
    run("0:play;40:pause;41:reset;80:shot=reset;81:quit");
    Shot s = shot("reset");
    if (!s.ok()) return;
    // 440 wide, centred: from 270 to 710; Cancel (translucent) first, then Reset (crimson).
    Box reset = find_pixels(s, 270, 0, 710, H, is_colour(crimson, 10));
    ASSERT_FALSE(reset.empty()) << "no Reset button";
    Box cancel = find_pixels(s, 270, reset.y0, reset.x0, reset.y1, grey_between(28, 52));
    ASSERT_FALSE(cancel.empty()) << "no Cancel button";
    EXPECT_NEAR(cancel.x0, 270 + 28, 2);
    EXPECT_GT(reset.x0, cancel.x1);
    EXPECT_NEAR(cancel.cy(), reset.cy(), 2);
}

TEST_P(Screens, ErrorPopupWhenTheGameCannotStart) {
    // A launcher copy with no core beside it cannot start the game.
    const std::string folder = home.dir.path + "nocore/";
    fs::create_directories(folder);
    fs::copy_file(launcher_path(), folder + "vigil-of-embers");
    home.install();
    LauncherRun r = prepare("10:play;50:shot=fatal;51:quit");
    // Bounded, so that a launcher that never ends cannot hold the case.
    std::string cmd = "cd '" + r.cwd + "' && timeout -k 5 90 env -u LANGUAGE";
    for (const auto& kv : r.env) cmd += " " + kv.first + "='" + kv.second + "'";
    cmd += " '" + folder + "vigil-of-embers'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Shot s = shot("fatal");
    if (!s.ok()) return;
    // One button, "OK", at the popup content's left (270 + 28); the popup on the home screen.
    Box ok = find_pixels(s, 270, 0, 710, H, is_colour(crimson, 10));
    ASSERT_FALSE(ok.empty()) << "no OK button";
    EXPECT_NEAR(ok.x0, 298, 2);
    EXPECT_LT(ok.width(), 60);
    Box title = find_pixels(s, 298, 0, 710, ok.y0, is_colour(cream, 14));
    EXPECT_FALSE(title.empty()) << "no title";
    EXPECT_NEAR(title.x0, 298, 3);
}

// A display scale of 2 (a desktop at 192 dpi): the window and every menu length double.
TEST(ScreensScale, TwoDoublesTheWindowAndThePanel) {
    VirtualDisplay display("2880x2880x24", 0, "Xft.dpi: 192");
    ASSERT_TRUE(display.ok());
    run_on_display(display.name, "xdotool mousemove 0 0");
    LauncherHome home;
    home.install();
    LauncherRun r = home.run("10:video;40:shot=video;41:quit");
    r.env["DISPLAY"] = display.name;
    ASSERT_EQ(launcher_run(r, 90000), 0);
    Shot s = load_shot(home.shots() + "/video.bmp");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.width, 2 * W);
    EXPECT_EQ(s.height, 2 * H);
    // Panel 1320 wide, centred: content from 320 + 56 to 1640 - 56; "Done" ends at the right edge.
    Box done = find_pixels(s, 1200, 0, s.width, 800, is_colour(crimson, 10));
    ASSERT_FALSE(done.empty());
    EXPECT_NEAR(done.x1, 1584, 3);
    // The TV switch, on: 80 x 44, at the content's right edge.
    auto on = column_runs(s, 1584 - 64, 500, s.height, is_colour(crimson, 12), 20);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_NEAR(on[0].second - on[0].first, 42, 3);
}

// On a small screen neither the window nor its minimum size is larger than the screen (under
// Xvfb, with no window manager, the usable bounds are the whole screen).
TEST(ScreensScale, WindowAndMinimumSizeFitASmallScreen) {
    struct Case {
        const char* screen;
        const char* xresources;
        int width, height, min_width, min_height;
    } cases[] = {
        {"768x1024x24", "", 768, 626, 663, 544},               // standing upright: narrower than 980
        {"1024x768x24", "Xft.dpi: 192", 842, 688, 842, 688},  // scale 2: the minimum would be 1326 x 1088
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        LiveLauncher l("", {}, {}, true, c.screen, 0, c.xresources);
        ASSERT_TRUE(l.ok());
        const std::string geometry = l.xdotool("getwindowgeometry %w");
        EXPECT_NE(geometry.find("Geometry: " + std::to_string(c.width) + "x" + std::to_string(c.height)),
                  std::string::npos) << geometry;
        const std::string hints = run_on_display(l.display.name, "xprop -id " + l.window + " WM_NORMAL_HINTS");
        EXPECT_NE(hints.find("minimum size: " + std::to_string(c.min_width) + " by " + std::to_string(c.min_height)),
                  std::string::npos) << hints;
    }
}

// Common small desktops show every screen whole: at scale 2 on 1024 x 768 home is laid out at the
// scale that fits its window, all of it above the footer; on 1280 x 720 the first-run card, taller
// than its window, scrolls, with a scrollbar, to the error line of a refused file.
TEST(ScreensScale, SmallDesktopsShowTheWholeScreen) {
    {
        SCOPED_TRACE("home, 1024 x 768 at scale 2");
        LiveLauncher l("", {}, {}, true, "1024x768x24", 0, "Xft.dpi: 192");
        ASSERT_TRUE(l.ok());
        Shot s = l.shot_when([](const Shot& shot) { return shot.width == 842; });
        ASSERT_EQ(s.height, 688);
        // The entries' text: cream or rose rows in the middle band under the logo (at most 470 wide).
        auto rows = text_rows(
            s, s.width / 2 - 120, s.width / 2 + 120, 300, s.height,
            [](const uint8_t* p) { return near_colour(p, cream, 14) || near_colour(p, rose, 14); }, 6);
        EXPECT_GE(rows.size(), 4u) << "Play, Controls, Video and sound, Quit";
        if (!rows.empty()) {
            EXPECT_LT(rows.back().second, s.height - 34) << "the last entry runs into the footer or off the window";
        }
    }
    {
        SCOPED_TRACE("first-run card with an error, 1280 x 720");
        LauncherHome files;
        const std::string bad = files.dir.path + "wrong.nes";
        spit(bad, std::string(4096, 'x'));
        LiveLauncher l("", {bad}, {}, false, "1280x720x24");
        ASSERT_TRUE(l.ok());
        auto error_rows = [](const Shot& shot) {
            return text_rows(shot, 0, shot.width - 20, 0, shot.height, is_colour(rose, 16), 3);
        };
        Shot s = l.shot_when([&](const Shot& shot) { return shot.width == 784 && error_rows(shot).size() >= 2; });
        ASSERT_EQ(s.height, 640);
        auto rose_rows = error_rows(s);
        ASSERT_GE(rose_rows.size(), 2u) << "the rose error line (under the rose REQUIRED ROM label) is not shown";
        EXPECT_LE(rose_rows.back().second, s.height);
        // Dear ImGui's scrollbar grab, grey, along the right edge.
        EXPECT_FALSE(column_runs(s, s.width - 5, 0, s.height, grey_between(70, 90), 40).empty()) << "no scrollbar";
    }
}

INSTANTIATE_TEST_SUITE_P(Lang, Screens, ::testing::ValuesIn(langs),
                         [](const ::testing::TestParamInfo<Lang>& p) { return std::string(p.param.name); });

}  // namespace
