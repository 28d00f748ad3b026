// Prints the language choice of a fresh process: "pt" or "en", twice (the answer must not change).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "app/lang.h"

int main() {
    SDL_Init(0);
    bool first = lang_is_portuguese();
    // A later change of the system's locale is not followed.
    setenv("LANGUAGE", first ? "en_US" : "pt_BR", 1);
    setenv("LC_ALL", first ? "en_US" : "pt_BR", 1);
    bool second = lang_is_portuguese();
    std::printf("%s %s\n", first ? "pt" : "en", second ? "pt" : "en");
    SDL_Quit();
    return 0;
}
