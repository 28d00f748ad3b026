// A child for the process tests: "exit N", "sleep MS", "echo ARGS..." (each argument followed by a
// NUL byte, so any character survives), "stdin" (prints how many bytes standard input held),
// "touch-after MS PATH" (creates PATH after MS milliseconds).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

static void sleep_ms(const char* ms) { std::this_thread::sleep_for(std::chrono::milliseconds(atoi(ms))); }

int main(int argc, char** argv) {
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
