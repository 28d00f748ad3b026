// The launcher side by side with real alternatives, in one run, under the same display and the same
// SDL audio driver: RetroArch with the same core (Debian's Nestopia) and the same ROM (the installed
// stand-in game, or its variant whose picture changes every frame), and a bare SDL + OpenGL program
// that opens the same window (the floor).
// Figures: start-up to the first game frame and exit, CPU while playing and peak memory while
// playing (on the still title picture and on the picture changing every frame), CPU on the idle home screen, and the audio-paced frame rate against what the audio
// device consumes. Runs are alternated and medians taken. Each figure is one line
//   ROW <tab> figure <tab> launcher <tab> baseline <tab> ratio <tab> goal <tab> met
// for tools/bench.sh's table. Everything it makes lives in one temporary folder, removed at the end.
//
// [SECTION] Processes and measurements
// [SECTION] The layout: launcher, core, game, RetroArch's configuration
// [SECTION] Audio pacing (in-process, run from the layout)
// [SECTION] Figures
#include <SDL.h>
#include <signal.h>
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

struct Load {
    double cpu = -1;   // fraction of one core over the window
    double peak = -1;  // MiB
};

// Starts the process, lets it settle, then measures its CPU over `span` seconds.
Load measure_load(const Command& c, double settle, double span) {
    const pid_t pid = spawn(c);
    Load load;
    if (pid <= 0) return load;
    sleep_seconds(settle);
    const double a = cpu_seconds(pid);
    const auto t = Clock::now();
    sleep_seconds(span);
    const double b = cpu_seconds(pid);
    const double elapsed = seconds_since(t);
    load.peak = peak_mib(pid);
    if (a >= 0 && b >= 0 && waitpid(pid, nullptr, WNOHANG) == 0) load.cpu = (b - a) / elapsed;
    stop(pid);
    return load;
}

// [SECTION] The layout: launcher, core, game, RetroArch's configuration

// Two homes with the game installed: `home` with the stand-in game (its title picture is still
// but for the boxes of held buttons), `moving_home` with its variant whose picture scrolls every
// frame (`moving_rom`, the same CRC-32, so the launcher takes it as the installed game).
struct Layout {
    std::string root, bin, home, moving_home, ra, rom, moving_rom;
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

Command retroarch_command(const Layout& l, std::vector<std::string> extra = {}, std::string rom = "") {
    if (rom.empty()) rom = l.rom;
    Command c;
    c.argv = {VIGIL_RETROARCH, "--config", l.ra + "/retroarch.cfg", "-L", l.bin + "/nestopia_libretro.so", rom};
    c.argv.insert(c.argv.end(), extra.begin(), extra.end());
    c.env = {"HOME=" + l.ra, "XDG_CONFIG_HOME=" + l.ra, "SDL_AUDIODRIVER=dummy"};
    return c;
}

Command floor_command(const char* mode) {
    Command c;
    c.argv = {VIGIL_FLOOR, mode};
    return c;
}

// RetroArch as a player would run it for this game, in the launcher's window size, with audio
// and video sync, through SDL's audio (the same dummy driver as the launcher), no menu, no network,
// nothing written outside its folder.
void write_retroarch_config(const Layout& l) {
    std::ofstream f(l.ra + "/retroarch.cfg");
    const char* settings[][2] = {
        {"video_driver", "gl"}, {"audio_driver", "sdl2"}, {"audio_sync", "true"}, {"video_vsync", "true"},
        {"menu_driver", "null"}, {"input_driver", "x"}, {"joypad_driver", "null"},
        {"network_cmd_enable", "false"}, {"stdin_cmd_enable", "false"}, {"config_save_on_exit", "false"},
        {"video_fullscreen", "false"}, {"pause_nonactive", "false"}, {"video_shader_enable", "false"},
        {"video_font_enable", "false"}, {"cheevos_enable", "false"}, {"discord_allow", "false"},
        {"video_window_custom_size_enable", "true"}, {"video_window_width", "980"},
        {"video_window_height", "800"}, {"history_list_enable", "false"},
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
    write_retroarch_config(l);
    if (!fs::exists(l.rom)) return false;
    l.moving_home = l.root + "/moving-home";
    l.moving_rom = l.root + "/moving.nes";
    fs::copy(l.home, l.moving_home, fs::copy_options::recursive, ec);
    if (!ec) fs::copy_file(VIGIL_STANDIN_MOVING, l.moving_rom, ec);
    if (!ec)
        fs::copy_file(VIGIL_STANDIN_MOVING, l.pref(l.moving_home) + "The Vigil of Embers.nes",
                      fs::copy_options::overwrite_existing, ec);
    return !ec;
}

// [SECTION] Audio pacing (in-process, run from the layout)

std::atomic<uint64_t> device_frames{0};
std::atomic<int> underruns{0};
std::atomic<bool> counting{false};

void tap(void*, const int16_t*, int frames, int) {
    if (!counting.load()) return;
    device_frames += uint64_t(frames);
    // After the device took its buffer the game's stream is empty only when it ran dry.
    if (emu_audio_stream != nullptr && platform_audio_queued(emu_audio_stream) == 0) ++underruns;
}

// The launcher's frame stepping and drawing, as its loop runs them, on the installed game in the
// core beside this executable, for `seconds` after one second of warm-up. Prints
// "<emulator frames per second> <stream samples produced per sample consumed> <underruns>
// <device rate>".
int audio_pacing(double seconds) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("pacing", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 980, 800,
                                          SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr || !gl_renderer_init()) return 1;
    const bool vsync = SDL_GL_SetSwapInterval(1) == 0;
    SDL_DisplayMode mode;
    const int hz = SDL_GetCurrentDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0;
    settings_load(Settings);
    std::string error;
    if (!emu_start(error) || emu_audio_stream == nullptr) {
        std::fprintf(stderr, "no game or no sound: %s\n", error.c_str());
        return 1;
    }
    platform_audio_set_tap(tap, nullptr);
    app_state.screen = SCREEN_GAME;
    app_state.focused = true;
    test_mode = true;
    app_loop_begin();
    auto fine = [] { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); };
    double next_draw = fine();
    const auto start = Clock::now();
    uint64_t frames0 = 0;
    int queued0 = 0;
    double t0 = 0;
    for (int iteration = 0;; ++iteration) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        const bool running = app_update(iteration);
        uint32_t w = 0, h = 0;
        uint64_t counter = 0;
        emu_get_frame(w, h, counter);
        const double t = seconds_since(start);
        if (!counting.load() && t >= 1.0) {  // after the first second: the queue has filled
            platform_audio_lock(emu_audio_stream);
            queued0 = platform_audio_queued(emu_audio_stream);
            counting = true;
            platform_audio_unlock(emu_audio_stream);
            frames0 = counter;
            t0 = t;
        } else if (counting.load() && t >= 1.0 + seconds) {
            platform_audio_lock(emu_audio_stream);
            const int queued1 = platform_audio_queued(emu_audio_stream);
            counting = false;
            platform_audio_unlock(emu_audio_stream);
            const double consumed = double(device_frames.load()) * core_sample_rate / platform_audio_device_rate();
            const double produced = consumed + double(queued1 - queued0) / 4.0;
            std::printf("%.4f %.6f %d %d\n", double(counter - frames0) / (t - t0), produced / consumed,
                        underruns.load(), platform_audio_device_rate());
            break;
        }
        gl_clear_window(980, 800);
        gl_draw_game_frame(980, 800);
        SDL_GL_SwapWindow(window);
        const double s = app_sleep_after_swap(vsync, running, fine(), app_refresh_period(hz), next_draw);
        if (s > 0) sleep_seconds(s);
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

    // Playing: the game with Start pressed (its tune plays), after two seconds to settle, over five
    // seconds; once on the stand-in game, whose title picture stays still, and once on its variant
    // whose picture changes every frame. RetroArch runs the same ROM each time.
    struct Playing {
        const char* what;
        std::string home, rom;
        std::vector<double> ours, ra, ours_peak, ra_peak;
    } playing[] = {{"still title picture", l.home, l.rom, {}, {}, {}, {}},
                   {"picture changing every frame", l.moving_home, l.moving_rom, {}, {}, {}, {}}};
    std::vector<double> floor_cpu;
    for (int i = 0; i < rounds; ++i) {
        for (Playing& p : playing) {
            const Load a = measure_load(launcher_command(l, "0:play;30:pad=8;40:pad=0", {}, p.home), 2.0, 5.0);
            p.ours.push_back(a.cpu);
            p.ours_peak.push_back(a.peak);
            if (have_retroarch) {
                const Load b = measure_load(retroarch_command(l, {}, p.rom), 2.0, 5.0);
                p.ra.push_back(b.cpu);
                p.ra_peak.push_back(b.peak);
            }
        }
        floor_cpu.push_back(measure_load(floor_command("loop"), 2.0, 5.0).cpu);
    }
    const double fc = median(floor_cpu);
    for (const Playing& p : playing) {
        const double oc = median(p.ours), rc = median(p.ra), op = median(p.ours_peak), rp = median(p.ra_peak);
        const std::string what = p.what;
        if (have_retroarch) {
            row(("CPU while playing, " + what + " (cores)").c_str(), fmt("%.3f", oc), "RetroArch " + fmt("%.3f", rc),
                oc / rc, "<= 0.5", oc / rc <= 0.5);
            row(("peak memory while playing, " + what + " (MiB)").c_str(), fmt("%.1f", op),
                "RetroArch " + fmt("%.1f", rp), op / rp, "<= 0.9", op / rp <= 0.9);
        }
        row(("CPU while playing, " + what + " (cores)").c_str(), fmt("%.3f", oc),
            "bare SDL+GL at 60 Hz " + fmt("%.3f", fc), oc / fc, "-", true);
    }

    // The home screen with nothing moving.
    std::vector<double> home_cpu;
    for (int i = 0; i < rounds; ++i) home_cpu.push_back(measure_load(launcher_command(l, ""), 2.0, 5.0).cpu);
    const double hc = median(home_cpu);
    row("CPU on the idle home screen (cores)", fmt("%.3f", hc), "one core 1.000", hc, "<= 0.25", hc <= 0.25);

    // Audio pacing, from the layout so that Nestopia is the core beside the executable.
    {
        Command c = launcher_command(l, "");
        c.argv = {l.bin + "/compare-bench", "--audio-pacing", "40"};
        const std::string out = l.root + "/pacing.txt";
        c.env.push_back("VIGIL_PACING_OUT=" + out);
        const double ok = run_to_exit(c);
        std::ifstream f(out);
        double fps = 0, ratio = 0;
        int under = -1, rate = 0;
        if (ok > 0 && (f >> fps >> ratio >> under >> rate)) {
            const double off = (ratio - 1.0) * 100.0;
            row("audio-paced frames vs device consumption (produced/consumed)", fmt("%.2f fps", fps),
                "device at " + std::to_string(rate) + " Hz, " + std::to_string(under) + " underruns", ratio,
                "|1 - x| <= 0.001, 0 underruns", std::abs(off) <= 0.1 && under == 0);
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
