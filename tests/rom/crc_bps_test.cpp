// CRC-32 check values and BPS application over small hand-made patches and the embedded one.
#include <gtest/gtest.h>

#include <cstring>

#include "app/embedded.h"
#include "rom/bps.h"
#include "rom/crc32.h"
#include "rom_fixtures.h"
#include "tools/bps_writer.h"

namespace {

uint32_t crc(const Bytes& b) { return crc32_update(b.data(), b.size(), 0); }


// Action helpers: kind in the low two bits, length - 1 above them.
enum { SR = 0, TR = 1, SC = 2, TC = 3 };
Bytes act(int kind, uint64_t length) {
    Bytes b;
    put_number(b, ((length - 1) << 2) | uint64_t(kind));
    return b;
}
uint64_t rel(int64_t delta) { return delta < 0 ? (uint64_t(-delta) << 1) | 1 : uint64_t(delta) << 1; }
Bytes act_copy(int kind, uint64_t length, int64_t delta) {
    Bytes b = act(kind, length);
    put_number(b, rel(delta));
    return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A well-formed patch: header numbers, metadata, actions and the three CRC-32 words, the target
// CRC taken from `target` (what the actions are meant to produce).
Bytes make_patch(const Bytes& source, uint64_t source_size, uint64_t target_size, const Bytes& actions,
                 const Bytes& target, const Bytes& metadata = {}) {
    Bytes p = to_bytes("BPS1");
    put_number(p, source_size);
    put_number(p, target_size);
    put_number(p, metadata.size());
    p.insert(p.end(), metadata.begin(), metadata.end());
    p.insert(p.end(), actions.begin(), actions.end());
    put_le32(p, crc(source));
    put_le32(p, crc(target));
    put_le32(p, crc(p));
    return p;
}

}  // namespace

TEST(RomCrc32, CheckValues) {
    const Bytes check = to_bytes("123456789");
    EXPECT_EQ(crc(check), 0xCBF43926u);
    EXPECT_EQ(crc32_update(nullptr, 0, 0), 0u);
    EXPECT_EQ(crc32_update(check.data(), 0, 0x12345678u), 0x12345678u);
    // Continuing from the CRC of the first part gives the CRC of the whole.
    const uint32_t first = crc32_update(check.data(), 4, 0);
    EXPECT_EQ(crc32_update(check.data() + 4, 5, first), 0xCBF43926u);
}

// The CRC-32 taken one bit at a time, straight from its definition.
uint32_t bitwise_crc(const uint8_t* p, size_t n, uint32_t previous) {
    uint32_t reg = ~previous;
    for (size_t i = 0; i < n; ++i) {
        reg ^= p[i];
        for (int k = 0; k < 8; ++k) reg = (reg & 1u) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return ~reg;
}

TEST(RomCrc32, EveryLengthAndAlignmentAgreesWithTheDefinition) {
    Bytes data(4096 + 64);
    uint32_t x = 12345;
    for (uint8_t& b : data) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t n = 0; n <= 40; ++n) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", length " << n);
            EXPECT_EQ(crc32_update(data.data() + offset, n, 0), bitwise_crc(data.data() + offset, n, 0));
            EXPECT_EQ(crc32_update(data.data() + offset, n, 0xDEADBEEFu),
                      bitwise_crc(data.data() + offset, n, 0xDEADBEEFu));
        }
    }
    EXPECT_EQ(crc32_update(data.data() + 3, 4096, 0), bitwise_crc(data.data() + 3, 4096, 0));
    // Split at every place of a 19-byte run, continuing from the first part.
    for (size_t cut = 0; cut <= 19; ++cut)
        EXPECT_EQ(crc32_update(data.data() + cut, 19 - cut, crc32_update(data.data(), cut, 0)),
                  bitwise_crc(data.data(), 19, 0)) << "cut " << cut;
}

TEST(RomBps, HandMadePatches) {
    const Bytes src = to_bytes("ABCDEFGHIJ");  // 10 bytes
    struct Case {
        const char* label;
        Bytes source;
        Bytes patch;
        bool ok;
        Bytes expected;
    };
    auto good = [&](const char* label, const Bytes& actions, const Bytes& target) {
        return Case{label, src, make_patch(src, src.size(), target.size(), actions, target), true, target};
    };
    auto bad = [&](const char* label, const Bytes& actions, uint64_t target_size, const Bytes& target = {}) {
        return Case{label, src, make_patch(src, src.size(), target_size, actions, target), false, {}};
    };
    Bytes flipped_crc = make_patch(src, 10, 3, act(SR, 3), to_bytes("ABC"));
    flipped_crc.back() ^= 1;
    Bytes flipped_action = make_patch(src, 10, 3, act(SR, 3), to_bytes("ABC"));
    flipped_action[7] ^= 1;  // the action's number, CRC left as it was
    Bytes trunc15 = make_patch(src, 10, 0, {}, {});
    trunc15.resize(15);
    const Bytes shorter(src.begin(), src.end() - 1);
    const Bytes longer = cat({src, to_bytes("K")});

    std::vector<Case> cases = {
        good("SourceRead whole source", act(SR, 10), src),
        good("SourceRead then TargetRead", cat({act(SR, 3), act(TR, 2), to_bytes("xy")}), to_bytes("ABCxy")),
        // SourceRead reads at the output size, not at the source copy offset.
        good("SourceRead after TargetRead", cat({act(TR, 2), to_bytes("xy"), act(SR, 2)}), to_bytes("xyCD")),
        good("SourceCopy forward then backward",
             cat({act_copy(SC, 3, 5), act_copy(SC, 2, -8)}), to_bytes("FGHAB")),
        good("SourceCopy to the last byte", act_copy(SC, 2, 8), to_bytes("IJ")),
        good("TargetCopy one byte back repeats it", cat({act(TR, 1), to_bytes("z"), act_copy(TC, 5, 0)}),
             to_bytes("zzzzzz")),
        good("TargetCopy overlapping three bytes",
             cat({act(TR, 3), to_bytes("abc"), act_copy(TC, 7, 0)}), to_bytes("abcabcabca")),
        // The two offsets carry over independently: TargetCopy at 1, then SourceCopy from 0 + 4.
        good("offsets independent",
             cat({act(SR, 2), act_copy(TC, 2, 1), act_copy(SC, 1, 4), act_copy(TC, 1, -2)}),
             to_bytes("ABBBEB")),
        Case{"metadata skipped", src, make_patch(src, 10, 2, act(SR, 2), to_bytes("AB"), to_bytes("<m>")), true,
             to_bytes("AB")},
        good("empty target", {}, {}),
        Case{"empty target with a CRC word not 0", src,
             [&] { Bytes p = make_patch(src, 10, 0, {}, to_bytes("x")); return p; }(), false, {}},
        Case{"15 bytes", src, trunc15, false, {}},
        Case{"wrong magic", src, [&] { Bytes p = make_patch(src, 10, 0, {}, {}); p[3] = '2'; return p; }(), false, {}},
        Case{"patch CRC does not match", src, flipped_crc, false, {}},
        Case{"action changed under the patch CRC", src, flipped_action, false, {}},
        Case{"source one byte short (its CRC)", shorter, make_patch(src, 10, 10, act(SR, 10), src), false, {}},
        Case{"source one byte short (its size)", shorter, make_patch(shorter, 10, 9, act(SR, 9), shorter), false, {}},
        Case{"source one byte long (its size)", longer, make_patch(longer, 10, 11, act(SR, 11), longer), false, {}},
        bad("SourceRead past the source", act(SR, 11), 11, cat({src, to_bytes("?")})),
        bad("SourceRead past the source after output", cat({act(TR, 1), to_bytes("q"), act(SR, 10)}), 11),
        bad("TargetRead data into the trailer", cat({act(TR, 4), to_bytes("ab")}), 4),
        bad("SourceCopy below 0", act_copy(SC, 1, -1), 1),
        bad("SourceCopy past the source end", act_copy(SC, 3, 8), 3),
        bad("TargetCopy at the output size", cat({act(TR, 2), to_bytes("ab"), act_copy(TC, 1, 2)}), 3),
        bad("TargetCopy on empty output", act_copy(TC, 1, 0), 1),
        bad("TargetCopy below 0", cat({act(TR, 2), to_bytes("ab"), act_copy(TC, 1, -1)}), 3),
        bad("output past the target size", act(SR, 4), 3, to_bytes("ABC")),
        bad("output short of the target size", act(SR, 2), 3, to_bytes("AB")),
        bad("target CRC does not match", act(SR, 3), 3, to_bytes("ABD")),
        // The largest target size: nothing can be reserved, the patch fails without throwing.
        bad("target size beyond memory", act(SR, 3), UINT64_MAX >> 1, to_bytes("ABC")),
        bad("target size 2^62", act(SR, 3), uint64_t(1) << 62, to_bytes("ABC")),
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Bytes out = {0xEE};
        const bool ok = bps_apply(c.source, c.patch, out);
        EXPECT_EQ(ok, c.ok) << "case " << i << ": " << c.label;
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << "case " << i << ": " << c.label;
        } else {
            EXPECT_EQ(out, Bytes{0xEE}) << "case " << i << ": " << c.label << " (output left as it was)";
        }
    }
}

// A 16-byte patch has room for nothing but its trailer: its numbers are read from the CRC words
// themselves. A 4-byte source whose CRC-32 bytes read as (source size 4, target size 0, any
// metadata size) makes one that applies, giving an empty output.
TEST(RomBps, SixteenBytesPassTheLengthTest) {
    Bytes source(4);
    bool found = false;
    for (uint32_t n = 0; n < (1u << 24) && !found; ++n) {
        std::memcpy(source.data(), &n, 4);
        const uint32_t c = crc(source);
        found = (c & 0xFF) == 0x84 && ((c >> 8) & 0xFF) == 0x80 && ((c >> 16) & 0x80);
    }
    ASSERT_TRUE(found);
    Bytes patch = to_bytes("BPS1");
    put_le32(patch, crc(source));
    put_le32(patch, 0);  // CRC-32 of no bytes
    put_le32(patch, crc(patch));
    ASSERT_EQ(patch.size(), 16u);
    Bytes out = {1};
    EXPECT_TRUE(bps_apply(source, patch, out));
    EXPECT_TRUE(out.empty());
    patch[15] ^= 0x40;
    EXPECT_FALSE(bps_apply(source, patch, out));
}

// A number may run through the whole trailer up to the patch's last byte, not past it. Here the
// metadata size starts where the trailer does (source size 8, target size 0): its final byte is
// the patch CRC's last byte, or there is none. The source is chosen so that no other byte of the
// trailer has bit 7 set; the huge metadata size then skips to the end, leaving no actions.
TEST(RomBps, NumberBoundIsThePatchEnd) {
    for (const bool ends_at_last_byte : {true, false}) {
        Bytes source(8, 0);
        Bytes patch;
        bool found = false;
        for (uint32_t n = 0; n < (1u << 24) && !found; ++n) {
            std::memcpy(source.data(), &n, 4);
            patch = to_bytes("BPS1");
            patch.push_back(0x88);  // source size 8
            patch.push_back(0x80);  // target size 0
            put_le32(patch, crc(source));
            put_le32(patch, 0);     // CRC-32 of no bytes
            put_le32(patch, crc(patch));
            bool clear = true;
            for (size_t i = 6; i < 17; ++i) clear = clear && !(patch[i] & 0x80);
            found = clear && bool(patch[17] & 0x80) == ends_at_last_byte;
        }
        ASSERT_TRUE(found);
        ASSERT_EQ(patch.size(), 18u);
        Bytes out = {1};
        EXPECT_EQ(bps_apply(source, patch, out), ends_at_last_byte) << "ends at the last byte: " << ends_at_last_byte;
        EXPECT_EQ(out, ends_at_last_byte ? Bytes{} : Bytes{1});
    }
}

// The last action's number may run into the trailer: that action is still carried out, within
// its bound. With one byte of actions the number's final byte is the source CRC's first byte,
// so the source is chosen to make that byte end a number (bit 7 set).
TEST(RomBps, ActionNumberEndingInTheTrailer) {
    Bytes source(4200, 0x5A);
    for (uint8_t n = 0; (crc(source) & 0x80) == 0; ++n) source[0] = n;
    const uint32_t b = crc(source) & 0x7F;
    // 0x00 then b | 0x80: v = 128 + b * 128, a SourceRead of 33 + 32 * b bytes.
    const size_t length = 33 + 32 * b;
    const Bytes target(source.begin(), source.begin() + long(length));
    Bytes out;
    EXPECT_TRUE(bps_apply(source, make_patch(source, source.size(), length, Bytes{0x00}, target), out));
    EXPECT_EQ(out, target);
    // 0x01 then b | 0x80: a TargetRead, whose data would lie in the trailer.
    const size_t tr_length = 33 + 32 * b;
    EXPECT_FALSE(bps_apply(source, make_patch(source, source.size(), tr_length, Bytes{0x01}, Bytes(tr_length)), out));
}

TEST(RomBps, LimitedTargetSize) {
    const Bytes src = to_bytes("ABCD");
    const Bytes patch = make_patch(src, 4, 4, act(SR, 4), src);
    Bytes out;
    EXPECT_FALSE(bps_apply_limited(src.data(), src.size(), patch.data(), patch.size(), 3, out));
    EXPECT_TRUE(bps_apply_limited(src.data(), src.size(), patch.data(), patch.size(), 4, out));
    EXPECT_EQ(out, src);
}

TEST(RomBps, EmbeddedPatchMakesTheStandinGame) {
    const EmbeddedFile hack = embedded_file("hack.bps");
    ASSERT_NE(hack.data, nullptr);
    const Bytes patch(hack.data, hack.data + hack.len);
    const Bytes source = standin_source();
    ASSERT_EQ(source.size(), 393232u);
    Bytes out;
    ASSERT_TRUE(bps_apply(source, patch, out));
    EXPECT_EQ(out, standin_game());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0x4E, 0x45, 0x53, 0x1A}));
    // The bare base (no header) is not the patch's source.
    EXPECT_FALSE(bps_apply(standin_base(), patch, out));
}
