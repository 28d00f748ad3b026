// Process entry: hands the command line, as UTF-8, to app_main.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "app/app.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/text.h"

// The Windows GUI entry: the UTF-16 command line becomes a UTF-8 argv, as SDL's own entry does.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int argc = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; wide != nullptr && i < argc; ++i) args.push_back(platform_utf8(wide[i]));
    if (wide != nullptr) LocalFree(wide);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    SDL_SetMainReady();
    return app_main((int)args.size(), argv.data());
}
#else
int main(int argc, char** argv) {
    SDL_SetMainReady();
    return app_main(argc, argv);
}
#endif
