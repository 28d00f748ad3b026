// The launcher's pure pieces: window size, clock pacing, the test script's parsing and commands.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "app/app.h"
#include "app/app_state.h"
#include "app/settings.h"
#include "app/test_mode.h"

namespace {

TEST(WindowSize, Cases) {
    struct Case {
        float scale;
        int desktop_height, usable_width, usable_height;
        int width, height, min_width, min_height;
    } cases[] = {
        {1.0f, 880, 0, 0, 980, 800, 663, 544},      // 800 < 880 - 79: no shrinking
        {1.0f, 879, 0, 0, 978, 799, 663, 544},      // the height reaches H - 79: shrinks to H - 80
        {1.5f, 1080, 0, 0, 1225, 1000, 994, 816},   // 1470 x 1200 in proportion
        {0.5f, 1024, 0, 0, 980, 800, 663, 544},     // a scale below 1 counts as 1
        {0.0f, 1024, 0, 0, 980, 800, 663, 544},     // a failed query answers 0
        {1.0f, 0, 0, 0, 980, 800, 663, 544},        // no desktop mode: no shrinking
        {2.0f, 2160, 0, 0, 1960, 1600, 1326, 1088},
        // Within the usable bounds: the window in proportion, the minimum size no larger than it.
        {1.5f, 1080, 1920, 1040, 1225, 1000, 994, 816},  // fits already
        {2.0f, 1080, 1920, 1050, 1225, 1000, 1225, 1000},
        {2.0f, 768, 1024, 768, 842, 688, 842, 688},
        {1.0f, 1024, 768, 1024, 768, 626, 663, 544},     // a screen standing upright
        {1.0f, 880, 1280, 700, 857, 700, 663, 544},      // a tall panel
        {1.0f, 0, 600, 400, 490, 400, 490, 400},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++);
        const WindowSize s = app_window_size(c.scale, c.desktop_height, c.usable_width, c.usable_height);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.min_width, c.min_width);
        EXPECT_EQ(s.min_height, c.min_height);
    }
}

TEST(ClockPacing, Cases) {
    const double period = 1.0 / 60.0988;
    struct Case {
        double now, base;
        int frames;
        double base_after;
    } cases[] = {
        {10.0, 10.0, 1, 10.0 + period},             // due now
        {10.0, 10.0 + 1e-3, 0, 10.0 + 1e-3},        // not due yet
        {10.0, 10.0 - 2.5 * period, 3, 10.0 + 0.5 * period},
        {10.0, 10.0 - 0.099, 4, 10.0 - 0.099 + 4 * period},  // catch-up bounded by 4
        {10.0, 10.0 - 0.2, 1, 10.0 + period},       // a stall over 0.1 s: one frame from now
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++);
        double base = c.base;
        EXPECT_EQ(app_clock_frames(c.now, base), c.frames);
        EXPECT_NEAR(base, c.base_after, 1e-12);
    }
}

TEST(AudioPacing, OneFramePerIterationWhileTheSoundHasMargin) {
    struct Case {
        int queued, frames_run;
        bool due;
    } cases[] = {
        {12799, 0, true},  {12800, 0, false}, {20000, 0, false},  // one frame below the target only
        {9600, 1, false},  {6400, 1, false},                      // a second one not while the margin holds
        {6399, 1, true},   {0, 1, true},      {3000, 3, true},    // below the low mark: more, up to 4
        {0, 4, false},     {-1, 0, true},     {-1, 3, true},      // a failed query counts as empty
        {-1, 4, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++);
        EXPECT_EQ(app_audio_frame_due(c.queued, c.frames_run), c.due);
    }
}

// Swaps 30 in a row, `interval` seconds apart, with a refresh period of `period`: whether they were
// taken as waiting for the display.
bool swaps_wait(double interval, double period) {
    SwapWatch watch;
    bool waits = true;
    for (int i = 0; i <= 30; ++i) waits = app_swap_watch(watch, 100.0 + i * interval, period) && waits;
    return waits;
}

TEST(SwapWatch, SwapsThatReturnAtOnceAreToldFromOnesThatWait) {
    const struct {
        double interval, period;
        bool waits;
    } cases[] = {
        {1.0 / 60, 1.0 / 60, true},    // vsync honoured
        {1.0 / 30, 1.0 / 60, true},    // a loop slower than the display
        {0.0095, 1.0 / 60, true},      // still over half a period
        {0.0019, 1.0 / 60, false},     // about 520 swaps a second on a 60 Hz display
        {0.0, 1.0 / 60, false},
        {1.0 / 144, 1.0 / 144, true},
        {1.0 / 144, 1.0 / 60, false},  // a 144 Hz rate the display mode does not report
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++);
        EXPECT_EQ(swaps_wait(c.interval, c.period), c.waits);
    }
    // Fewer than 30 swaps decide nothing; a clock that went back starts the count again.
    SwapWatch watch;
    for (int n = 0; n < 30; ++n) EXPECT_TRUE(app_swap_watch(watch, 5.0 + n * 1e-4, 1.0 / 60));
    EXPECT_TRUE(app_swap_watch(watch, 1.0, 1.0 / 60));
    EXPECT_EQ(watch.swaps, 0);
}

TEST(DrawPacing, WithVsyncTheSleepsStayAsTheyWere) {
    for (double period : {1.0 / 60, 1.0 / 144, 0.0}) {
        double next_draw = 5.0;
        EXPECT_EQ(app_sleep_after_swap(true, true, 10.0, period, next_draw), 0.0);
        EXPECT_EQ(app_sleep_after_swap(true, false, 10.0, period, next_draw), 0.004);
        EXPECT_EQ(next_draw, 5.0);  // the refresh deadline plays no part
    }
}

TEST(DrawPacing, WithoutVsyncEachSwapWaitsForTheNextRefreshDeadline) {
    const double p = 1.0 / 60;
    struct Case {
        bool running;
        double now, next_draw;
        double sleep, next_after;
    } cases[] = {
        {true, 10.0, 10.0, p, 10.0 + p},              // a quick iteration sleeps the rest of the period
        {false, 10.0, 10.0, p, 10.0 + p},             // so does one on the menus
        {true, 10.01, 10.0, p - 0.01, 10.0 + p},      // its own cost is taken off the sleep
        {true, 10.0 + p, 10.0, 0.0, 10.0 + p},        // a full period of work: no sleep
        {true, 10.5, 10.0, 0.0, 10.5},                // behind: draw at once, owe nothing
        {true, 10.0, 12.0, p, 10.0 + p},              // a deadline far ahead is not waited for
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++);
        double next_draw = c.next_draw;
        EXPECT_NEAR(app_sleep_after_swap(false, c.running, c.now, p, next_draw), c.sleep, 1e-12);
        EXPECT_NEAR(next_draw, c.next_after, 1e-12);
    }
    EXPECT_DOUBLE_EQ(app_refresh_period(0), 1.0 / 60);  // an unknown rate counts as 60 Hz
    EXPECT_DOUBLE_EQ(app_refresh_period(-1), 1.0 / 60);
    EXPECT_DOUBLE_EQ(app_refresh_period(144), 1.0 / 144);
}

// The real clock and real sleeps: however cheap an iteration, a loop paced this way draws at most
// once per refresh over a span. Only an upper bound is asserted (a loaded machine draws fewer).
TEST(DrawPacing, WithoutVsyncNoMoreDrawsThanTheRefreshRate) {
    using clock = std::chrono::steady_clock;
    for (int hz : {60, 144}) {
        SCOPED_TRACE(testing::Message() << hz << " Hz");
        const double period = app_refresh_period(hz);
        auto seconds = [] { return std::chrono::duration<double>(clock::now().time_since_epoch()).count(); };
        double next_draw = seconds();
        const double start = next_draw;
        int draws = 0;
        while (seconds() - start < 1.0) {
            ++draws;  // the iteration's swap
            const double sleep = app_sleep_after_swap(false, draws % 2 == 0, seconds(), period, next_draw);
            std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
        }
        EXPECT_LE(draws, hz + 2);
        EXPECT_GE(draws, 2);
    }
}

TEST(ScriptParsing, Tokens) {
    struct Case {
        const char* text;
        std::vector<ScriptEntry> entries;
    } cases[] = {
        {nullptr, {}},
        {"", {}},
        {"x:play", {{0, "play"}}},
        {"10:", {{10, ""}}},
        {"10 : play", {{10, " play"}}},
        {"10:PLAY", {{10, "PLAY"}}},
        {" 7:home", {{7, "home"}}},
        {"-3:quit;+4:pause", {{-3, "quit"}, {4, "pause"}}},
        {"5:shot=a:b", {{5, "shot=a:b"}}},
        {";;1:video;", {{1, "video"}}},
        {"play;2:close;nothing", {{2, "close"}}},
        {"3:b;3:a;1:c", {{3, "b"}, {3, "a"}, {1, "c"}}},
        // Numbers past the 32-bit range are held at its ends, never wrapped.
        {"2147483647:quit", {{INT32_MAX, "quit"}}},
        {"4294967296:quit", {{INT32_MAX, "quit"}}},
        {"99999999999999999999999:quit", {{INT32_MAX, "quit"}}},
        {"-2147483649:quit", {{INT32_MIN, "quit"}}},
        {"-4294967296:quit", {{INT32_MIN, "quit"}}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++);
        const std::vector<ScriptEntry> got = test_parse_script(c.text);
        ASSERT_EQ(got.size(), c.entries.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].frame, c.entries[k].frame);
            EXPECT_EQ(got[k].command, c.entries[k].command);
        }
    }
}

TEST(ScriptCommands, StateCommands) {
    app_state = AppState();
    test_run_command("video");
    EXPECT_EQ(app_state.panel, PANEL_VIDEO_SOUND);
    test_run_command("controls");
    EXPECT_EQ(app_state.panel, PANEL_CONTROLS);
    test_run_command("pause");
    EXPECT_TRUE(app_state.play.paused);
    test_run_command("home");
    EXPECT_FALSE(app_state.play.paused);
    EXPECT_EQ(app_state.screen, SCREEN_HOME);
    EXPECT_EQ(app_state.panel, PANEL_CONTROLS);  // "home" leaves the panel
    test_run_command("close");
    EXPECT_EQ(app_state.panel, PANEL_NONE);
    test_run_command("reset");
    EXPECT_TRUE(app_state.play.reset_confirm);
    test_run_command("pause");
    test_run_command("resume");
    EXPECT_FALSE(app_state.play.paused);
    for (const char* ignored : {"Quit", " quit", "quit ", "", "filter", "shots=x"}) test_run_command(ignored);
    EXPECT_FALSE(app_state.play.quit);
    test_run_command("quit");
    EXPECT_TRUE(app_state.play.quit);
}

TEST(ScriptCommands, ValueCommands) {
    struct Case {
        const char* command;
        int32_t filter;
        uint16_t pad;
        const char* shot;
    } cases[] = {
        {"filter=3", 3, 0, ""},
        {"filter=9", 9, 0, ""},  // stored unbounded
        {"filter=x", 0, 0, ""},
        {"pad=8", 0, 8, ""},
        {"pad=-1", 0, 0xFFFF, ""},
        {"pad=65536", 0, 0, ""},
        {"pad=65544", 0, 8, ""},
        {"pad=4294967304", 0, 0xFFFF, ""},  // past the 32-bit range: held at 2147483647
        {"pad=-4294967295", 0, 0, ""},      // held at -2147483648
        {"filter=4294967299", INT32_MAX, 0, ""},
        {"filter=-4294967296", INT32_MIN, 0, ""},
        {"shot=a/b", 0, 0, "a/b"},
        {"shot=", 0, 0, ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << i++);
        Settings.filter = 0;
        forced_pad_bits = 0;
        shot_name = "pending";
        test_run_command(c.command);
        EXPECT_EQ(Settings.filter, c.filter);
        EXPECT_EQ(forced_pad_bits, c.pad);
        if (std::string(c.command).rfind("shot=", 0) == 0) {
            EXPECT_EQ(shot_name, c.shot);
        } else {
            EXPECT_EQ(shot_name, "pending");
        }
    }
}

TEST(ScriptCommands, OnlyTheIterationsEntriesRun) {
    app_state = AppState();
    test_script = test_parse_script("2:video;3:controls;2:close;2:pause");
    test_run_commands(1);
    EXPECT_EQ(app_state.panel, PANEL_NONE);
    EXPECT_FALSE(app_state.play.paused);
    test_run_commands(2);  // in script order: video, then close
    EXPECT_EQ(app_state.panel, PANEL_NONE);
    EXPECT_TRUE(app_state.play.paused);
    test_run_commands(3);
    EXPECT_EQ(app_state.panel, PANEL_CONTROLS);
    test_script = test_parse_script("4294967296:quit");  // not iteration 0
    test_run_commands(0);
    EXPECT_FALSE(app_state.play.quit);
}

}  // namespace
