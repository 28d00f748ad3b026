// Text conversions between UTF-8, the launcher's own encoding, and the UTF-16 of Windows' calls.
#pragma once
#ifdef _WIN32
#include <string>

// Invalid sequences become U+FFFD; an empty text (or a failed conversion) gives an empty one.
std::wstring platform_utf16(const std::string& utf8);
std::string platform_utf8(const std::wstring& utf16);
#endif
