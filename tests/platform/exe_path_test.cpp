// The executable's own path.
#include "platform/exe_path.h"

#include <gtest/gtest.h>

#include <filesystem>

// The argument passed is only a fallback, so a result built from "argv0-fallback" instead of the
// running program fails the file name check.
TEST(ExePath, NamesThisTestProgram) {
    std::filesystem::path path = platform_exe_path("argv0-fallback");
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
#ifdef _WIN32
    EXPECT_EQ(path.filename(), "vigil_platform_tests.exe");
#else
    EXPECT_EQ(path.filename(), "vigil_platform_tests");
#endif
}
