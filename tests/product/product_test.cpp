// The product build: the launcher configured and built with a product folder made here, and
// damaged product files that stop the configure step. Each case configures a launcher of its own
// in a temporary folder (tests, benchmarks and fuzzers off).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/launcher_support.h"
#include "rom/crc32.h"
#include "rom/rom.h"
#include "tools/bps_writer.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// [SECTION] Commands

struct CommandResult {
    int code = -1;  // exit code, or -1 when the command did not end normally
    std::string output;  // standard output and standard error together
};

// The first argument must be a path, since execv does not search PATH. The arguments are taken by
// value because execv wants writable char pointers, which point into these strings.
CommandResult run_command(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    CommandResult result;
    int out[2];
    if (pipe(out) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and the stdio buffers copied from the test process, which
        // a plain exit would run and flush a second time. The caller sees a failed exec as code
        // 127.
        _exit(127);
    }
    // The parent's copy of the write end has to go first: while it is open, the read loop never
    // sees end of file.
    close(out[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) result.output.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    // The wait follows the read loop, so a long build log cannot fill the pipe and stall the
    // command. The pid check keeps a failed fork (-1) from making waitpid collect some other
    // child. A command ended by a signal leaves the code at -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.code = WEXITSTATUS(status);
    return result;
}

CommandResult configure(const std::string& build, const std::string& product) {
    return run_command({VIGIL_CMAKE, "-S", VIGIL_SOURCE_DIR, "-B", build, "-G", VIGIL_GENERATOR,
                        "-DCMAKE_BUILD_TYPE=Debug", "-DVIGIL_TESTS=OFF", "-DVIGIL_BENCH=OFF", "-DVIGIL_FUZZ=OFF",
                        "-DVIGIL_PRODUCT_DATA=" + product});
}

// Needs a build folder that configure() has already filled.
CommandResult build_launcher(const std::string& build) {
    return run_command({VIGIL_CMAKE, "--build", build, "--target", "vigil-of-embers", "--parallel", "4"});
}

// [SECTION] Product files

void write_bytes(const std::string& path, const Bytes& b) { spit(path, std::string(b.begin(), b.end())); }

// The other game: an NROM image, 16 KiB of program that loops at its reset vector, 8 KiB of tiles.
Bytes other_game() {
    // The iNES header counts one 16 KiB program bank and one 8 KiB tile bank; the upper halves of
    // bytes 6 and 7 are zero, which selects mapper 0.
    Bytes g = {'N', 'E', 'S', 0x1A, 1, 1, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes prg(16384);
    for (size_t i = 0; i < prg.size(); ++i) prg[i] = uint8_t(i * 31 + 7);
    const uint8_t loop[3] = {0x4C, 0x00, 0xC0};  // $C000: JMP $C000
    std::copy(loop, loop + 3, prg.begin());
    // The vectors are the last six bytes, low byte first. With 16 KiB of program, the bank's first
    // byte is seen at $C000, where the loop was put.
    for (size_t v = prg.size() - 6; v < prg.size(); v += 2) {  // NMI, reset, IRQ: $C000
        prg[v] = 0x00;
        prg[v + 1] = 0xC0;
    }
    g.insert(g.end(), prg.begin(), prg.end());
    for (size_t i = 0; i < 8192; ++i) g.push_back(uint8_t(i * 7 >> 3));
    return g;
}

// A patch from the headered stand-in base to `target`: its header read from the source, the rest
// written out.
Bytes patch_to(const Bytes& target) {
    // The patch's source is the canonical header plus the base file's bytes, so both the source
    // size and the source CRC-32 cover the header too.
    Bytes source(rom_canonical_header, rom_canonical_header + 16);
    const Bytes base = slurp(standin_base_rom());
    source.insert(source.end(), base.begin(), base.end());
    Bytes p = {'B', 'P', 'S', '1'};
    put_number(p, source.size());
    put_number(p, target.size());
    put_number(p, 0);
    // An action is stored as (length - 1) * 4 + kind, so four bytes of SourceRead give 12. This
    // relies on the target starting with the same four bytes as the source.
    put_number(p, (4 - 1) << 2 | 0);  // SourceRead of "NES" 1A
    // For other_game(), 24592 bytes long, 24588 remain, and the number is 24587 * 4 + 1 = 98349.
    // The target must be longer than four bytes, or the subtraction wraps.
    put_number(p, (target.size() - 4 - 1) << 2 | 1);  // TargetRead of the rest
    p.insert(p.end(), target.begin() + 4, target.end());
    put_le32(p, crc32_update(source.data(), source.size(), 0));
    put_le32(p, crc32_update(target.data(), target.size(), 0));
    // The last checksum covers all that precedes it, the two other checksums included, so it must
    // be added last.
    put_le32(p, crc32_update(p.data(), p.size(), 0));
    return p;
}

struct Rgb {
    uint8_t r, g, b;
};

// An RGBA picture of one opaque colour, 600 x 330 (the logo's size) unless told otherwise.
Bytes solid_png(Rgb c, int w = 600, int h = 330) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, 255});
    Bytes png;
    // The lambda captures nothing, so it can serve as a C callback; the output vector reaches it
    // through the context pointer.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* out = static_cast<Bytes*>(ctx);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &png, w, h, 4, px.data(), w * 4);
    return png;
}

// A 64 x 64, 32-bit BMP as SDL writes it.
Bytes icon_bmp() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 30, 255));
    // 64 KiB leaves ample room: the pixels take 64 * 64 * 4 = 16384 bytes, and the headers are
    // small.
    Bytes out(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), int(out.size()));
    // The 0 keeps the stream open after saving, so that its position can still be read as the
    // length of the file written.
    SDL_SaveBMP_RW(s, rw, 0);
    out.resize(size_t(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
}

// An icon group of one square PNG image per size (a size byte of 0 means 256).
Bytes icon_group(const std::vector<int>& sizes = {16, 24, 32, 48, 64, 128, 256}) {
    std::vector<Bytes> pngs;
    for (int s : sizes) pngs.push_back(solid_png({200, 40, 30}, s, s));
    Bytes ico = {0, 0, 1, 0, uint8_t(sizes.size()), 0};
    // Image data starts after the 6-byte header and one 16-byte entry per image: 6 + 16 * 7 = 118
    // for the default sizes.
    uint32_t at = uint32_t(6 + 16 * sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Masking turns 256 into 0. After the two size bytes come no palette and a reserved byte,
        // then 1 colour plane and 32 bits per pixel as 16-bit numbers.
        ico.insert(ico.end(), {uint8_t(sizes[i] & 0xFF), uint8_t(sizes[i] & 0xFF), 0, 0, 1, 0, 32, 0});
        put_le32(ico, uint32_t(pngs[i].size()));
        put_le32(ico, at);
        at += uint32_t(pngs[i].size());
    }
    // The images must follow in the order of their entries, because the offsets were summed in
    // that order.
    for (const Bytes& png : pngs) ico.insert(ico.end(), png.begin(), png.end());
    return ico;
}

Bytes text_bytes(const std::string& t) { return Bytes(t.begin(), t.end()); }

// [SECTION] Screenshots

// The bounding box of the pixels within 3 of `c`, and how many there are.
struct Area {
    // The box starts inside out, so the first matching pixel sets all four edges. With no match
    // the width is negative, which the callers' minimum width rejects.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    long count = 0;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

Area area_of(const Shot& shot, Rgb c) {
    Area a;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t* p = shot.at(x, y);
            // Each channel is compared by itself: a wanted 208 accepts 205 to 211.
            if (std::abs(p[0] - c.r) > 3 || std::abs(p[1] - c.g) > 3 || std::abs(p[2] - c.b) > 3) continue;
            a.x0 = std::min(a.x0, x);
            a.y0 = std::min(a.y0, y);
            a.x1 = std::max(a.x1, x);
            a.y1 = std::max(a.y1, y);
            ++a.count;
        }
    }
    return a;
}

// The logo is drawn whole, in its own colour, keeping its aspect of 600 to 330.
void expect_logo(const Shot& shot, Rgb c) {
    ASSERT_TRUE(shot.ok());
    const Area a = area_of(shot, c);
    // This also guards the division below, since a width of 200 means at least one pixel matched
    // and the height is not zero.
    ASSERT_GE(a.width(), 200) << "no logo of that colour";
    // The aspect is about 1.818, so a logo 200 pixels wide should be about 110 high. At that size,
    // at least 21560 of the 22000 pixels must have the colour.
    EXPECT_NEAR(double(a.width()) / a.height(), 600.0 / 330.0, 0.05);
    EXPECT_GE(a.count, long(0.98 * a.width() * a.height())) << "the logo's area is not filled with its colour";
}

std::string cache_value(const std::string& build, const std::string& key) {
    const std::string cache = read_text(build + "CMakeCache.txt");
    // Cache lines read KEY:TYPE=VALUE. The line break before the key and the colon after it keep a
    // longer key containing this one from matching.
    const size_t at = cache.find("\n" + key + ":");
    if (at == std::string::npos) return "<absent>";
    const size_t eq = cache.find('=', at);
    return cache.substr(eq + 1, cache.find('\n', eq) - eq - 1);
}

// Each test has its own temporary folder, so no build folder is carried from one test to another.
// Only the product folder is made beforehand; both paths end in a slash because file names are
// appended directly.
class ProductBuild : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SDL_Init(SDL_INIT_VIDEO); }
    static void TearDownTestSuite() { SDL_Quit(); }
    TempDir tmp;
    std::string product() const { return tmp.path + "product/"; }
    std::string build() const { return tmp.path + "build/"; }
    void SetUp() override { fs::create_directories(product()); }
};

// [SECTION] The product build

TEST_F(ProductBuild, LauncherInstallsTheProductsGameAndShowsItsLogo) {
    const Bytes game = other_game();
    write_bytes(product() + "hack.bps", patch_to(game));
    const Rgb green = {32, 208, 96}, blue = {40, 90, 230};
    write_bytes(product() + "logo.png", solid_png(green));
    write_bytes(product() + "vigil.ico", icon_group());

    const CommandResult conf = configure(build(), product());
    ASSERT_EQ(conf.code, 0) << conf.output;
    for (const char* name : {"hack.bps", "logo.png"})
        EXPECT_NE(conf.output.find(std::string("Embedded ") + name + ": the product's, " + product() + name),
                  std::string::npos)
            << name << "\n" << conf.output;
    for (const char* name : {"musica.json", "fundo.png", "PlayfairDisplaySC-Regular.ttf", "icon.bmp"})
        EXPECT_NE(conf.output.find(std::string("Embedded ") + name + ": stand-in"), std::string::npos)
            << name << "\n" << conf.output;
    EXPECT_NE(conf.output.find("Icon group vigil.ico (Windows build): the product's"), std::string::npos);
    EXPECT_EQ(cache_value(build(), "VIGIL_PRODUCT_ICO"), product() + "vigil.ico");

    CommandResult made = build_launcher(build());
    ASSERT_EQ(made.code, 0) << made.output;
    // A copy without a core beside it: the title-music recorder that the installation starts
    // ends at once instead of running the game.
    const std::string app = tmp.path + "app/";
    fs::create_directories(app);
    fs::copy_file(build() + "bin/vigil-of-embers", app + "vigil-of-embers");

    LauncherHome home;
    LauncherRun run = home.run("60:shot=home;61:quit", {standin_base_rom()});
    // The run is pointed at the copy; the freshly built program in the build folder is not the one
    // started.
    run.exe = app + "vigil-of-embers";
    ASSERT_EQ(launcher_run(run), 0);
    // The installed file must equal the patch's target byte for byte, which shows that the
    // embedded patch was applied to the base ROM given to the run.
    EXPECT_EQ(slurp(home.pref() + "The Vigil of Embers.nes"), game);
    expect_logo(load_shot(home.shots() + "/home.bmp"), green);

    // A changed product file is checked and embedded again by the next build.
    write_bytes(product() + "logo.png", solid_png(blue));
    // Only the build is run again, without configure(), so the build itself has to notice the
    // changed logo.
    made = build_launcher(build());
    ASSERT_EQ(made.code, 0) << made.output;
    // Without overwrite_existing the copy would throw, as the first program is still there.
    fs::copy_file(build() + "bin/vigil-of-embers", app + "vigil-of-embers", fs::copy_options::overwrite_existing);
    // The same home is used without a base ROM, since the game was installed there by the first
    // run. The new shot name keeps the first picture from being read again.
    run = home.run("60:shot=again;61:quit");
    run.exe = app + "vigil-of-embers";
    ASSERT_EQ(launcher_run(run), 0);
    expect_logo(load_shot(home.shots() + "/again.bmp"), blue);
}

TEST_F(ProductBuild, EveryFileOfTheFolderIsTakenAsTheProducts) {
    write_bytes(product() + "hack.bps", patch_to(other_game()));
    write_bytes(product() + "musica.json", text_bytes("{\"script\": [[10, 8]], \"startSample\": 1000, "
                                                      "\"loopStart\": 2000, \"loopEnd\": 9000}"));
    write_bytes(product() + "fundo.png", solid_png({10, 20, 30}, 320, 180));
    write_bytes(product() + "logo.png", solid_png({32, 208, 96}));
    write_bytes(product() + "PlayfairDisplaySC-Regular.ttf", slurp(VIGIL_DISPLAY_FONT));
    write_bytes(product() + "icon.bmp", icon_bmp());
    write_bytes(product() + "vigil.ico", icon_group());
    // A file of a name the build does not embed must not stop the configure step, nor be mentioned
    // in its output.
    write_bytes(product() + "notes.txt", text_bytes("not an embedded file"));
    const CommandResult conf = configure(build(), product());
    ASSERT_EQ(conf.code, 0) << conf.output;
    EXPECT_EQ(conf.output.find("stand-in"), std::string::npos) << conf.output;
    EXPECT_EQ(conf.output.find("notes.txt"), std::string::npos) << conf.output;
}

// [SECTION] Damaged product files

struct Damage {
    const char* label;
    const char* file;
    // A function rather than ready bytes: the table is set up before SDL is started, and
    // icon_bmp() should run only when a round writes its files.
    Bytes (*bytes)();
    const char* message;  // after "<folder>/<file>: "
};

Bytes good_logo() { return solid_png({32, 208, 96}); }

// Several messages stop early, just before a part that varies, such as a computed checksum or a
// table's name; the test looks for them as substrings.
const Damage kDamages[] = {
    {"PatchTooShort", "hack.bps", [] { return text_bytes("BPS1abcdefgh"); }, "12 bytes; a BPS patch has at least 16"},
    {"PatchWithoutMark", "hack.bps", [] { return text_bytes("UPS1 and some more bytes"); },
     "does not begin with \"BPS1\""},
    {"PatchDamaged", "hack.bps",
     [] {
         // One flipped bit in the middle lands in the copied target data. The length and the
         // "BPS1" mark stay good, so only the checksum can give the damage away.
         Bytes p = patch_to(other_game());
         p[p.size() / 2] ^= 0x40;
         return p;
     },
     "the patch's CRC-32 is "},
    {"ScriptLoopBeforeStart", "musica.json",
     [] { return text_bytes("{\"script\": [[100, 8]], \"startSample\": 500, \"loopStart\": 500, \"loopEnd\": 900}"); },
     "\"loopStart\" 500 is not after \"startSample\" 500"},
    {"ScriptWithoutPairs", "musica.json",
     [] { return text_bytes("{\"script\": [[100]], \"startSample\": 1, \"loopStart\": 2, \"loopEnd\": 3}"); },
     "the \"script\" array holds no [frame, mask] pair"},
    {"PictureNotPng", "fundo.png", [] { return text_bytes("GIF89a, not a PNG"); }, "not a PNG file"},
    {"PictureCut", "logo.png",
     [] {
         Bytes b = good_logo();
         // Sixty bytes keep the PNG signature, so the file passes as a PNG and fails only when
         // decoded.
         b.resize(60);
         return b;
     },
     "stb_image cannot decode it"},
    {"FontNotAFont", "PlayfairDisplaySC-Regular.ttf", [] { return text_bytes("plain text, no font at all"); },
     "not a TrueType or OpenType font"},
    {"FontCut", "PlayfairDisplaySC-Regular.ttf",
     [] {
         Bytes b = slurp(VIGIL_DISPLAY_FONT);
         // The table directory at the front survives the cut, while table data in the lost half
         // now lies outside the file.
         b.resize(b.size() / 2);
         return b;
     },
     "its table '"},
    {"FontWithoutTables", "PlayfairDisplaySC-Regular.ttf", [] { return Bytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; },
     "stb_truetype cannot open it"},
    {"BitmapNotBmp", "icon.bmp", good_logo, "not a BMP that SDL can load: "},
    {"BitmapCut", "icon.bmp",
     [] {
         Bytes b = icon_bmp();
         b.resize(b.size() - 100);
         return b;
     },
     "not a BMP that SDL can load: "},
    {"IconGroupNotIco", "vigil.ico", icon_bmp, "not an icon group"},
    {"IconGroupImageOutside", "vigil.ico",
     [] {
         Bytes b = icon_group();
         // The last byte belongs to the seventh and last image, so the other six stay whole and
         // the message must name image 7.
         b.resize(b.size() - 1);
         return b;
     },
     "image 7 ("},
    {"IconGroupFourSizes", "vigil.ico", [] { return icon_group({16, 32, 48, 256}); },
     "its images are 16x16, 32x32, 48x48, 256x256; it needs one of 16, 24, 32, 48, 64, 128 and 256 pixels square"},
};

// Every check is seen failing. Damaged files of different names share a configure run (in one
// build folder, so the checker is built once): the checker reports each bad file of the folder.
TEST_F(ProductBuild, DamagedFilesStopTheConfigureStepNamingEach) {
    // Each damage goes into the first round that has no file of its name yet. The three patches
    // open rounds 0, 1 and 2, and the rest fill them up: 15 damages need three configure runs,
    // with 7, 5 and 3 files.
    std::vector<std::vector<const Damage*>> rounds;
    for (const Damage& d : kDamages) {
        auto free_of = [&](const std::vector<const Damage*>& round) {
            return std::none_of(round.begin(), round.end(),
                                [&](const Damage* e) { return std::string(e->file) == d.file; });
        };
        auto round = std::find_if(rounds.begin(), rounds.end(), free_of);
        // The iterator is taken anew from insert, because growing the vector may move its elements
        // and make the old one invalid.
        if (round == rounds.end()) round = rounds.insert(rounds.end(), std::vector<const Damage*>());
        round->push_back(&d);
    }
    for (size_t i = 0; i < rounds.size(); ++i) {
        // A folder per round keeps one round's bad files out of the next, though the build folder
        // is shared.
        const std::string folder = tmp.path + "round" + std::to_string(i) + "/";
        fs::create_directories(folder);
        for (const Damage* d : rounds[i]) write_bytes(folder + d->file, d->bytes());
        const CommandResult conf = configure(build(), folder);
        EXPECT_NE(conf.code, 0) << "round " << i;
        for (const Damage* d : rounds[i]) {
            // The folder and file name are part of the expected text, so a message about another
            // file of the round cannot satisfy the check.
            const std::string expected = folder + d->file + ": " + d->message;
            EXPECT_NE(conf.output.find(expected), std::string::npos)
                << d->label << ", expected: " << expected << "\n" << conf.output;
        }
    }
}

TEST_F(ProductBuild, AMissingFolderStopsTheConfigureStep) {
    // This folder is never created, and it has no trailing slash because the expected message
    // repeats the path as it was given.
    const std::string folder = tmp.path + "missing";
    const CommandResult conf = configure(build(), folder);
    EXPECT_NE(conf.code, 0);
    EXPECT_NE(conf.output.find("VIGIL_PRODUCT_DATA: no folder " + folder), std::string::npos) << conf.output;
}

}  // namespace
