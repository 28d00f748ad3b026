// The player's language: Portuguese or English, decided once per run from the system locale.
#pragma once

// True for Portuguese. Call after SDL_Init; the first call asks SDL, later calls are free.
bool lang_is_portuguese();
