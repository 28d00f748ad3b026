// musica.json as the recorder reads it: the three sample positions and the [frame, mask] pairs.
// Every read is bounded by the text's length.
#include "music/music_script.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

size_t skip_space(const std::string& text, size_t pos) {
    while (pos < text.size() && is_space(text[pos])) pos++;
    return pos;
}

// A signed decimal integer at `pos` (no white space skipped): optional sign, digits. Out-of-range
// values are held at the 32-bit limits. False, `pos` unchanged, when no digit follows.
bool read_int(const std::string& text, size_t& pos, int32_t& value) {
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= text.size() || text[p] < '0' || text[p] > '9') return false;
    int64_t v = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; p++) {
        if (v <= int64_t(INT32_MAX) + 1) v = v * 10 + (text[p] - '0');
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    value = int32_t(v);
    pos = p;
    return true;
}

// The member's number: -1 when the quoted name is absent, 0 when no digits follow its ':'.
int32_t member_number(const std::string& text, const char* name) {
    const size_t at = text.find(std::string("\"") + name + "\"");
    if (at == std::string::npos) return -1;
    const size_t colon = text.find(':', at);
    if (colon == std::string::npos) return 0;
    size_t pos = skip_space(text, colon + 1);
    int32_t value = 0;
    return read_int(text, pos, value) ? value : 0;
}

// "[ %d , %d" at the '[' at `pos`.
bool read_pair(const std::string& text, size_t pos, MusicPress& press) {
    pos = skip_space(text, pos + 1);
    if (!read_int(text, pos, press.frame)) return false;
    pos = skip_space(text, pos);
    if (pos >= text.size() || text[pos] != ',') return false;
    pos = skip_space(text, pos + 1);
    return read_int(text, pos, press.mask);
}

// The pairs of the array that follows the name "script" (at `script_at`), in the order read.
std::vector<MusicPress> read_presses(const std::string& text, size_t script_at) {
    std::vector<MusicPress> presses;
    const size_t open = text.find('[', script_at);
    if (open == std::string::npos) return presses;
    size_t scan = open + 1;
    for (;;) {
        const size_t lb = text.find('[', scan);
        const size_t rb = text.find(']', scan);
        if (lb == std::string::npos || (rb != std::string::npos && rb < lb)) break;
        MusicPress press;
        if (read_pair(text, lb, press)) presses.push_back(press);
        const size_t close = text.find(']', lb);
        if (close == std::string::npos) break;
        scan = close + 1;
    }
    return presses;
}

bool fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

}  // namespace

bool music_script_read(const std::string& text, MusicScript& script, std::string& error) {
    script.start_sample = member_number(text, "startSample");
    script.loop_start = member_number(text, "loopStart");
    script.loop_end = member_number(text, "loopEnd");
    script.presses.clear();
    const size_t script_at = text.find("\"script\"");
    const std::string start = std::to_string(script.start_sample), loop_start = std::to_string(script.loop_start),
                      loop_end = std::to_string(script.loop_end);
    if (script_at == std::string::npos) return fail(error, "no member \"script\"");
    if (script.start_sample < 0) return fail(error, "\"startSample\" is " + start + " (missing or negative)");
    if (script.loop_start <= script.start_sample)
        return fail(error, "\"loopStart\" " + loop_start + " is not after \"startSample\" " + start);
    if (script.loop_end <= script.loop_start)
        return fail(error, "\"loopEnd\" " + loop_end + " is not after \"loopStart\" " + loop_start);
    script.presses = read_presses(text, script_at);
    if (script.presses.empty()) return fail(error, "the \"script\" array holds no [frame, mask] pair");
    return true;
}
