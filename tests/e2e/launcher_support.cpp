// Running the built launcher as a child process in a temporary home.
#include "launcher_support.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "video/gl.h"

extern char** environ;

namespace fs = std::filesystem;

std::string launcher_path() { return VIGIL_LAUNCHER; }
std::string standin_base_rom() { return VIGIL_STANDIN_BASE; }

std::string LauncherHome::pref() const {
    const std::string p = dir.path + "data/TERVIK/The Vigil of Embers/";
    fs::create_directories(p);
    return p;
}

std::string LauncherHome::shots() const {
    const std::string p = dir.path + "shots";
    fs::create_directories(p);
    return p;
}

LauncherRun LauncherHome::run(const std::string& script, const std::vector<std::string>& args) const {
    for (const char* sub : {"data", "config", "cache"}) fs::create_directories(dir.path + sub);
    LauncherRun r;
    r.args = args;
    r.env = {
        {"XDG_DATA_HOME", dir.path + "data"},   {"XDG_CONFIG_HOME", dir.path + "config"},
        {"XDG_CACHE_HOME", dir.path + "cache"}, {"SDL_AUDIODRIVER", "dummy"},
        {"MESA_SHADER_CACHE_DISABLE", "true"},  {"VIGIL_TESTE", ""},
        {"VIGIL_ROTEIRO", script},              {"VIGIL_SAIDA", shots()},
    };
    r.cwd = dir.path;
    return r;
}

void LauncherHome::install() const {
    fs::copy(installed_pref(), pref(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

pid_t launcher_spawn(const LauncherRun& run) {
    // Everything exec needs is built before the fork.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq != nullptr) env[std::string(*e, eq - *e)] = eq + 1;
    }
    for (const auto& kv : run.env) env[kv.first] = kv.second;
    for (const std::string& name : run.unset) env.erase(name);
    std::vector<std::string> env_text;
    for (const auto& kv : env) env_text.push_back(kv.first + "=" + kv.second);
    std::vector<char*> envp;
    for (std::string& t : env_text) envp.push_back(&t[0]);
    envp.push_back(nullptr);
    std::vector<std::string> args = {run.exe.empty() ? launcher_path() : run.exe};
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A group of its own, so that a timeout also ends what the launcher started (SDL's
        // message-box helper, the recorder child), and an end with the test process.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(125);
        if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) _exit(126);
        if (!run.output.empty()) {
            const int fd = open(run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(126);
            close(fd);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    EXPECT_GT(pid, 0) << "fork failed";
    if (pid > 0) setpgid(pid, pid);  // also here: the group exists before any kill below
    return pid;
}

int launcher_wait(pid_t pid, int timeout_ms, bool kill_on_timeout) {
    if (pid <= 0) return -1;  // never waitpid(-1) or kill(-1)
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout_ms);
    if (!ended && !kill_on_timeout) return -1;
    if (!ended) {
        kill(-pid, SIGKILL);  // the launcher's whole group: no helper outlives the test
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int launcher_run(const LauncherRun& run, int timeout_ms) { return launcher_wait(launcher_spawn(run), timeout_ms); }

const std::string& installed_pref() {
    // Lives to the end of the process, whose exit removes its folder.
    static std::unique_ptr<LauncherHome> home;
    static std::string pref;
    if (home == nullptr) {
        home.reset(new LauncherHome());
        pref = home->pref();
        // The installation starts the title-music recorder, and the running launcher moves its
        // result into place; a copy without it would start another recorder in every run.
        const pid_t pid = launcher_spawn(home->run("", {standin_base_rom()}));
        EXPECT_TRUE(wait_until([] { return file_exists(pref + "menu.wav"); }, 60000)) << "no title music";
        if (pid > 0) kill(pid, SIGTERM);  // a quit event
        EXPECT_EQ(launcher_wait(pid, 20000), 0);
        std::error_code ec;
        fs::remove(pref + "config.ini", ec);
    }
    return pref;
}

Shot load_shot(const std::string& path) {
    Shot shot;
    SDL_Surface* raw = SDL_LoadBMP(path.c_str());
    if (raw == nullptr) return shot;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    if (rgba == nullptr) return shot;
    shot.width = rgba->w;
    shot.height = rgba->h;
    shot.rgba.resize((size_t)rgba->w * rgba->h * 4);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&shot.rgba[(size_t)y * rgba->w * 4], (const uint8_t*)rgba->pixels + (size_t)y * rgba->pitch,
                    (size_t)rgba->w * 4);
    SDL_FreeSurface(rgba);
    return shot;
}

const uint8_t* game_pixel(const Shot& shot, double fx, double fy) {
    const GlRect r = gl_output_rect(shot.width, shot.height, 256, 224, true, false);
    const int top = shot.height - (r.y + r.height);  // GL's rectangle is counted from the bottom
    const int x = r.x + (int)(fx / 256.0 * r.width);
    const int y = top + (int)(fy / 224.0 * r.height);
    return shot.at(x, y);
}

// The core draws box `id` at (16 + 14 id, 204) of its 240-line picture, 12 pixels square; the
// launcher's overscan setting drops the top 8 lines.
bool pad_box_lit(const Shot& shot, int id) {
    const uint8_t* p = game_pixel(shot, 16 + 14 * id + 6, 196 + 6);
    return p[0] > 0xE0 && p[1] > 0xE0 && p[2] > 0xE0;
}
bool pad_box_dark(const Shot& shot, int id) {
    const uint8_t* p = game_pixel(shot, 16 + 14 * id + 6, 196 + 6);
    return p[0] < 0x40 && p[1] < 0x40 && p[2] < 0x40;
}

std::string ini_value(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
    }
    return "";
}

std::string read_text(const std::string& path) {
    const std::vector<uint8_t> bytes = slurp(path);
    return std::string(bytes.begin(), bytes.end());
}
