// CRC-32 (ISO-HDLC: the zlib/PNG/zip one): reflected polynomial 0xEDB88320, used by every check
// of the ROM installation.
#pragma once
#include <cstdint>

// CRC-32 of `length` bytes at `data`, continued from `previous` (0 for a fresh CRC); with length 0
// the result is `previous` itself. Its tables are constants, so any thread may call it.
uint32_t crc32_update(const void* data, uint64_t length, uint32_t previous);
