// Fixtures of the ROM tests.
#include "rom_fixtures.h"

#include <zip.h>

#include <filesystem>

#include "app/paths.h"

namespace {
// Ends in a slash because file names are appended to it directly.
const std::string kAssets = VIGIL_BUILD_DIR "/assets/";
}

Bytes standin_base() { return slurp(kAssets + "standin-base.nes"); }
Bytes standin_source() { return slurp(kAssets + "standin-base-headered.nes"); }
Bytes standin_game() { return slurp(kAssets + "standin-game.nes"); }
Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
void write_bytes(const std::string& path, const Bytes& b) { spit(path, std::string(b.begin(), b.end())); }

bool write_zip(const std::string& path, const std::vector<ZipEntry>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const ZipEntry& e : entries) {
        zip_int64_t index;
        // The slash is cut off since libzip adds its own: "maps/" is passed as "maps" and stored
        // as "maps/". A folder entry's data is ignored.
        if (!e.name.empty() && e.name.back() == '/') {
            index = zip_dir_add(z, e.name.substr(0, e.name.size() - 1).c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The final 0 leaves the buffer owned by `entries`; libzip reads it only in zip_close,
            // so it must stay unchanged until then.
            zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
            index = src ? zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
            // A successful add hands the source to the archive; after a failed one it is still
            // ours to free.
            if (index < 0 && src) zip_source_free(src);
            if (index >= 0)
                zip_set_file_compression(z, zip_uint64_t(index), e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        if (index < 0) {
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

std::string RomTest::pref;

void RomTest::SetUpTestSuite() {
    // Static, so the folder outlasts each suite's tests, and set before pref_path() first caches
    // its answer.
    static TempDir root;
    set_pref_root(root.path);
    pref = pref_path();
}

void RomTest::SetUp() {
    ASSERT_EQ(standin_base().size(), 393216u) << "stand-in base image missing";
    std::error_code ec;
    // Empties the folder but keeps it, as the cached path must stay valid.
    for (const auto& entry : std::filesystem::directory_iterator(pref, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

Bytes installed() { return slurp(installed_rom_path()); }
Bytes original() { return slurp(original_rom_path()); }
