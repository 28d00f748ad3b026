// ROM installation: verifies the player's base ROM, patches it with the embedded "hack.bps" and
// stores "original.nes" and "The Vigil of Embers.nes" in the preferences folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The base game the patch needs, as the wrong-ROM message and the first-run card show it.
inline constexpr const char* required_rom_name = "Morrowgate III - Vorlath's Bane (USA)";
inline constexpr const char* required_rom_crc = "ED2465BE";
inline constexpr uint32_t required_rom_crc_value = 0xED2465BEu;
inline constexpr size_t required_rom_size = 393216;  // headerless: 256 KiB PRG + 128 KiB CHR
// The header "original.nes" and the patch's source image carry, whatever the player's file had.
inline constexpr uint8_t rom_canonical_header[16] = {0x4E, 0x45, 0x53, 0x1A, 0x10, 0x10, 0x50, 0x00,
                                                     0, 0, 0, 0, 0, 0, 0, 0};
// Files (and archive entries) larger than this are refused unread: the ROM is 393,232 bytes.
inline constexpr uint64_t rom_max_file_size = 64ull * 1024 * 1024;

// Installs the bytes of one file (an iNES image with or without its 16-byte header). True when
// both files were written; false with `error` replaced by the message in the player's language.
// Nothing is written unless the patch produced a verified result.
bool rom_install(const std::vector<uint8_t>& file, std::string& error);

// Once per start: true when an intact installed game exists at the end of the call. Rebuilds the
// installed game silently from "original.nes" when it is missing or does not match the patch.
bool rom_check_installed();

// Reads the player's file (a .nes, or a .zip holding one), then installs it as rom_install does.
// False with `error` replaced by the message in the player's language.
bool rom_install_from_file(const std::string& path, std::string& error);
