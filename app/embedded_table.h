// The generated table behind embedded_file: one entry per built-in file, ended by a null name.
#pragma once
#include <cstdint>

struct EmbeddedTableEntry {
    const char* name;
    const unsigned char* data;
    uint64_t len;
};

extern const EmbeddedTableEntry embedded_table[];
