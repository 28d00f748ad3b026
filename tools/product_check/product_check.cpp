// Build tool: checks the product's own data files before the build embeds them, each the way
// the launcher reads it, so that a damaged file stops the build instead of the player's start.
// Usage: vigil_product_check NAME=PATH...   One line "PATH: what is wrong" per bad file;
// exit 0 all good, 1 a file is bad, 2 a usage error.
//
// [SECTION] File checks
// [SECTION] Main
#include <SDL.h>
#include <stb/stb_image.h>
#include <stb/stb_truetype.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "music/music_script.h"
#include "rom/crc32.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

uint32_t le16(const Bytes& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t le32(const Bytes& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
uint32_t be16(const Bytes& b, size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; }
uint32_t be32(const Bytes& b, size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }

std::string hex32(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// [SECTION] File checks

// The installer needs 16 bytes, the "BPS1" mark and, like the patcher, the patch's own CRC-32.
bool check_patch(const Bytes& b, std::string& error) {
    if (b.size() < 16) return fail(error, std::to_string(b.size()) + " bytes; a BPS patch has at least 16");
    if (std::memcmp(b.data(), "BPS1", 4) != 0) return fail(error, "does not begin with \"BPS1\"");
    const uint32_t have = crc32_update(b.data(), b.size() - 4, 0), want = le32(b, b.size() - 4);
    if (have != want)
        return fail(error, "the patch's CRC-32 is " + hex32(have) + " but its last four bytes record " + hex32(want) +
                               ": the file is damaged");
    return true;
}

// The recorder's own reader.
bool check_music_script(const Bytes& b, std::string& error) {
    MusicScript script;
    std::string why;
    if (!music_script_read(std::string(b.begin(), b.end()), script, why)) return fail(error, why);
    return true;
}

// The menus decode the pictures with stb_image to four channels; any size will do.
bool check_picture(const Bytes& b, std::string& error) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8 || std::memcmp(b.data(), kSignature, 8) != 0) return fail(error, "not a PNG file");
    if (b.size() > size_t(INT_MAX)) return fail(error, "too large for the image decoder");
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(b.data(), int(b.size()), &w, &h, &channels, 4);
    if (pixels == nullptr) return fail(error, std::string("stb_image cannot decode it: ") + stbi_failure_reason());
    stbi_image_free(pixels);
    return true;
}

// The title font goes to the font atlas, which opens font 0 of the file with stb_truetype.
// stb_truetype trusts the offsets inside the font, so the table directory is checked against
// the file first and the font is opened from a copy with a zero tail its reads cannot pass.
bool check_font(const Bytes& b, std::string& error) {
    if (b.size() < 12) return fail(error, std::to_string(b.size()) + " bytes; too short for a font");
    if (std::memcmp(b.data(), "ttcf", 4) == 0 && (b.size() < 16 || be32(b, 8) == 0))
        return fail(error, "a font collection without fonts");
    const int offset = stbtt_GetFontOffsetForIndex(b.data(), 0);
    if (offset < 0) return fail(error, "not a TrueType or OpenType font");
    const uint64_t tables = size_t(offset) + 12 <= b.size() ? be16(b, size_t(offset) + 4) : 0;
    if (size_t(offset) + 12 + 16 * tables > b.size()) return fail(error, "its table directory runs past the end");
    for (uint64_t i = 0; i < tables; ++i) {
        const size_t entry = size_t(offset) + 12 + 16 * size_t(i);
        if (uint64_t(be32(b, entry + 8)) + be32(b, entry + 12) > b.size()) {
            std::string tag(b.begin() + long(entry), b.begin() + long(entry) + 4);
            for (char& c : tag)
                if (c < 0x20 || c > 0x7E) c = '?';
            return fail(error, "its table '" + tag + "' lies past the end");
        }
    }
    Bytes padded(b);
    padded.resize(b.size() + (size_t(1) << 20), 0);
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, padded.data(), offset))
        return fail(error, "stb_truetype cannot open it (a table it needs is missing)");
    return true;
}

// Without icon resources the launcher gives the window this picture through SDL_LoadBMP_RW.
bool check_bitmap(const Bytes& b, std::string& error) {
    if (b.size() > size_t(INT_MAX)) return fail(error, "too large");
    SDL_Surface* surface = SDL_LoadBMP_RW(SDL_RWFromConstMem(b.data(), int(b.size())), 1);
    if (surface == nullptr) return fail(error, std::string("not a BMP that SDL can load: ") + SDL_GetError());
    SDL_FreeSurface(surface);
    return true;
}

// An icon group: the 6-byte header (reserved 0, type 1, at least one image) and 16-byte
// entries whose images lie inside the file, after the entries; one square image of each size the
// executable's icon group carries.
bool check_icon_group(const Bytes& b, std::string& error) {
    static const std::set<uint32_t> kSizes = {16, 24, 32, 48, 64, 128, 256};
    if (b.size() < 6) return fail(error, std::to_string(b.size()) + " bytes; too short for an icon group");
    if (le16(b, 0) != 0 || le16(b, 2) != 1)
        return fail(error, "not an icon group (an icon group begins with the bytes 00 00 01 00)");
    const uint32_t count = le16(b, 4);
    if (count == 0) return fail(error, "an icon group without images");
    const uint64_t entries_end = 6 + 16 * uint64_t(count);
    if (entries_end > b.size())
        return fail(error, std::to_string(count) + " entries do not fit in " + std::to_string(b.size()) + " bytes");
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * size_t(i);
        const uint64_t size = le32(b, entry + 8), at = le32(b, entry + 12);
        if (size == 0 || at < entries_end || at + size > b.size())
            return fail(error, "image " + std::to_string(i + 1) + " (" + std::to_string(size) + " bytes at " +
                                   std::to_string(at) + ") lies outside the file's " + std::to_string(b.size()) +
                                   " bytes after the entries");
    }
    std::set<uint32_t> square;  // a width or height byte of 0 means 256
    std::string sizes;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t w = b[6 + 16 * size_t(i)] ? b[6 + 16 * size_t(i)] : 256;
        const uint32_t h = b[7 + 16 * size_t(i)] ? b[7 + 16 * size_t(i)] : 256;
        sizes += (sizes.empty() ? "" : ", ") + std::to_string(w) + "x" + std::to_string(h);
        if (w == h) square.insert(w);
    }
    if (square != kSizes)
        return fail(error,
                    "its images are " + sizes + "; it needs one of 16, 24, 32, 48, 64, 128 and 256 pixels square");
    return true;
}

struct FileCheck {
    const char* name;
    bool (*check)(const Bytes&, std::string&);
};

const FileCheck kChecks[] = {
    {"hack.bps", check_patch},
    {"musica.json", check_music_script},
    {"fundo.png", check_picture},
    {"logo.png", check_picture},
    {"PlayfairDisplaySC-Regular.ttf", check_font},
    {"icon.bmp", check_bitmap},
    {"vigil.ico", check_icon_group},
};

bool read_file(const std::string& path, Bytes& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

// [SECTION] Main

int main(int argc, char** argv) {
    int bad = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        const FileCheck* check = nullptr;
        for (const FileCheck& c : kChecks)
            if (eq != std::string::npos && arg.compare(0, eq, c.name) == 0 && eq == std::strlen(c.name)) check = &c;
        if (check == nullptr) {
            std::fprintf(stderr, "usage: vigil_product_check NAME=PATH... (no check for %s)\n", argv[i]);
            return 2;
        }
        const std::string path = arg.substr(eq + 1);
        Bytes bytes;
        std::string error;
        if (!read_file(path, bytes)) {
            error = "cannot be read";
        } else if (check->check(bytes, error)) {
            continue;
        }
        std::printf("%s: %s\n", path.c_str(), error.c_str());
        ++bad;
    }
    return bad == 0 ? 0 : 1;
}
