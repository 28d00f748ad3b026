// Start-up time of the built launcher, from exec to its first swapped frame, and the main loop's
// own time per iteration (events, script, music, pacing) without the core and GL. Each is
// reported with the minimum, median and maximum over its repetitions. Needs a display (Xvfb).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/app_state.h"
#include "app/test_mode.h"

namespace fs = std::filesystem;

namespace {

// A scratch home: XDG_* folders (the preferences folder among them) and a screenshot folder.
struct Home {
    std::string root;
    Home() {
        std::string tmpl = (fs::temp_directory_path() / "vigil-bench-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        for (const char* sub : {"/data", "/config", "/cache", "/shots"}) fs::create_directories(root + sub);
    }
    ~Home() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string pref() const { return root + "/data/TERVIK/The Vigil of Embers/"; }
};

pid_t spawn_launcher(const Home& home, const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> env_text = {
        "XDG_DATA_HOME=" + home.root + "/data", "XDG_CONFIG_HOME=" + home.root + "/config",
        "XDG_CACHE_HOME=" + home.root + "/cache", "SDL_AUDIODRIVER=dummy", "MESA_SHADER_CACHE_DISABLE=true",
        "VIGIL_TESTE=", "VIGIL_ROTEIRO=" + script, "VIGIL_SAIDA=" + home.root + "/shots"};
    for (const char* keep : {"DISPLAY", "XAUTHORITY", "HOME", "PATH"})
        if (const char* v = getenv(keep)) env_text.push_back(std::string(keep) + "=" + v);
    std::vector<char*> envp;
    for (std::string& t : env_text) envp.push_back(&t[0]);
    envp.push_back(nullptr);
    std::vector<std::string> all = {VIGIL_LAUNCHER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Installs the stand-in game and lets the launcher record the title music, once.
const Home& installed_home() {
    static std::unique_ptr<Home> home;  // removed with its folder when the program ends
    if (home == nullptr) {
        home = std::make_unique<Home>();
        const pid_t pid = spawn_launcher(*home, "", {VIGIL_STANDIN_BASE});
        for (int i = 0; i < 3000 && !fs::exists(home->pref() + "menu.wav"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    return *home;
}

// Exec to the first frame: the shot of iteration 0 is written from the back buffer just before
// its swap, and its closing is seen through inotify.
void BM_StartupToFirstSwap(benchmark::State& state) {
    const Home& home = installed_home();
    for (auto _ : state) {
        fs::remove(home.root + "/shots/first.bmp");
        const int fd = inotify_init1(IN_CLOEXEC);
        inotify_add_watch(fd, (home.root + "/shots").c_str(), IN_CLOSE_WRITE);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = spawn_launcher(home, "0:shot=first;1:quit", {});
        if (pid <= 0) {
            close(fd);
            state.SkipWithError("fork failed");
            break;
        }
        bool seen = false;
        alignas(inotify_event) char buf[4096];
        // A launcher that ends or hangs before its first frame must not block the run.
        const auto deadline = start + std::chrono::seconds(60);
        int status = 0;
        bool reaped = false;
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            pollfd pfd = {fd, POLLIN, 0};
            if (poll(&pfd, 1, 100) <= 0) {
                if (reaped) break;  // it ended, and no event came after that
                if (waitpid(pid, &status, WNOHANG) == pid) reaped = true;  // one more look
                continue;
            }
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t off = 0; off < n;) {
                const inotify_event* ev = reinterpret_cast<const inotify_event*>(buf + off);
                if (ev->len > 0 && std::strcmp(ev->name, "first.bmp") == 0) seen = true;
                off += (ssize_t)sizeof(inotify_event) + ev->len;
            }
        }
        const auto end = std::chrono::steady_clock::now();
        for (int i = 0; !reaped && seen && i < 1500; ++i) {  // it quits in its next iteration
            reaped = waitpid(pid, &status, WNOHANG) == pid;
            if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        close(fd);
        if (!seen || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the launcher did not reach its first frame");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// One iteration's own work on the running game screen, without an emulator core (no game was
// started, so no frame runs) and without drawing: two queued events, the menu request, the
// script's entries, the title music, the pad mask, the clock pacing and the cursor.
void BM_LoopIterationWithoutCoreAndGL(benchmark::State& state) {
    static Home home;
    setenv("XDG_DATA_HOME", (home.root + "/data").c_str(), 1);
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ImGui::CreateContext();
    ImGui_ImplSDL2_InitForOpenGL(window, nullptr);
    app_state = AppState();
    app_state.screen = SCREEN_GAME;
    test_mode = true;
    test_script = test_parse_script("1:pad=8;100:pad=0;200:shot=x");
    app_loop_begin();
    int iteration = 0;
    for (auto _ : state) {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&motion);
        SDL_Event key{};
        key.type = SDL_KEYUP;
        key.key.keysym.scancode = SDL_SCANCODE_X;
        SDL_PushEvent(&key);
        SDL_Event e;
        while (SDL_PollEvent(&e)) app_handle_event(e);
        benchmark::DoNotOptimize(app_update(iteration++ % 1000));
    }
    shot_name.clear();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyWindow(window);
    SDL_Quit();
}

double stat_min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double stat_max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_StartupToFirstSwap)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", stat_min)
    ->ComputeStatistics("max", stat_max)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LoopIterationWithoutCoreAndGL)
    ->Repetitions(10)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", stat_min)
    ->ComputeStatistics("max", stat_max)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
