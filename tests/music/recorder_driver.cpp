// A minimal executable around the recorder mode, for the recorder's tests: main hands its
// arguments to music_record as the launcher's main function does for "--musica-gravar".
//
// Built with VIGIL_SCRIPT_FROM_ENV it also replaces the embedded files with one "musica.json"
// read from the file named by VIGIL_TEST_MUSICA, so the tests can feed other scripts.
#include "music/music.h"

#ifdef VIGIL_SCRIPT_FROM_ENV
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/embedded_table.h"

namespace {
std::vector<unsigned char>& script_bytes() {
    static std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> out;
        const char* path = std::getenv("VIGIL_TEST_MUSICA");
        FILE* f = path ? std::fopen(path, "rb") : nullptr;
        if (!f) return out;
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
        return out;
    }();
    return bytes;
}
}  // namespace

// Takes the place of the generated table (the linker then leaves the archive's one out).
extern const EmbeddedTableEntry embedded_table[] = {
    {"musica.json", script_bytes().data(), script_bytes().size()},
    {nullptr, nullptr, 0},
};
#endif

int main(int argc, char** argv) { return music_record(argc, argv); }
