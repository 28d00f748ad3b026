// libFuzzer entry over the test mode's script reader (VIGIL_ROTEIRO): the text up to its first
// zero byte, as the environment hands it over. No command holds the ';' that ends it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/test_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const ScriptEntry& e : test_parse_script(text.c_str()))
        if (e.command.find(';') != std::string::npos) std::abort();
    return 0;
}
