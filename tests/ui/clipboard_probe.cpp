// Prints the X clipboard's text (as SDL reads it) to standard output, without a line feed.
#include <SDL.h>

#include <cstdio>

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    char* text = SDL_GetClipboardText();
    if (text) std::fputs(text, stdout);
    SDL_free(text);
    SDL_Quit();
    return 0;
}
