// A child for the process tests: "exit N", "sleep MS", "echo ARGS..." (each argument followed by a
// NUL byte, so any character survives), "stdin" (prints how many bytes standard input held),
// "touch-after MS PATH" (creates PATH after MS milliseconds). Started under the name "zenity" or
// "kdialog" it stands in for a dialog program: it writes its arguments (each followed by a NUL
// byte) to the file $VIGIL_FAKE_ARGS, prints $VIGIL_FAKE_ANSWER and exits with $VIGIL_FAKE_CODE.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

static void sleep_ms(const char* ms) { std::this_thread::sleep_for(std::chrono::milliseconds(atoi(ms))); }

static int fake_dialog(int argc, char** argv) {
    const char* args = getenv("VIGIL_FAKE_ARGS");
    const char* answer = getenv("VIGIL_FAKE_ANSWER");
    const char* code = getenv("VIGIL_FAKE_CODE");
    FILE* f = args ? fopen(args, "wb") : nullptr;
    if (!f) return 102;
    for (int i = 1; i < argc; i++) fwrite(argv[i], 1, strlen(argv[i]) + 1, f);
    fclose(f);
    if (answer) fputs(answer, stdout);
    return code ? atoi(code) : 0;
}

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>
#include <vector>

// The arguments as the parent passed them, in UTF-8 (main's own are in the system's code page),
// and standard output in binary mode, so that what is echoed arrives byte for byte.
static int utf8_main(int argc, char** argv);
int main(int, char**) {
    _setmode(_fileno(stdout), _O_BINARY);
    int argc = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; wide && i < argc; i++) {
        int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(n > 0 ? (size_t)n : 1, '\0');
        if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &arg[0], n, nullptr, nullptr);
        arg.resize(strlen(arg.c_str()));
        args.push_back(arg);
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    return utf8_main((int)args.size(), argv.data());
}
#define main utf8_main
#endif

int main(int argc, char** argv) {
    const char* base = strrchr(argv[0], '/');
    base = base ? base + 1 : argv[0];
    if (!strcmp(base, "zenity") || !strcmp(base, "kdialog")) return fake_dialog(argc, argv);
    if (argc < 2) return 100;
    const char* mode = argv[1];
    if (!strcmp(mode, "exit") && argc == 3) return atoi(argv[2]);
    if (!strcmp(mode, "sleep") && argc == 3) {
        sleep_ms(argv[2]);
        return 0;
    }
    if (!strcmp(mode, "echo")) {
        for (int i = 2; i < argc; i++) fwrite(argv[i], 1, strlen(argv[i]) + 1, stdout);
        return 0;
    }
    if (!strcmp(mode, "stdin")) {
        long n = 0;
        while (fgetc(stdin) != EOF) n++;
        printf("%ld", n);
        return 0;
    }
    if (!strcmp(mode, "touch-after") && argc == 4) {
        sleep_ms(argv[2]);
        FILE* f = fopen(argv[3], "wb");
        if (!f) return 101;
        fclose(f);
        return 0;
    }
    return 100;
}
