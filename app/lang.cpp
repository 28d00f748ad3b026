// Language choice from SDL's preferred locales.
#include "app/lang.h"

#include <SDL.h>

namespace {
int lang_cache = -1;  // -1 undecided, 1 Portuguese, 0 English
}

bool lang_is_portuguese() {
    if (lang_cache >= 0) return lang_cache == 1;
    // Portuguese unless the system says otherwise: the answer is final even when the query fails.
    lang_cache = 1;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (locales) {
        // SDL 2 ends the list with an entry whose language is null; the first entry decides.
        if (locales[0].language) lang_cache = SDL_strncasecmp(locales[0].language, "pt", 2) == 0 ? 1 : 0;
        SDL_free(locales);
    }
    return lang_cache == 1;
}
