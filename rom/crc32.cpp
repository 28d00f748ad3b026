// CRC-32 with constant tables made at compile time, eight bytes per step ("slicing by 8").
#include "rom/crc32.h"

namespace {

// t[0] is the classic byte table; t[k][i] is the register after byte i followed by k zero bytes,
// so eight table look-ups fold eight bytes at once.
struct CrcTables {
    uint32_t t[8][256];
};

constexpr CrcTables make_tables() {
    CrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
        tables.t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k)
            tables.t[k][i] = tables.t[0][tables.t[k - 1][i] & 0xFFu] ^ (tables.t[k - 1][i] >> 8);
    return tables;
}

constexpr CrcTables crc_tables = make_tables();
static_assert(crc_tables.t[0][1] == 0x77073096u, "the reflected 0xEDB88320 table");

uint32_t load_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

uint32_t crc32_update(const void* data, uint64_t length, uint32_t previous) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t reg = ~previous;
    const uint32_t(&t)[8][256] = crc_tables.t;
    for (; length >= 8; length -= 8, p += 8) {
        const uint32_t a = load_le32(p) ^ reg, b = load_le32(p + 4);
        reg = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
              t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    }
    for (; length > 0; --length, ++p) reg = t[0][(reg ^ *p) & 0xFFu] ^ (reg >> 8);
    return ~reg;
}
