// BPS patch application: turns a source image into the target image and accepts the result only
// when the patch's structure, every action's bounds and all three CRC-32 words hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Applies `patch` to `source`. True with the target image in `out`; false for any broken or
// non-matching patch (one outcome, no reason), `out` then left as it was. A target size that
// cannot be reserved is a failure too; nothing throws.
bool bps_apply(const uint8_t* source, size_t source_len, const uint8_t* patch, size_t patch_len,
               std::vector<uint8_t>& out);
bool bps_apply(const std::vector<uint8_t>& source, const std::vector<uint8_t>& patch,
               std::vector<uint8_t>& out);

// bps_apply with the largest acceptable target size given by the caller (bps_apply passes the
// machine's memory); the fuzzer and tests bound it to keep their own memory small.
bool bps_apply_limited(const uint8_t* source, size_t source_len, const uint8_t* patch,
                       size_t patch_len, uint64_t max_target, std::vector<uint8_t>& out);
