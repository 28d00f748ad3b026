// Language choice, each case in a fresh process so the one-time decision is made anew.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string run_probe(const std::string& env) {
    std::string cmd = "env -i " + env + " '" VIGIL_LANG_PROBE "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "popen failed";
    char buf[64] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    return std::string(buf, n);
}

struct LangCase {
    const char* env;
    const char* expected;
};

}  // namespace

TEST(Lang, FirstPreferredLocaleDecidesOnce) {
    const LangCase cases[] = {
        {"LANG=pt_BR.UTF-8", "pt pt\n"},
        {"LANG=pt_PT.UTF-8", "pt pt\n"},
        {"LANGUAGE=PT", "pt pt\n"},
        {"LANG=en_US.UTF-8 LANGUAGE=pt_BR", "en en\n"},  // SDL lists LANG first
        {"LANG=es_ES.UTF-8", "en en\n"},
        {"LANG=fr_FR.UTF-8", "en en\n"},
        {"", "pt pt\n"},  // no locale reported at all
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        EXPECT_EQ(run_probe(cases[i].env), cases[i].expected) << "case " << i << ": " << cases[i].env;
    }
}
