// The running executable's own full path in UTF-8.
#pragma once
#include <string>

// /proc/self/exe on Linux, GetModuleFileNameW on Windows; argv0 when the system cannot say.
std::string platform_exe_path(const char* argv0);
