// Reading back the title music the recorder writes: little-endian fields and its byte-exact header.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline uint32_t u32_at(const std::vector<uint8_t>& f, size_t off) {
    return uint32_t(f[off]) | uint32_t(f[off + 1]) << 8 | uint32_t(f[off + 2]) << 16 | uint32_t(f[off + 3]) << 24;
}
inline uint16_t u16_at(const std::vector<uint8_t>& f, size_t off) { return uint16_t(f[off] | f[off + 1] << 8); }

// The byte-exact header the recorder writes, from its three numbers.
inline void expect_header(const std::vector<uint8_t>& f, uint32_t rate, uint32_t loop_frame, uint32_t data_bytes) {
    ASSERT_EQ(f.size(), 56u + data_bytes);
    EXPECT_EQ(std::memcmp(f.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32_at(f, 4), 48 + data_bytes);
    EXPECT_EQ(std::memcmp(f.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32_at(f, 16), 16u);
    EXPECT_EQ(u16_at(f, 20), 1);
    EXPECT_EQ(u16_at(f, 22), 2);
    EXPECT_EQ(u32_at(f, 24), rate);
    EXPECT_EQ(u32_at(f, 28), rate * 4);
    EXPECT_EQ(u16_at(f, 32), 4);
    EXPECT_EQ(u16_at(f, 34), 16);
    EXPECT_EQ(std::memcmp(f.data() + 36, "loop", 4), 0);
    EXPECT_EQ(u32_at(f, 40), 4u);
    EXPECT_EQ(u32_at(f, 44), loop_frame);
    EXPECT_EQ(std::memcmp(f.data() + 48, "data", 4), 0);
    EXPECT_EQ(u32_at(f, 52), data_bytes);
}
