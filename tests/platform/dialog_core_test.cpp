// The open-file dialog's shared core: the filter patterns as every platform's dialog gets them.
#include "platform/dialog_core.h"

#include <gtest/gtest.h>

// As the Windows dialog gets them ("*.nes;*.zip"); zenity and kdialog get the same globs with
// spaces between (dialog_args_test).
TEST(DialogFilter, Patterns) {
    const struct {
        const char* pattern;
        const char* spec;
    } cases[] = {
        {"nes;zip", "*.nes;*.zip"}, {"*", "*"}, {"nes", "*.nes"}, {";nes;;", "*.nes"}, {"", ""}, {nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dialog_join(dialog_globs(c.pattern), ";"), c.spec) << (c.pattern ? c.pattern : "(null)");
}
