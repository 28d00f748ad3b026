// The Windows branches: the preferences folder under %APPDATA%, the executable's path and folder
// from a folder whose name is not ASCII (run as a child started through CreateProcessW), files and
// their replacement and ROM installation under such names, the dialog's owner window and its closing
// at shut-down, and the fonts from %WINDIR%.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <shlobj.h>
#include <windows.h>
#include <SDL_syswm.h>  // after windows.h, which it would include leaner

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "app/paths.h"
#include "platform/dialog.h"
#include "platform/exe_path.h"
#include "platform/files.h"
#include "platform/process.h"
#include "rom/rom.h"
#include "rom_fixtures.h"
#include "ui/ui.h"
#include "video/gl.h"

namespace fs = std::filesystem;

namespace {

const char* const kOddFolder = u8"Pasta com espaços çãõ ✓";

std::string utf8(const std::wstring& w) { return fs::path(w).u8string(); }

std::string this_program() {
    wchar_t buf[4096];
    DWORD n = GetModuleFileNameW(nullptr, buf, 4096);
    return utf8(std::wstring(buf, n));
}

}  // namespace

TEST(WindowsPaths, PreferencesFolderUnderAppData) {
    wchar_t appdata[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appdata), S_OK);
    const std::string expected = utf8(appdata) + "\\TERVIK\\The Vigil of Embers\\";
    EXPECT_EQ(pref_path(), expected);
    EXPECT_TRUE(fs::is_directory(fs::u8path(expected)));
    EXPECT_EQ(installed_rom_path(), expected + "The Vigil of Embers.nes");
}

// The test program copied (with SDL2.dll) into a folder with spaces and non-ASCII characters and
// started from there: it must find itself and its folder there.
TEST(WindowsPaths, ExecutableInANonAsciiFolder) {
    TempDir dir;
    const fs::path folder = fs::u8path(dir.path + kOddFolder).make_preferred();
    fs::create_directory(folder);
    const fs::path self = fs::u8path(this_program());
    fs::copy_file(self, folder / self.filename());
    fs::copy_file(self.parent_path() / "SDL2.dll", folder / "SDL2.dll");
    const std::string copy = (folder / self.filename()).u8string();
    const std::string report = dir.path + "report.txt";
    PlatformProcess* p = platform_process_spawn(
        {copy, "--gtest_also_run_disabled_tests", "--gtest_filter=WindowsChild.DISABLED_ReportPaths", report});
    ASSERT_NE(p, nullptr);
    int code = -1;
    ASSERT_TRUE(platform_process_wait(p, true, &code));
    platform_process_destroy(p);
    EXPECT_EQ(code, 0);
    const Bytes text = slurp(report);
    EXPECT_EQ(std::string(text.begin(), text.end()), copy + "\n" + folder.u8string() + "\\\n");
}

// Run only as the child above: writes its executable path and base folder to the file named by
// its last argument.
TEST(WindowsChild, DISABLED_ReportPaths) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    ASSERT_GE(argc, 2);
    const std::string report = utf8(argv[argc - 1]);
    LocalFree(argv);
    spit(report, platform_exe_path("fallback") + "\n" + base_path() + "\n");
}

TEST(WindowsFiles, NonAsciiNamesReadWriteAndReplace) {
    TempDir dir;
    const std::string folder = dir.path + kOddFolder;
    fs::create_directory(fs::u8path(folder));
    const std::string file = folder + u8"\\salvação.srm";
    ASSERT_TRUE(write_file_atomic(file, "first", 5));
    ASSERT_TRUE(write_file_atomic(file, "second", 6));  // over the existing file
    std::vector<uint8_t> out;
    ASSERT_TRUE(read_file(file, out, 1024));
    EXPECT_EQ(std::string(out.begin(), out.end()), "second");
    for (const std::string& name : platform_list_regular_files(folder))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " was left behind";
}

// The new content replaces the old in one step: someone looking at the file while it is rewritten
// finds the old one or the new one, never a torn one, and the name never goes missing. (Windows
// refuses to open a file for the instant its renamer holds it; the name itself must stay.)
TEST(WindowsFiles, ReplacementNeverLeavesTheNameEmpty) {
    TempDir dir;
    const std::string p = dir.path + u8"vigília.bin";
    const std::string a(512, 'a'), b(512, 'b');
    ASSERT_TRUE(write_file_atomic(p, a.data(), a.size()));
    std::atomic<bool> stop{false};
    std::atomic<int> missing{0}, torn{0}, looks{0};
    std::thread watcher([&] {
        while (!stop) {
            std::vector<uint8_t> bytes;
            if (!read_file(p, bytes, 1024)) {
                if (!file_exists(p)) missing++;
            } else if (bytes.size() != 512 || (bytes[0] != 'a' && bytes[0] != 'b') ||
                       std::count(bytes.begin(), bytes.end(), bytes[0]) != 512) {
                torn++;
            }
            looks++;
        }
    });
    for (int i = 0; i < 100; i++) {
        const std::string& next = i % 2 ? a : b;
        EXPECT_TRUE(write_file_atomic(p, next.data(), next.size())) << "write " << i;
    }
    while (looks < 200) std::this_thread::yield();
    stop = true;
    watcher.join();
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(torn, 0);
}

// A dialog shows above the window it is given (owned by it, so it cannot fall behind a full-screen
// launcher nor get a taskbar button of its own), or unowned without one; still showing at shut-down,
// it is closed and its callback gets the error answer.
TEST(WindowsDialog, OwnedByItsWindowAndClosedAtShutDown) {
    struct Answer {
        std::mutex m;
        std::condition_variable cv;
        int calls = 0;
        bool null_list = false;
    };
    static Answer answer;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* launcher = SDL_CreateWindow("launcher", 0, 0, 320, 240, 0);
    ASSERT_NE(launcher, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(launcher, &info)) << SDL_GetError();
    const struct {
        const char* label;
        SDL_Window* window;
        HWND owner;
    } cases[] = {{"the launcher's window", launcher, info.info.win.window}, {"no window", nullptr, nullptr}};
    const PlatformDialogFilter filters[] = {{"ROM (.nes, .zip)", "nes;zip"}, {"*", "*"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        answer.calls = 0;
        platform_show_open_file_dialog(
            [](void*, const char* const* files, int) {
                std::lock_guard<std::mutex> hold(answer.m);
                answer.calls++;
                answer.null_list = files == nullptr;
                answer.cv.notify_all();
            },
            nullptr, c.window, filters, 2, nullptr, false);
        // The dialog's window must be up before it is closed, or nothing would be tested. The
        // events are pumped as the launcher's loop does: an owned dialog sends its owner messages.
        HWND dialog = nullptr;
        for (int i = 0; i < 200 && !dialog; i++) {
            SDL_PumpEvents();
            Sleep(50);
            dialog = FindWindowW(nullptr, L"Open");
        }
        ASSERT_NE(dialog, nullptr) << "no dialog window appeared";
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), c.owner);
        platform_close_file_dialogs();
        std::unique_lock<std::mutex> hold(answer.m);
        EXPECT_TRUE(answer.cv.wait_for(hold, std::chrono::seconds(1), [] { return answer.calls > 0; }));
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(answer.null_list);
        hold.unlock();
        // Wine's dialog goes only as the shut-down stops waiting for it, so that wait can end with
        // its worker still under way, which refuses the next dialog; a second close, with none
        // left, allows dialogs again.
        platform_close_file_dialogs();
    }
    SDL_DestroyWindow(launcher);
    SDL_Quit();
}

using WindowsRom = RomTest;

TEST_F(WindowsRom, InstallsFromANonAsciiFolder) {
    const std::string folder = dir.path + kOddFolder;
    fs::create_directory(fs::u8path(folder));
    const std::string nes = folder + u8"\\cópia do jogo.nes";
    const std::string zip = folder + u8"\\cópia do jogo.zip";
    write_bytes(nes, standin_base());
    ASSERT_TRUE(write_zip(zip, {{u8"jogo ç.nes", standin_base(), true}}));
    for (const std::string& path : {nes, zip}) {
        SetUp();
        std::string error;
        EXPECT_TRUE(rom_install_from_file(path, error)) << path << ": " << error;
        EXPECT_EQ(installed(), standin_game()) << path;
        EXPECT_TRUE(rom_check_installed()) << path;
    }
}

// The fonts, each case in a child process of its own (the font folder is computed once per
// process): WINDIR names a folder whose Fonts\ holds the listed files, or is not set at all.
TEST(WindowsFonts, WindowsFontFolderAndTheFallbacks) {
    const struct {
        const char* label;
        bool windir;
        bool segoeui, seguisym;
        const char* expect;  // the report: font folder, then "name merge" per atlas entry up to the title font
    } cases[] = {
        {"body and symbols from WINDIR", true, true, true, "@\\Fonts\\|segoeui.ttf 0|seguisym.ttf 1|"},
        {"no symbol font: nothing merged", true, true, false, "@\\Fonts\\|segoeui.ttf 0|"},
        {"no Windows body font: DejaVu Sans, the symbols still merged", true, false, true,
         "@\\Fonts\\|DejaVuSans.ttf 0|seguisym.ttf 1|"},
        {"no WINDIR: C:\\Windows", false, false, false, "C:\\Windows\\Fonts\\|DejaVuSans.ttf 0|"},
    };
    const fs::path dejavu = "Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf";  // the Linux file, through Wine
    ASSERT_TRUE(fs::exists(dejavu));
    const std::string saved = getenv("WINDIR") ? getenv("WINDIR") : "";
    for (const auto& c : cases) {
        TempDir dir;
        const std::string windir = dir.path + kOddFolder;
        fs::create_directories(fs::u8path(windir) / "Fonts");
        if (c.segoeui) fs::copy_file(dejavu, fs::u8path(windir) / "Fonts" / "segoeui.ttf");
        if (c.seguisym) fs::copy_file(dejavu, fs::u8path(windir) / "Fonts" / "seguisym.ttf");
        set_env("WINDIR", c.windir ? windir.c_str() : "");  // an empty value removes it on Windows
        const std::string report = dir.path + "fonts.txt";
        PlatformProcess* p = platform_process_spawn({this_program(), "--gtest_also_run_disabled_tests",
                                                     "--gtest_filter=WindowsChild.DISABLED_ReportFonts", report});
        set_env("WINDIR", saved.c_str());
        ASSERT_NE(p, nullptr);
        int code = -1;
        ASSERT_TRUE(platform_process_wait(p, true, &code));
        platform_process_destroy(p);
        EXPECT_EQ(code, 0) << c.label;
        std::string expect = c.expect;
        if (expect[0] == '@') expect = windir + expect.substr(1);
        const Bytes text = slurp(report);
        EXPECT_EQ(std::string(text.begin(), text.end()), expect) << c.label;
    }
}

// Run only as the child above: starts the menus' fonts on a real GL context and writes the font
// folder and the atlas's entries before the first title font to the file named by its last argument.
TEST(WindowsChild, DISABLED_ReportFonts) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    ASSERT_GE(argc, 2);
    const std::string report = utf8(argv[argc - 1]);
    LocalFree(argv);

    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("fonts", 0, 0, 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    ASSERT_TRUE(gl_renderer_init());
    ImGui::CreateContext();
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init("#version 150");
    ASSERT_TRUE(ui_init());
    EXPECT_EQ(ImGui::GetIO().FontDefault, body_font);

    std::string text = font_folder + "|";
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    for (int i = 0; i < atlas->ConfigData.Size; ++i) {
        const std::string name = atlas->ConfigData[i].Name;
        if (i > 0 && !atlas->ConfigData[i].MergeMode) break;  // the title font comes next
        text += name.substr(0, name.find(',')) + (atlas->ConfigData[i].MergeMode ? " 1|" : " 0|");
    }
    spit(report, text);

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
