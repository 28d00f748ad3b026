// Internals shared by the ROM installation's own files and its tests; not for other subsystems.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// rom_install with the patch given by the caller: rom_install passes the embedded "hack.bps"
// (a null `patch` stands for a missing one). Same checks, messages and files as rom_install.
bool rom_install_with_patch(const std::vector<uint8_t>& file, const uint8_t* patch, size_t patch_len,
                            std::string& error);

// The not-NES message in the player's language; the player's-file reader gives it to files too
// large to be a ROM at all.
const char* rom_not_nes_text();
