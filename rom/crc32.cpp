// CRC-32 with a table built once per process.
#include "rom/crc32.h"

namespace {

uint32_t crc_table[256];
bool crc_table_built = false;

void build_table() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
        crc_table[i] = c;
    }
    crc_table_built = true;
}

}  // namespace

uint32_t crc32_update(const void* data, uint64_t length, uint32_t previous) {
    if (!crc_table_built) build_table();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t reg = ~previous;
    for (uint64_t i = 0; i < length; ++i) reg = crc_table[(reg ^ p[i]) & 0xFFu] ^ (reg >> 8);
    return ~reg;
}
