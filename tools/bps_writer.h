// Writing BPS numbers and words: shared by the stand-in patch generator and the patcher's tests.
#pragma once
#include <cstdint>
#include <vector>

// BPS's variable-length number: seven bits a byte, low first, the last byte marked by its top bit,
// each continuation carrying an implied +1.
inline void put_number(std::vector<uint8_t>& out, uint64_t v) {
    for (;;) {
        const uint8_t x = v & 0x7F;
        v >>= 7;
        if (v == 0) {
            out.push_back(0x80 | x);
            return;
        }
        out.push_back(x);
        --v;
    }
}

inline void put_le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
