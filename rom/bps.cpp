// BPS patch application. Every read goes through a cursor bounded by the patch's end, every copy
// is checked against its buffer first, and the output never outgrows the target size.
#include "rom/bps.h"

#include <SDL.h>

#include <cstring>
#include <new>
#include <stdexcept>

#include "rom/crc32.h"

namespace {

enum : uint64_t { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

uint32_t read_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads one variable-length number at `pos`. False when its final byte would lie at or past
// `end` (the patch's length, not the trailer's start). The value wraps as a 64-bit number.
bool read_number(const uint8_t* patch, size_t end, size_t& pos, uint64_t& value) {
    uint64_t v = 0, scale = 1;
    for (;;) {
        if (pos >= end) return false;
        const uint8_t b = patch[pos++];
        v += uint64_t(b & 0x7F) * scale;
        if (b & 0x80) break;
        scale <<= 7;
        v += scale;
    }
    value = v;
    return true;
}

// Moves a relative offset by an encoded delta (bit 0: backward). False when it would go below 0.
// A forward move is saturated, so a wrap can never bring it back into range.
bool move_offset(uint64_t& offset, uint64_t d) {
    const uint64_t delta = d >> 1;
    if (d & 1) {
        if (delta > offset) return false;
        offset -= delta;
    } else {
        offset = (delta > UINT64_MAX - offset) ? UINT64_MAX : offset + delta;
    }
    return true;
}

// What the machine can hold: a larger target size is refused before anything is reserved.
uint64_t memory_limit() {
    const int mib = SDL_GetSystemRAM();
    return mib > 0 ? uint64_t(mib) * 1024 * 1024 : UINT64_MAX;
}

}  // namespace

bool bps_apply_limited(const uint8_t* source, size_t source_len, const uint8_t* patch,
                       size_t patch_len, uint64_t max_target, std::vector<uint8_t>& out) {
    if (patch_len < 16 || std::memcmp(patch, "BPS1", 4) != 0) return false;
    if (crc32_update(patch, patch_len - 4, 0) != read_le32(patch + patch_len - 4)) return false;
    if (crc32_update(source, source_len, 0) != read_le32(patch + patch_len - 12)) return false;

    size_t pos = 4;
    uint64_t source_size = 0, target_size = 0, metadata_size = 0;
    if (!read_number(patch, patch_len, pos, source_size)) return false;
    if (!read_number(patch, patch_len, pos, target_size)) return false;
    if (!read_number(patch, patch_len, pos, metadata_size)) return false;
    if (source_size != source_len) return false;

    if (target_size > max_target) return false;
    std::vector<uint8_t> output;
    try {
        output.reserve(size_t(target_size));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }

    const size_t actions_end = patch_len - 12;
    pos = (metadata_size > patch_len - pos) ? patch_len : pos + size_t(metadata_size);
    uint64_t source_offset = 0, target_offset = 0;
    while (pos < actions_end) {
        uint64_t v = 0;
        if (!read_number(patch, patch_len, pos, v)) return false;
        const uint64_t kind = v & 3;
        const uint64_t length = (v >> 2) + 1;
        const uint64_t out_size = output.size();
        // Output is never shortened, so one that would pass the target size can only end in
        // failure; refusing it now keeps a hostile length from exhausting memory first.
        if (length > target_size - out_size) return false;

        if (kind == SourceRead) {
            if (out_size > source_len || length > source_len - out_size) return false;
            output.insert(output.end(), source + out_size, source + out_size + length);
        } else if (kind == TargetRead) {
            // The action's number may itself have ended inside the trailer.
            if (pos > actions_end || length > actions_end - pos) return false;
            output.insert(output.end(), patch + pos, patch + pos + length);
            pos += size_t(length);
        } else if (kind == SourceCopy) {
            uint64_t d = 0;
            if (!read_number(patch, patch_len, pos, d)) return false;
            if (!move_offset(source_offset, d)) return false;
            if (source_offset > source_len || length > source_len - source_offset) return false;
            output.insert(output.end(), source + source_offset, source + source_offset + length);
            source_offset += length;
        } else {  // TargetCopy: byte by byte, so a run may repeat what it appends itself
            uint64_t d = 0;
            if (!read_number(patch, patch_len, pos, d)) return false;
            if (!move_offset(target_offset, d)) return false;
            if (target_offset >= out_size) return false;
            const size_t from = size_t(target_offset), start = size_t(out_size), n = size_t(length);
            output.resize(start + n);  // within the reserved target size: no reallocation
            uint8_t* o = output.data();
            if (from + n <= start) {
                std::memcpy(o + start, o + from, n);  // the run ends before the bytes it appends
            } else {
                for (size_t i = 0; i < n; ++i) o[start + i] = o[from + i];
            }
            target_offset += length;
        }
    }

    if (output.size() != target_size) return false;
    if (crc32_update(output.data(), output.size(), 0) != read_le32(patch + patch_len - 8)) return false;
    out.swap(output);
    return true;
}

bool bps_apply(const uint8_t* source, size_t source_len, const uint8_t* patch, size_t patch_len,
               std::vector<uint8_t>& out) {
    return bps_apply_limited(source, source_len, patch, patch_len, memory_limit(), out);
}

bool bps_apply(const std::vector<uint8_t>& source, const std::vector<uint8_t>& patch,
               std::vector<uint8_t>& out) {
    return bps_apply(source.data(), source.size(), patch.data(), patch.size(), out);
}
