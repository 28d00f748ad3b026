// libFuzzer entry over config.ini's reader: any bytes read into the settings record, which is
// then written out and read back; a second round must give the same text as the first.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SettingsRecord s;
    settings_parse(s, reinterpret_cast<const char*>(data), size);
    const std::string written = settings_format(s);
    SettingsRecord again;
    settings_parse(again, written.data(), written.size());
    if (settings_format(again) != written) std::abort();
    return 0;
}
