// CRC-32 with tables built once per process, eight bytes per step ("slicing by 8").
#include "rom/crc32.h"

namespace {

// crc_tables[0] is the classic byte table; crc_tables[k][i] is the register after byte i followed
// by k zero bytes, so eight table look-ups fold eight bytes at once.
uint32_t crc_tables[8][256];
bool crc_table_built = false;

void build_table() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
        crc_tables[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k)
            crc_tables[k][i] = crc_tables[0][crc_tables[k - 1][i] & 0xFFu] ^ (crc_tables[k - 1][i] >> 8);
    crc_table_built = true;
}

uint32_t load_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

uint32_t crc32_update(const void* data, uint64_t length, uint32_t previous) {
    if (!crc_table_built) build_table();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t reg = ~previous;
    const uint32_t(&t)[8][256] = crc_tables;
    for (; length >= 8; length -= 8, p += 8) {
        const uint32_t a = load_le32(p) ^ reg, b = load_le32(p + 4);
        reg = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
              t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    }
    for (; length > 0; --length, ++p) reg = t[0][(reg ^ *p) & 0xFFu] ^ (reg >> 8);
    return ~reg;
}
