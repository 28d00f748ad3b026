// A folder of the fuzzer's own under the system's temporary folder (TMPDIR, which tools/fuzz.sh
// points at a folder it removes), made the preferences root, so that nothing reaches the user's.
// Removed at a normal exit.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline const std::string& fuzz_folder() {
    // Never destroyed: the removal at exit still reads it.
    static const std::string* dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vigil-fuzz-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) std::abort();
        setenv("XDG_DATA_HOME", buf.data(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(fuzz_folder(), ec);
        });
        return new std::string(buf.data());
    }();
    return *dir;
}
