// The launcher side by side with real alternatives, in one run, under the same display and the same
// SDL audio driver: RetroArch with the same core (Debian's Nestopia) and the same ROM (the installed
// stand-in game, or its variant whose picture changes every frame), and a bare SDL + OpenGL program
// that opens the same window (the floor).
// Figures: start-up to the first game frame and exit, CPU while playing and peak memory while
// playing (on the still title picture and on the picture changing every frame), the pictures each
// front end presents a second (counted by swap_count.cpp, preloaded into both) and the CPU per
// picture presented, CPU on the idle home screen, and the launcher's loop in-process: the frames it
// shows of those it emulates, and its frame rate against what the audio device consumes.
// Conditions checked and printed as rows too: both windows really 980 x 800 (xwininfo), and both
// front ends get the same input (Start held for a moment half a second in). RetroArch runs as it
// comes (nearest sampling) and with video_smooth (bilinear: the closest equal work to Smooth and
// Sharp). Runs are alternated and medians taken. Each figure is one line
//   ROW <tab> figure <tab> launcher <tab> baseline <tab> ratio <tab> goal <tab> met
// for tools/bench.sh's table. Everything it makes lives in one temporary folder, removed at the end.
//
// [SECTION] Processes and measurements
// [SECTION] The layout: launcher, core, game, RetroArch's configuration
// [SECTION] Audio pacing (in-process, run from the layout)
// [SECTION] Figures
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/app_state.h"
#include "app/settings.h"
#include "app/test_mode.h"
#include "bench/compare/swap_count.h"
#include "emu/emu.h"
#include "platform/audio.h"
#include "video/gl.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// [SECTION] Processes and measurements

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
void sleep_seconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Command {
    std::vector<std::string> argv;
    std::vector<std::string> env;  // added to the few variables kept from ours
};

pid_t spawn(const Command& c) {
    std::vector<std::string> env_text = c.env;
    for (const char* keep : {"DISPLAY", "XAUTHORITY", "PATH", "LANG"})
        if (const char* v = getenv(keep)) env_text.push_back(std::string(keep) + "=" + v);
    std::vector<std::string> argv_text = c.argv;
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> envp, argv;
        for (std::string& t : env_text) envp.push_back(&t[0]);
        envp.push_back(nullptr);
        for (std::string& a : argv_text) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        // Quiet: the figures are this program's output.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// CPU seconds (user + system, every thread) of a running process, from /proc/<pid>/stat.
double cpu_seconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {  // fields 14 and 15 are utime and stime
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Peak resident memory (VmHWM) in MiB.
double peak_mib(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// Asks a child to end (SIGTERM, which SDL turns into a quit), then makes sure it does.
// A pid that fork did not give (-1) is left alone: kill(-1) would reach every process we own.
void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        sleep_seconds(0.05);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Wall time from exec to the child's own exit; -1 when it failed or took longer than a minute.
double run_to_exit(const Command& c) {
    const auto start = Clock::now();
    const pid_t pid = spawn(c);
    if (pid <= 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (seconds_since(start) > 60) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        sleep_seconds(0.001);
    }
    const double t = seconds_since(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

// The output of a shell command line (the X tools).
std::string shell_output(const std::string& line) {
    std::string out;
    if (FILE* p = popen(line.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// The real size of the visible window named `title` on our display, "W x H", from xwininfo; empty
// when there is none.
std::string window_size(const std::string& title) {
    const std::string id = shell_output("xdotool search --onlyvisible --name '^" + title + "' 2>/dev/null | head -1");
    if (id.empty()) return "";
    const std::string info = shell_output("xwininfo -id " + id.substr(0, id.find('\n')) + " 2>/dev/null");
    auto field = [&](const char* name) {
        const size_t at = info.find(name);
        return at == std::string::npos ? std::string("?")
                                        : std::to_string(std::atoi(info.c_str() + at + std::strlen(name)));
    };
    return field("Width:") + " x " + field("Height:");
}

// The swap counter's file of one run, mapped here as in the program measured.
struct SwapFile {
    std::string path;
    SwapCounts* counts = nullptr;
    explicit SwapFile(const std::string& at) : path(at) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return;
        if (ftruncate(fd, sizeof(SwapCounts)) == 0) {
            void* p = mmap(nullptr, sizeof(SwapCounts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED) counts = static_cast<SwapCounts*>(p);
        }
        close(fd);
    }
    ~SwapFile() {
        if (counts) munmap(counts, sizeof(SwapCounts));
        unlink(path.c_str());
    }
    double swaps() const { return counts ? double(counts->swaps.load()) : -1; }
};

struct Load {
    double cpu = -1;    // fraction of one core over the window
    double peak = -1;   // MiB
    double shown = -1;  // pictures presented a second
    std::string size;   // the window's real size
    bool focused = false;  // the window had the keyboard focus when Start was pressed
    double ms_per_shown() const { return cpu >= 0 && shown > 0 ? cpu * 1000.0 / shown : -1; }
};

// Holds Start (Return, the key both front ends map to it) for a moment in the focused window.
void press_start() {
    shell_output("xdotool keydown Return; sleep 0.17; xdotool keyup Return");
}

// Starts the process with the swap counter preloaded, lets it settle, then measures its CPU and the
// pictures it presents over `span` seconds. `title` names its window; with `press`, Start is pressed
// in it half a second after it shows (the launcher's own runs press it through their test script).
Load measure_load(Command c, const std::string& title, bool press, double settle, double span) {
    SwapFile file(fs::temp_directory_path().string() + "/vigil-swaps-" + std::to_string(getpid()));
    c.env.push_back("LD_PRELOAD=" VIGIL_SWAP_COUNT);
    c.env.push_back("VIGIL_SWAP_COUNTS=" + file.path);
    const auto start = Clock::now();
    const pid_t pid = spawn(c);
    Load load;
    if (pid <= 0) return load;
    while (window_size(title).empty() && seconds_since(start) < settle) sleep_seconds(0.02);
    if (press) {
        sleep_seconds(0.5);
        const std::string focus = shell_output("xdotool getwindowfocus getwindowname 2>/dev/null");
        load.focused = focus.rfind(title, 0) == 0;
        press_start();
    }
    sleep_seconds(std::max(0.0, settle - seconds_since(start)));
    load.size = window_size(title);
    const double a = cpu_seconds(pid), sa = file.swaps();
    const auto t = Clock::now();
    sleep_seconds(span);
    const double b = cpu_seconds(pid), sb = file.swaps();
    const double elapsed = seconds_since(t);
    load.peak = peak_mib(pid);
    if (a >= 0 && b >= 0 && waitpid(pid, nullptr, WNOHANG) == 0) load.cpu = (b - a) / elapsed;
    if (sa >= 0) load.shown = (sb - sa) / elapsed;
    stop(pid);
    return load;
}

// [SECTION] The layout: launcher, core, game, RetroArch's configuration

// Homes with the game installed: `home` with the stand-in game (its title picture is still but for
// the boxes of held buttons), `moving_home` with its variant whose picture scrolls every frame
// (`moving_rom`, the same CRC-32, so the launcher takes it as the installed game), and
// `smooth_home`, the same as `moving_home` with the Smooth filter (the others draw Sharp).
struct Layout {
    std::string root, bin, home, moving_home, smooth_home, ra, rom, moving_rom;
    std::string launcher() const { return bin + "/vigil-of-embers"; }
    std::string pref(const std::string& at) const { return at + "/data/TERVIK/The Vigil of Embers/"; }
    std::string pref() const { return pref(home); }
};

Command launcher_command(const Layout& l, const std::string& script, std::vector<std::string> args = {},
                         std::string home = "") {
    if (home.empty()) home = l.home;
    Command c;
    c.argv = {l.launcher()};
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.env = {"XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
             "XDG_CACHE_HOME=" + home + "/cache", "HOME=" + home, "SDL_AUDIODRIVER=dummy",
             "VIGIL_TESTE=", "VIGIL_ROTEIRO=" + script, "VIGIL_SAIDA=" + home + "/shots"};
    return c;
}

// RetroArch's configuration: as it comes (nearest sampling), or with video_smooth on.
std::string retroarch_config(const Layout& l, bool smooth) {
    return l.ra + (smooth ? "/retroarch-smooth.cfg" : "/retroarch.cfg");
}

Command retroarch_command(const Layout& l, std::vector<std::string> extra = {}, std::string rom = "",
                          bool smooth = false) {
    if (rom.empty()) rom = l.rom;
    Command c;
    c.argv = {VIGIL_RETROARCH, "--config", retroarch_config(l, smooth), "-L", l.bin + "/nestopia_libretro.so", rom};
    c.argv.insert(c.argv.end(), extra.begin(), extra.end());
    c.env = {"HOME=" + l.ra, "XDG_CONFIG_HOME=" + l.ra, "SDL_AUDIODRIVER=dummy"};
    return c;
}

Command floor_command(const char* mode) {
    Command c;
    c.argv = {VIGIL_FLOOR, mode};
    return c;
}

// RetroArch as a player would run it for this game, in the launcher's window size (RetroArch 1.14
// takes it from the windowed-position keys, with a custom size enabled), with audio and video sync,
// through SDL's audio (the same dummy driver as the launcher), Start on Return as in the launcher,
// no menu, no network, nothing written outside its folder.
void write_retroarch_config(const Layout& l, bool smooth) {
    std::ofstream f(retroarch_config(l, smooth));
    const char* settings[][2] = {
        {"video_driver", "gl"}, {"audio_driver", "sdl2"}, {"audio_sync", "true"}, {"video_vsync", "true"},
        {"menu_driver", "null"}, {"input_driver", "x"}, {"joypad_driver", "null"},
        {"network_cmd_enable", "false"}, {"stdin_cmd_enable", "false"}, {"config_save_on_exit", "false"},
        {"video_fullscreen", "false"}, {"pause_nonactive", "false"}, {"video_shader_enable", "false"},
        {"video_font_enable", "false"}, {"cheevos_enable", "false"}, {"discord_allow", "false"},
        {"video_window_custom_size_enable", "true"}, {"video_windowed_position_width", "980"},
        {"video_windowed_position_height", "800"}, {"history_list_enable", "false"},
        {"input_player1_start", "enter"}, {"video_smooth", smooth ? "true" : "false"},
    };
    for (auto& kv : settings) f << kv[0] << " = \"" << kv[1] << "\"\n";
    for (const char* dir : {"savefile_directory", "savestate_directory", "system_directory",
                            "screenshot_directory", "log_dir", "core_assets_directory", "playlist_directory"})
        f << dir << " = \"" << l.ra << "\"\n";
}

bool make_layout(Layout& l) {
    std::string tmpl = (fs::temp_directory_path() / "vigil-compare-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return false;
    l.root = tmpl;
    l.bin = l.root + "/bin";
    l.home = l.root + "/home";
    l.ra = l.root + "/ra";
    for (const std::string& d :
         {l.bin, l.home + "/data", l.home + "/config", l.home + "/cache", l.home + "/shots", l.ra})
        fs::create_directories(d);
    std::error_code ec;
    fs::copy_file(VIGIL_LAUNCHER, l.launcher(), ec);
    if (!ec) fs::copy_file("/proc/self/exe", l.bin + "/compare-bench", ec);
    if (!ec) fs::create_symlink(VIGIL_NESTOPIA, l.bin + "/nestopia_libretro.so", ec);
    if (ec) return false;
    // The player's first run: the base ROM installs the game, and the title music is recorded.
    const pid_t pid = spawn(launcher_command(l, "", {VIGIL_STANDIN_BASE}));
    l.rom = l.pref() + "The Vigil of Embers.nes";
    for (int i = 0; i < 1200 && !(fs::exists(l.rom) && fs::exists(l.pref() + "menu.wav")); ++i) sleep_seconds(0.05);
    stop(pid);
    write_retroarch_config(l, false);
    write_retroarch_config(l, true);
    if (!fs::exists(l.rom)) return false;
    l.moving_home = l.root + "/moving-home";
    l.moving_rom = l.root + "/moving.nes";
    fs::copy(l.home, l.moving_home, fs::copy_options::recursive, ec);
    if (!ec) fs::copy_file(VIGIL_STANDIN_MOVING, l.moving_rom, ec);
    if (!ec)
        fs::copy_file(VIGIL_STANDIN_MOVING, l.pref(l.moving_home) + "The Vigil of Embers.nes",
                      fs::copy_options::overwrite_existing, ec);
    // The same, with the Smooth filter chosen.
    l.smooth_home = l.root + "/smooth-home";
    if (!ec) fs::copy(l.moving_home, l.smooth_home, fs::copy_options::recursive, ec);
    if (!ec) std::ofstream(l.pref(l.smooth_home) + "config.ini") << "filter=1\n";
    return !ec;
}

// [SECTION] Audio pacing (in-process, run from the layout)

std::atomic<uint64_t> device_frames{0};
std::atomic<int> underruns{0};
std::atomic<bool> counting{false};
uint64_t frames_run = 0, frames_shown = 0;  // main thread
int64_t last_shown = -1;

void tap(void*, const int16_t*, int frames, int) {
    if (!counting.load()) return;
    device_frames += uint64_t(frames);
    // After the device took its buffer the game's stream is empty only when it ran dry.
    if (emu_audio_stream != nullptr && platform_audio_queued(emu_audio_stream) == 0) ++underruns;
}

retro_run_fn core_run = nullptr;
void counted_run() {
    core_run();
    if (counting.load()) ++frames_run;
}

// SDL's swap; a swap shows a new emulator frame when the picture output uploaded one since.
void counted_swap(SDL_Window* window) {
    SDL_GL_SwapWindow(window);
    const int64_t frame = gl_renderer.last_counter;
    if (counting.load() && frame != last_shown) ++frames_shown;
    last_shown = frame;
}

// The launcher's own loop (app_iterate, with its menus, drawing, swap and sleeps) on the installed
// game in the core beside this executable, for `seconds` after one second of warm-up. Prints
// "<emulator frames per second> <stream samples produced per sample consumed> <underruns>
// <device rate> <frames shown per frame emulated>".
int audio_pacing(double seconds) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
    app_request_gl_context();
    SDL_Window* window = SDL_CreateWindow("pacing", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 980, 800,
                                          SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr || !gl_renderer_init()) return 1;
    const bool vsync = SDL_GL_SetSwapInterval(1) == 0;
    if (!app_start_menus(window, context)) return 1;
    settings_load(Settings);
    std::string error;
    if (!emu_start(error) || emu_audio_stream == nullptr) {
        std::fprintf(stderr, "no game or no sound: %s\n", error.c_str());
        return 1;
    }
    core_run = retro_run;
    retro_run = counted_run;
    platform_audio_set_tap(tap, nullptr);
    app_display.swap = counted_swap;
    app_state.screen = SCREEN_GAME;
    app_state.focused = true;
    app_state.play.started = true;
    test_mode = true;
    app_loop_begin(vsync);
    const auto start = Clock::now();
    int queued0 = 0;
    uint64_t counter0 = 0;
    double t0 = 0;
    for (int iteration = 0;; ++iteration) {
        app_iterate(window, iteration);
        uint32_t w = 0, h = 0;
        uint64_t counter = 0;
        emu_get_frame(w, h, counter);
        const double t = seconds_since(start);
        if (!counting.load() && t >= 1.0) {  // after the first second: the queue has filled
            platform_audio_lock(emu_audio_stream);
            queued0 = platform_audio_queued(emu_audio_stream);
            counting = true;
            platform_audio_unlock(emu_audio_stream);
            counter0 = counter;
            t0 = t;
        } else if (counting.load() && t >= 1.0 + seconds) {
            platform_audio_lock(emu_audio_stream);
            const int queued1 = platform_audio_queued(emu_audio_stream);
            counting = false;
            platform_audio_unlock(emu_audio_stream);
            const double consumed = double(device_frames.load()) * core_sample_rate / platform_audio_device_rate();
            const double produced = consumed + double(queued1 - queued0) / 4.0;
            std::printf("%.4f %.6f %d %d %.6f\n", double(counter - counter0) / (t - t0), produced / consumed,
                        underruns.load(), platform_audio_device_rate(),
                        frames_run > 0 ? double(frames_shown) / double(frames_run) : 0.0);
            break;
        }
    }
    platform_audio_set_tap(nullptr, nullptr);
    return 0;
}

// [SECTION] Figures

void row(const char* figure, const std::string& ours, const std::string& baseline, double ratio, const char* goal,
         bool met) {
    std::printf("ROW\t%s\t%s\t%s\t%.4f\t%s\t%s\n", figure, ours.c_str(), baseline.c_str(), ratio, goal,
                met ? "yes" : "NO");
    std::fflush(stdout);
}

std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

int compare(int rounds) {
    Layout l;
    const bool have_retroarch = access(VIGIL_RETROARCH, X_OK) == 0;
    if (!make_layout(l)) {
        std::fprintf(stderr, "could not lay out the launcher with Nestopia and install the game\n");
        std::error_code ec;
        fs::remove_all(l.root, ec);
        return 1;
    }
    if (!have_retroarch) std::fprintf(stderr, "RetroArch is not installed: its figures are left out\n");

    // Start-up to the first game frame, then exit: the launcher starts the game in its first
    // iteration and quits in the next; RetroArch runs one frame; the floor presents one frame.
    std::vector<double> ours_start, ra_start, floor_start;
    for (int i = 0; i < 2 * rounds + 1; ++i) {
        ours_start.push_back(run_to_exit(launcher_command(l, "0:play;1:quit")));
        if (have_retroarch) ra_start.push_back(run_to_exit(retroarch_command(l, {"--max-frames=1"})));
        floor_start.push_back(run_to_exit(floor_command("once")));
    }
    const double os = median(ours_start), rs = median(ra_start), fs_ = median(floor_start);
    if (have_retroarch)
        row("start-up to first game frame, then exit (s)", fmt("%.3f", os), "RetroArch " + fmt("%.3f", rs), os / rs,
            "<= 1.0", os > 0 && rs > 0 && os / rs <= 1.0);
    row("start-up to first frame, then exit (s)", fmt("%.3f", os), "bare SDL+GL " + fmt("%.3f", fs_), os / fs_, "-",
        true);

    // Playing: the game with Start pressed half a second in (its tune plays), after two seconds to
    // settle, over five seconds; once on the stand-in game, whose title picture stays still, and
    // once on its variant whose picture changes every frame. RetroArch runs the same ROM each time,
    // as it comes; on the moving picture also with video_smooth, against the launcher's Smooth too.
    const std::string kOurTitle = "Morrowgate III - The Vigil of Embers", kRaTitle = "RetroArch";
    const std::string kScript = "0:play;30:pad=8;40:pad=0";  // Start held for 10 iterations, at 0.5 s
    struct Runs {
        std::vector<Load> loads;
        double median_of(double Load::*field) const {
            std::vector<double> v;
            for (const Load& x : loads) v.push_back(x.*field);
            return median(v);
        }
        double median_ms_per_shown() const {
            std::vector<double> v;
            for (const Load& x : loads) v.push_back(x.ms_per_shown());
            return median(v);
        }
        // The condition held in every run.
        bool all(const std::function<bool(const Load&)>& ok) const {
            for (const Load& x : loads)
                if (!ok(x)) return false;
            return !loads.empty();
        }
    };
    struct Playing {
        const char* what;
        std::string home, rom;
        Runs ours, ra;
    } playing[] = {{"still title picture", l.home, l.rom, {}, {}},
                   {"picture changing every frame", l.moving_home, l.moving_rom, {}, {}}};
    Runs ours_smooth, ra_smooth;
    std::vector<double> floor_cpu;
    auto ours_run = [&](const std::string& home) {
        return measure_load(launcher_command(l, kScript, {}, home), kOurTitle, false, 2.0, 5.0);
    };
    auto ra_run = [&](const std::string& rom, bool smooth) {
        return measure_load(retroarch_command(l, {}, rom, smooth), kRaTitle, true, 2.0, 5.0);
    };
    for (int i = 0; i < rounds; ++i) {
        for (Playing& p : playing) {
            p.ours.loads.push_back(ours_run(p.home));
            if (have_retroarch) p.ra.loads.push_back(ra_run(p.rom, false));
        }
        ours_smooth.loads.push_back(ours_run(l.smooth_home));
        if (have_retroarch) ra_smooth.loads.push_back(ra_run(l.moving_rom, true));
        floor_cpu.push_back(measure_load(floor_command("loop"), kOurTitle, false, 2.0, 5.0).cpu);
    }
    const double fc = median(floor_cpu);
    auto cpu_text = [](const Runs& r) {
        return fmt("%.3f", r.median_of(&Load::cpu)) + " cores, " + fmt("%.1f", r.median_of(&Load::shown)) + " shown/s";
    };
    for (const Playing& p : playing) {
        const double oc = p.ours.median_of(&Load::cpu), rc = p.ra.median_of(&Load::cpu);
        const double op = p.ours.median_of(&Load::peak), rp = p.ra.median_of(&Load::peak);
        const std::string what = p.what;
        if (have_retroarch) {
            row(("CPU while playing, " + what + ", Sharp (cores)").c_str(), cpu_text(p.ours),
                "RetroArch as it comes " + cpu_text(p.ra), oc / rc, "<= 0.5", oc / rc <= 0.5);
            row(("peak memory while playing, " + what + " (MiB)").c_str(), fmt("%.1f", op),
                "RetroArch " + fmt("%.1f", rp), op / rp, "<= 0.9", op / rp <= 0.9);
        }
        row(("CPU while playing, " + what + ", Sharp (cores)").c_str(), cpu_text(p.ours),
            "bare SDL+GL at 60 Hz " + fmt("%.3f", fc), oc / fc, "-", true);
    }

    // Equal work: pictures presented and CPU per picture presented, on the moving picture.
    if (have_retroarch) {
        const Runs& ours_sharp = playing[1].ours;
        const Runs& ra_plain = playing[1].ra;
        const double os_ = ours_sharp.median_of(&Load::shown), om = ours_smooth.median_of(&Load::shown);
        const double rp_ = ra_plain.median_of(&Load::shown), rm = ra_smooth.median_of(&Load::shown);
        row("pictures shown a second, moving picture, Sharp / Smooth", fmt("%.1f", os_) + " / " + fmt("%.1f", om),
            "RetroArch " + fmt("%.1f", rp_) + " / video_smooth " + fmt("%.1f", rm), om / rm, "-", true);
        const double sharp_ms = ours_sharp.median_ms_per_shown(), smooth_ms = ours_smooth.median_ms_per_shown();
        const double ra_ms = ra_smooth.median_ms_per_shown(), ra_plain_ms = ra_plain.median_ms_per_shown();
        row("CPU per shown frame, Smooth (ms)", fmt("%.2f", smooth_ms), "RetroArch video_smooth " + fmt("%.2f", ra_ms),
            smooth_ms / ra_ms, "<= 1.0", smooth_ms > 0 && ra_ms > 0 && smooth_ms / ra_ms <= 1.0);
        row("CPU per shown frame, Sharp (ms)", fmt("%.2f", sharp_ms), "RetroArch video_smooth " + fmt("%.2f", ra_ms),
            sharp_ms / ra_ms, "<= 1.1", sharp_ms > 0 && ra_ms > 0 && sharp_ms / ra_ms <= 1.1);
        row("CPU per shown frame, Sharp (ms)", fmt("%.2f", sharp_ms),
            "RetroArch as it comes " + fmt("%.2f", ra_plain_ms), sharp_ms / ra_plain_ms, "-", true);

        // The conditions: both windows 980 x 800 in every run, Start reached RetroArch's window.
        std::vector<Runs*> all_ours = {&playing[0].ours, &playing[1].ours, &ours_smooth};
        std::vector<Runs*> all_ra = {&playing[0].ra, &playing[1].ra, &ra_smooth};
        auto sizes_ok = [](const std::vector<Runs*>& runs) {
            for (const Runs* r : runs)
                if (!r->all([](const Load& x) { return x.size == "980 x 800"; })) return false;
            return true;
        };
        const std::string ours_size = playing[1].ours.loads.back().size, ra_size = ra_smooth.loads.back().size;
        row("window's real size (xwininfo), every run", ours_size.empty() ? "none" : ours_size,
            "RetroArch " + (ra_size.empty() ? std::string("none") : ra_size), 1.0, "980 x 800 both",
            sizes_ok(all_ours) && sizes_ok(all_ra));
        bool focused = true;
        for (const Runs* r : all_ra) focused = focused && r->all([](const Load& x) { return x.focused; });
        row("same input: Start held 0.17 s at 0.5 s", "test script", "RetroArch: Return in its focused window", 1.0,
            "both", focused);
    }

    // The home screen with nothing moving.
    std::vector<double> home_cpu;
    for (int i = 0; i < rounds; ++i)
        home_cpu.push_back(measure_load(launcher_command(l, ""), kOurTitle, false, 2.0, 5.0).cpu);
    const double hc = median(home_cpu);
    row("CPU on the idle home screen (cores)", fmt("%.3f", hc), "one core 1.000", hc, "<= 0.25", hc <= 0.25);

    // Audio pacing, from the layout so that Nestopia is the core beside the executable.
    {
        Command c = launcher_command(l, "", {}, l.moving_home);  // a new picture every frame
        c.argv = {l.bin + "/compare-bench", "--audio-pacing", "40"};
        const std::string out = l.root + "/pacing.txt";
        c.env.push_back("VIGIL_PACING_OUT=" + out);
        const double ok = run_to_exit(c);
        std::ifstream f(out);
        double fps = 0, ratio = 0, shown = 0;
        int under = -1, rate = 0;
        if (ok > 0 && (f >> fps >> ratio >> under >> rate >> shown)) {
            const double off = (ratio - 1.0) * 100.0;
            row("audio-paced frames vs device consumption (produced/consumed)", fmt("%.2f fps", fps),
                "device at " + std::to_string(rate) + " Hz, " + std::to_string(under) + " underruns", ratio,
                "|1 - x| <= 0.001, 0 underruns", std::abs(off) <= 0.1 && under == 0);
            row("frames shown / frames emulated (the loop in-process)", fmt("%.4f", shown), "every frame 1.0", shown,
                ">= 0.99", shown >= 0.99);
        } else {
            row("audio-paced frames vs device consumption (produced/consumed)", "failed", "-", 0, "-", false);
        }
    }

    std::error_code ec;
    fs::remove_all(l.root, ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--audio-pacing") == 0) {
        const char* out = getenv("VIGIL_PACING_OUT");
        if (out != nullptr && freopen(out, "w", stdout) == nullptr) return 1;
        return audio_pacing(std::atof(argv[2]));
    }
    int rounds = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    return compare(rounds);
}
