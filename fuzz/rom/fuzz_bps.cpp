// libFuzzer entry over bps_apply. Input: a mode byte, the source length (16-bit little-endian),
// the source, then the patch. Mode bit 0 makes the entry write the right source and patch
// CRC-32 words into the patch first, so the numbers and actions behind those checks get reached.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rom/bps.h"
#include "rom/crc32.h"

namespace {
void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t mode = data[0];
    size_t source_len = size_t(data[1]) | size_t(data[2]) << 8;
    if (source_len > size - 3) source_len = size - 3;
    const uint8_t* source = data + 3;
    std::vector<uint8_t> patch(data + 3 + source_len, data + size);
    if ((mode & 1) && patch.size() >= 16) {
        put_le32(&patch[patch.size() - 12], crc32_update(source, source_len, 0));
        put_le32(&patch[patch.size() - 4], crc32_update(patch.data(), patch.size() - 4, 0));
    }
    // The target size is bounded here so a huge one stays below the fuzzer's own memory limit;
    // bps_apply bounds it by the machine's memory instead.
    std::vector<uint8_t> out;
    bps_apply_limited(source, source_len, patch.data(), patch.size(), uint64_t(16) << 20, out);
    return 0;
}
