// Data files built into the executable, served by exact file name.
#pragma once
#include <cstdint>

// A read-only view of a built-in file; data is null and len 0 for a name not in the table.
// The bytes live for the whole run; nothing may write to or free them.
struct EmbeddedFile {
    const unsigned char* data;
    uint64_t len;
};

// Looks `name` up byte for byte ("hack.bps", "musica.json", "fundo.png", "logo.png",
// "PlayfairDisplaySC-Regular.ttf", "icon.bmp"). Any thread, any time; copies nothing.
EmbeddedFile embedded_file(const char* name);
