// Settings record and config.ini: key=value lines, numbers read as atof reads them.
#include "app/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/paths.h"

SettingsRecord Settings;

namespace {

const char* const kFileName = "config.ini";
// A few dozen short lines; anything near this is no file of ours and is read as a missing one.
const uint64_t kMaxFileBytes = 1024 * 1024;

// Truncation toward zero into 32 bits; what does not fit, and not-a-number, becomes INT32_MIN
// (what the x86 conversion gives, and what the stored files were written against).
int32_t to_int32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void apply_line(SettingsRecord& s, const std::string& line) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    const std::string key = line.substr(0, eq);
    // strtod with no end pointer is atof; mingw's atof is the system's older one, which reads
    // neither hexadecimal nor infinity nor not-a-number, while its strtod reads them as C99 says.
    const double v = std::strtod(line.c_str() + eq + 1, nullptr);
    if (key == "filter") {
        int32_t f = to_int32(v);
        s.filter = f < 0 ? 0 : (f > 3 ? 3 : f);
    } else if (key == "volume") {
        float f = static_cast<float>(v);
        // Not-a-number would pass both limits and reach the sound gains: it counts as the default.
        if (std::isnan(f)) f = 0.8f;
        s.volume = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    } else if (key == "tv_aspect") {
        s.tv_aspect = v != 0.0;
    } else if (key == "integer_scale") {
        s.integer_scale = v != 0.0;
    } else if (key == "fullscreen") {
        s.fullscreen = v != 0.0;
    } else if (key.compare(0, 4, "key.") == 0) {
        s.key[key.substr(4)] = to_int32(v);
    } else if (key.compare(0, 4, "pad.") == 0) {
        s.pad[key.substr(4)] = to_int32(v);
    } else if (key.compare(0, 4, "joy.") == 0) {
        s.joy[key.substr(4)] = to_int32(v);
    }
}

void append_map(std::string& out, const char* prefix, const std::map<std::string, int32_t>& m) {
    char num[16];
    for (const auto& [name, value] : m) {
        std::snprintf(num, sizeof num, "%d", static_cast<int>(value));
        out += prefix;
        out += name;
        out += '=';
        out += num;
        out += '\n';
    }
}

}  // namespace

void settings_parse(SettingsRecord& s, const char* text, size_t len) {
    size_t pos = 0;
    while (pos < len) {
        const void* nl = std::memchr(text + pos, '\n', len - pos);
        size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text) : len;
        // The std::string stops atof at the line's end even when the line holds a zero byte.
        apply_line(s, std::string(text + pos, end - pos));
        pos = end + 1;
    }
}

std::string settings_format(const SettingsRecord& s) {
    char head[160];
    std::snprintf(head, sizeof head, "filter=%d\ntv_aspect=%d\ninteger_scale=%d\nfullscreen=%d\nvolume=%.3f\n",
                  static_cast<int>(s.filter), s.tv_aspect ? 1 : 0, s.integer_scale ? 1 : 0, s.fullscreen ? 1 : 0,
                  static_cast<double>(s.volume));
    std::string out = head;
    append_map(out, "key.", s.key);
    append_map(out, "pad.", s.pad);
    append_map(out, "joy.", s.joy);
    return out;
}

void settings_load(SettingsRecord& s) {
    std::vector<uint8_t> bytes;
    if (!read_file(pref_path() + kFileName, bytes, kMaxFileBytes)) return;
    settings_parse(s, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void settings_save(const SettingsRecord& s) {
    const std::string text = settings_format(s);
    (void)write_file_atomic(pref_path() + kFileName, text.data(), text.size());
}
