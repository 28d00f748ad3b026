// Build tool: makes the stand-in product data of the ROM installation, deterministically.
// Usage: make_standin OUT_DIR PROGRAM.nes
//        make_standin --same-crc OUT.nes PROGRAM.nes GAME.nes   (a variant of GAME with its CRC-32)
//   PROGRAM.nes is the stand-in game's program, assembled from assets/standin/ by ca65 and ld65.
//   standin-base.nes           the stand-in base image: 393,216 bytes (256 KiB PRG, 128 KiB CHR),
//                              CRC-32 ED2465BE (forced through four bytes near the end of PRG)
//   standin-base-headered.nes  the same behind the canonical 16-byte header (the patch's source)
//   standin-game.nes           the stand-in game, the program laid out over base data (the patch's target)
//   hack.bps                   the BPS patch from source to game, made by the encoder below
// The game's layout makes the patch use all four BPS actions (the program's bytes are read from the
// patch, its $FF fill repeats target bytes, the base banks are read in place or copied from
// elsewhere); the tool fails otherwise.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "rom/crc32.h"
#include "tools/bps_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

const size_t kPrgSize = 256 * 1024;
const size_t kChrSize = 128 * 1024;
const size_t kBaseSize = kPrgSize + kChrSize;
const uint32_t kBaseCrc = 0xED2465BEu;
const size_t kCrcFixAt = kPrgSize - 16;  // four free bytes before the CPU vectors
const uint8_t kCanonicalHeader[16] = {0x4E, 0x45, 0x53, 0x1A, 0x10, 0x10, 0x50, 0x00,
                                      0, 0, 0, 0, 0, 0, 0, 0};

uint32_t crc(const Bytes& b) { return crc32_update(b.data(), b.size(), 0); }

// xorshift32: fixed seeds, so every build makes the same bytes.
struct Rng {
    uint32_t s;
    uint8_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return uint8_t(s >> 24);
    }
};

// [SECTION] Base image

// Sets the four bytes at `at` so that the CRC-32 of `data` becomes `want`. CRC-32 is affine
// over GF(2), so the effect of each of the 32 bits is measured and the 32x32 system solved.
bool force_crc(Bytes& data, size_t at, uint32_t want) {
    std::memset(&data[at], 0, 4);
    const uint32_t base = crc(data);
    uint32_t column[32];
    for (int bit = 0; bit < 32; ++bit) {
        data[at + bit / 8] ^= uint8_t(1u << (bit % 8));
        column[bit] = crc(data) ^ base;
        data[at + bit / 8] ^= uint8_t(1u << (bit % 8));
    }
    // Gaussian elimination: rows are CRC bits; each row holds 32 coefficient bits and the rhs.
    uint64_t rows[32];
    const uint32_t rhs = base ^ want;
    for (int r = 0; r < 32; ++r) {
        uint64_t row = uint64_t((rhs >> r) & 1u) << 32;
        for (int bit = 0; bit < 32; ++bit) row |= uint64_t((column[bit] >> r) & 1u) << bit;
        rows[r] = row;
    }
    for (int c = 0; c < 32; ++c) {
        int pivot = -1;
        for (int r = c; r < 32; ++r)
            if ((rows[r] >> c) & 1u) { pivot = r; break; }
        if (pivot < 0) return false;
        std::swap(rows[c], rows[pivot]);
        for (int r = 0; r < 32; ++r)
            if (r != c && ((rows[r] >> c) & 1u)) rows[r] ^= rows[c];
    }
    uint32_t x = 0;
    for (int c = 0; c < 32; ++c) x |= uint32_t((rows[c] >> 32) & 1u) << c;
    for (int i = 0; i < 4; ++i) data[at + i] = uint8_t(x >> (8 * i));
    return crc(data) == want;
}

Bytes make_base() {
    Bytes b(kBaseSize);
    Rng rng{0x5EED1234u};
    for (size_t i = 0; i < kPrgSize; ++i) b[i] = rng.next();
    // CHR: 8,192 tiles of two bit planes, drawn from the tile number so banks look alike.
    for (size_t t = 0; t < kChrSize / 16; ++t) {
        for (int row = 0; row < 8; ++row) {
            b[kPrgSize + t * 16 + row] = uint8_t((t * 37 + row * 11) ^ (t >> 3));
            b[kPrgSize + t * 16 + 8 + row] = uint8_t((t * 13) ^ (row * 0x21) ^ rng.next());
        }
    }
    // CPU vectors at the end of PRG: NMI, reset, IRQ.
    const uint8_t vectors[6] = {0x00, 0x80, 0x00, 0x80, 0x00, 0x80};
    std::memcpy(&b[kPrgSize - 6], vectors, 6);
    return b;
}

// The whole of a regular file; false when it cannot be read.
bool read_whole(const std::string& path, Bytes& out) {
    FILE* f = platform_open_regular_file(path);
    if (!f) return false;
    const PlatformRead r = platform_read_to_end(f, out, UINT64_MAX);
    std::fclose(f);
    return r == PLATFORM_READ_OK;
}

// [SECTION] Stand-in game

const size_t kBank = 16 * 1024;    // a PRG bank
const size_t kChrBank = 8 * 1024;  // a CHR bank

// The program as ld65 links it: an iNES image of one PRG and one CHR bank, MMC1 with battery.
bool read_program(const std::string& path, Bytes& out, std::string& error) {
    if (!read_whole(path, out)) {
        error = "cannot read " + path;
        return false;
    }
    if (out.size() != 16 + kBank + kChrBank || std::memcmp(out.data(), "NES\x1A", 4) != 0 || out[4] != 1 ||
        out[5] != 1 || out[6] != 0x12 || out[7] != 0) {
        error = path + " is not the one-bank MMC1 image with battery that game.cfg links";
        return false;
    }
    return true;
}

// The game has the base's size and layout, so the program's two banks replace two of the base's
// and the rest is base data: PRG banks 0-13 and CHR banks 1-15 in place, PRG bank 14 a copy of
// base bank 0; bank 15 is the program (MMC1 keeps the last bank at $C000), CHR bank 0 its tiles.
// The header is the program's with the full bank counts.
Bytes make_game(const Bytes& source, const Bytes& program) {
    const size_t prg = 16, chr = 16 + kPrgSize;
    Bytes g(source);
    std::memcpy(&g[0], &program[0], 16);
    g[4] = uint8_t(kPrgSize / kBank);
    g[5] = uint8_t(kChrSize / kChrBank);
    std::memcpy(&g[prg + 14 * kBank], &source[prg], kBank);
    std::memcpy(&g[prg + 15 * kBank], &program[16], kBank);
    std::memcpy(&g[chr], &program[16 + kBank], kChrBank);
    return g;
}

// [SECTION] BPS encoder


uint64_t relative(uint64_t from, uint64_t to) {
    return to >= from ? (to - from) << 1 : ((from - to) << 1) | 1;
}

const size_t kKey = 8;       // bytes hashed to find candidate copies
const size_t kMinCopy = 12;  // shorter matches are cheaper as literal bytes
const int kChain = 32;       // candidates tried per position
const uint32_t kHashBits = 20;

uint32_t key_hash(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return uint32_t((v * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
}

// Positions of every 8-byte window of a buffer, chained by hash; newest first.
struct Index {
    std::vector<int32_t> head = std::vector<int32_t>(size_t(1) << kHashBits, -1);
    std::vector<int32_t> prev;
    void add(const Bytes& b, size_t pos) {
        if (pos + kKey > b.size()) return;
        if (prev.size() <= pos) prev.resize(pos + 1, -1);
        const uint32_t h = key_hash(&b[pos]);
        prev[pos] = head[h];
        head[h] = int32_t(pos);
    }
};

size_t match_length(const Bytes& a, size_t ai, const Bytes& b, size_t bi) {
    size_t n = 0;
    while (ai + n < a.size() && bi + n < b.size() && a[ai + n] == b[bi + n]) ++n;
    return n;
}

struct Encoded {
    Bytes patch;
    int used[4] = {0, 0, 0, 0};
};

// Greedy: at each target position take the longest of reading the source in place, copying
// from elsewhere in the source, or copying from the target already written (overlap allowed);
// bytes that match nothing go out as literals.
Encoded encode(const Bytes& source, const Bytes& target) {
    Encoded e;
    e.patch = Bytes{'B', 'P', 'S', '1'};
    Bytes& out = e.patch;
    put_number(out, source.size());
    put_number(out, target.size());
    put_number(out, 0);  // no metadata

    Index src;
    for (size_t i = 0; i + kKey <= source.size(); ++i) src.add(source, i);
    Index tgt;
    size_t literal_start = 0, pos = 0, tgt_indexed = 0;
    uint64_t source_rel = 0, target_rel = 0;

    auto flush_literals = [&](size_t end) {
        if (end == literal_start) return;
        put_number(out, ((end - literal_start - 1) << 2) | 1);
        out.insert(out.end(), target.begin() + literal_start, target.begin() + end);
        ++e.used[1];
    };

    while (pos < target.size()) {
        while (tgt_indexed < pos) tgt.add(target, tgt_indexed++);
        int kind = -1;
        size_t best = 0, from = 0;
        if (pos < source.size()) {
            best = match_length(source, pos, target, pos);
            if (best >= kMinCopy) kind = 0;
        }
        if (best < 4096 && pos + kKey <= target.size()) {
            const uint32_t h = key_hash(&target[pos]);
            int tries = 0;
            for (int32_t c = src.head[h]; c >= 0 && tries < kChain; c = src.prev[size_t(c)], ++tries) {
                const size_t n = match_length(source, size_t(c), target, pos);
                if (n >= kMinCopy && n > best) { best = n; from = size_t(c); kind = 2; }
            }
            tries = 0;
            for (int32_t c = tgt.head[h]; c >= 0 && tries < kChain; c = tgt.prev[size_t(c)], ++tries) {
                const size_t n = match_length(target, size_t(c), target, pos);
                if (n >= kMinCopy && n > best) { best = n; from = size_t(c); kind = 3; }
            }
        }
        if (kind < 0) {
            ++pos;
            continue;
        }
        flush_literals(pos);
        put_number(out, ((best - 1) << 2) | uint64_t(kind));
        if (kind == 2) {
            put_number(out, relative(source_rel, from));
            source_rel = from + best;
        } else if (kind == 3) {
            put_number(out, relative(target_rel, from));
            target_rel = from + best;
        }
        ++e.used[kind];
        pos += best;
        literal_start = pos;
    }
    flush_literals(pos);

    put_le32(out, crc(source));
    put_le32(out, crc(target));
    put_le32(out, crc32_update(out.data(), out.size(), 0));
    return e;
}

// [SECTION] Output

bool write(const std::string& path, const Bytes& b) { return platform_save_file(path, b.data(), b.size()); }

// A variant of the game for benchmarks: GAME with the program's two banks of another assembly of
// it, and four bytes of PRG bank 13 (base data the program never maps) set so that the CRC-32 is
// GAME's.
int same_crc(const char* out, const char* program_path, const char* game_path) {
    Bytes program, game;
    std::string error;
    if (!read_program(program_path, program, error)) {
        std::fprintf(stderr, "make_standin: %s\n", error.c_str());
        return 1;
    }
    if (!read_whole(game_path, game)) {
        std::fprintf(stderr, "make_standin: cannot read %s\n", game_path);
        return 1;
    }
    if (game.size() != 16 + kBaseSize) {
        std::fprintf(stderr, "make_standin: %s is not the stand-in game\n", game_path);
        return 1;
    }
    Bytes variant(game);
    std::memcpy(&variant[16 + 15 * kBank], &program[16], kBank);
    std::memcpy(&variant[16 + kPrgSize], &program[16 + kBank], kChrBank);
    if (!force_crc(variant, 16 + 13 * kBank, crc(game))) {
        std::fprintf(stderr, "make_standin: could not force the CRC-32\n");
        return 1;
    }
    if (!write(out, variant)) {
        std::fprintf(stderr, "make_standin: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--same-crc") == 0) return same_crc(argv[2], argv[3], argv[4]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_standin OUT_DIR PROGRAM.nes | --same-crc OUT.nes PROGRAM.nes GAME.nes\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    Bytes program;
    std::string error;
    if (!read_program(argv[2], program, error)) {
        std::fprintf(stderr, "make_standin: %s\n", error.c_str());
        return 1;
    }
    Bytes base = make_base();
    if (!force_crc(base, kCrcFixAt, kBaseCrc)) {
        std::fprintf(stderr, "make_standin: could not force the CRC-32\n");
        return 1;
    }
    Bytes source(kCanonicalHeader, kCanonicalHeader + 16);
    source.insert(source.end(), base.begin(), base.end());
    const Bytes game = make_game(source, program);
    const Encoded e = encode(source, game);
    static const char* const names[4] = {"SourceRead", "TargetRead", "SourceCopy", "TargetCopy"};
    for (int k = 0; k < 4; ++k) {
        if (e.used[k] == 0) {
            std::fprintf(stderr, "make_standin: the patch uses no %s action\n", names[k]);
            return 1;
        }
    }
    if (!write(dir + "standin-base.nes", base) || !write(dir + "standin-base-headered.nes", source) ||
        !write(dir + "standin-game.nes", game) || !write(dir + "hack.bps", e.patch)) {
        std::fprintf(stderr, "make_standin: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
