// UTF-8 <-> UTF-16 through MultiByteToWideChar and WideCharToMultiByte.
#include "platform/text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

std::wstring platform_utf16(const std::string& utf8) {
    // MultiByteToWideChar rejects a source length of 0, so empty text returns before the call.
    if (utf8.empty()) return std::wstring();
    // Measuring pass: without a buffer it only counts units, and the explicit length keeps a
    // terminator out of n.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    std::wstring out((size_t)(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &out[0], n);
    return out;
}

std::string platform_utf8(const std::wstring& utf16) {
    if (utf16.empty()) return std::string();
    // n counts bytes: the single unit U+00E9 gives 2, a surrogate pair 4.
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), (int)utf16.size(), nullptr, 0, nullptr, nullptr);
    std::string out((size_t)(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, utf16.data(), (int)utf16.size(), &out[0], n, nullptr, nullptr);
    return out;
}
