// Settings: config.ini parsing and formatting, and the file round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/paths.h"
#include "app/settings.h"
#include "test_support.h"

namespace {

// Starts from a default record, so a line the parser ignores shows up as an unchanged default. The
// length is passed explicitly, which lets cases end without a newline.
SettingsRecord parse(const std::string& text) {
    SettingsRecord s;
    settings_parse(s, text.data(), text.size());
    return s;
}

// The scalar lines come first in the formatted output, even when nothing was changed, so the tests
// below append their expected bindings to this text.
const char* const kDefaults = "filter=0\ntv_aspect=1\ninteger_scale=0\nfullscreen=0\nvolume=0.800\n";

}  // namespace

TEST(Settings, DefaultsAndTheirFile) {
    SettingsRecord s;
    EXPECT_EQ(s.filter, 0);
    EXPECT_TRUE(s.tv_aspect);
    EXPECT_FALSE(s.integer_scale);
    EXPECT_FALSE(s.fullscreen);
    // Compares the exact bits of 0.8f, which a tolerant float comparison would not do; memcpy
    // reads them without breaking the aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &s.volume, 4);
    EXPECT_EQ(bits, 0x3F4CCCCDu);
    EXPECT_EQ(settings_format(s), kDefaults);
    EXPECT_EQ(settings_format(parse("")), kDefaults);
    EXPECT_EQ(settings_format(parse("\n\n\n")), kDefaults);
}

TEST(Settings, ScalarCases) {
    // Each row lists all three fields, so a line that disturbs a setting it does not name fails
    // too. Filter values are truncated, then kept within 0 to 3: 2.9 gives 2, 7 gives 3 and -1
    // gives 0. However, 1e10 gives 0, not 3. For tv_aspect, any number other than zero counts as
    // true, nan included, while text without a number reads as zero. A repeated key takes its last
    // value.
    struct Case {
        const char* text;
        int32_t filter;
        float volume;
        bool tv_aspect;
    } cases[] = {
        {"filter=2.9\n", 2, 0.8f, true},
        {"filter=7\n", 3, 0.8f, true},
        {"filter=-1\n", 0, 0.8f, true},
        {"filter=abc\n", 0, 0.8f, true},
        {"filter=1e10\n", 0, 0.8f, true},
        {"filter=nan\n", 0, 0.8f, true},
        {"filter=2\r\n", 2, 0.8f, true},
        {"filter=0x3\n", 3, 0.8f, true},
        {"filter =2\n", 0, 0.8f, true},  // a blank before "=" matches no key
        {"volume=80\n", 0, 1.0f, true},
        {"volume=-0.5\n", 0, 0.0f, true},
        {"volume=.25\n", 0, 0.25f, true},
        {"volume=nan\n", 0, 0.8f, true},  // not-a-number never reaches the gains
        {"volume=0.5\r\n", 0, 0.5f, true},
        {"volume=inf\n", 0, 1.0f, true},
        {"tv_aspect=0\n", 0, 0.8f, false},
        {"tv_aspect=no\n", 0, 0.8f, false},
        {"tv_aspect=2\n", 0, 0.8f, true},
        {"tv_aspect=0\ntv_aspect=   1\n", 0, 0.8f, true},
        {"tv_aspect=0\ntv_aspect=nan", 0, 0.8f, true},
        {"tv_aspect=0\r\n", 0, 0.8f, false},
        {"no equals sign here\nfilter=1", 1, 0.8f, true},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SettingsRecord s = parse(cases[i].text);
        EXPECT_EQ(s.filter, cases[i].filter) << "case " << i << ": " << cases[i].text;
        EXPECT_FLOAT_EQ(s.volume, cases[i].volume) << "case " << i << ": " << cases[i].text;
        EXPECT_EQ(s.tv_aspect, cases[i].tv_aspect) << "case " << i << ": " << cases[i].text;
    }
    EXPECT_TRUE(parse("integer_scale=1\nfullscreen=1\n").integer_scale);
    EXPECT_TRUE(parse("integer_scale=1\nfullscreen=1\n").fullscreen);
}

TEST(Settings, Bindings) {
    // Prefixes and names are case-sensitive: "KEY.down" is dropped, while "up" and "UP" are
    // separate bindings. An empty name is kept, and the unknown "language" line is skipped without
    // stopping the lines after it.
    SettingsRecord s = parse(
        "key.up=82\nkey.up=44\nKEY.down=1\nkey.UP=82\nkey.=5\njoy.b=-1\npad.a=1.9\npad.b=-2.7\n"
        "language=pt\npad.x=99999999999\n");
    EXPECT_EQ(s.key.at("up"), 44);
    EXPECT_EQ(s.key.at("UP"), 82);
    EXPECT_EQ(s.key.at(""), 5);
    EXPECT_EQ(s.key.count("down"), 0u);
    EXPECT_EQ(s.joy.at("b"), -1);
    EXPECT_EQ(s.pad.at("a"), 1);
    EXPECT_EQ(s.pad.at("b"), -2);
    EXPECT_EQ(s.pad.at("x"), INT32_MIN);
    // Groups come out as key, pad, joy, although the input has joy before pad. The unknown line is
    // not written back, so a load followed by a save loses it.
    EXPECT_EQ(settings_format(s), std::string(kDefaults) +
                                      "key.=5\nkey.UP=82\nkey.up=44\npad.a=1\npad.b=-2\npad.x=-2147483648\njoy.b=-1\n");
}

// Binding values: atof's reading (hexadecimal, infinity, not-a-number, trailing text), then
// truncation toward zero into 32 bits, where what does not fit gives -2147483648.
TEST(Settings, BindingTruncation) {
    // The limits need double precision: as a float, -2147483647.5 would round to -2147483648.
    // Truncation comes before the range matters, so 2147483647.9 still fits. In "1e" the exponent
    // has no digits, so only the 1 is read.
    const struct {
        const char* value;
        int32_t expect;
    } cases[] = {
        {"2147483647.9", 2147483647}, {"2147483648", INT32_MIN},  {"-2147483648.9", INT32_MIN},
        {"-2147483649", INT32_MIN},   {"-2147483647.5", -2147483647}, {"nan", INT32_MIN},
        {"-inf", INT32_MIN},          {"infinity", INT32_MIN},    {"0x1p4", 16},
        {"0x7fffffff", 2147483647},   {" \t-3.9x", -3},          {"+5", 5},
        {"1e", 1},                    {"0x", 0},                  {"", 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SettingsRecord s = parse(std::string("joy.a=") + cases[i].value + "\n");
        // An empty value still creates a binding, with the value 0; at() would throw if the line
        // had been skipped.
        EXPECT_EQ(s.joy.at("a"), cases[i].expect) << "case " << i << ": " << cases[i].value;
    }
}

TEST(Settings, SaveOrderAndExample) {
    SettingsRecord s;
    // Inserted in reverse alphabetical order, so the sorted output cannot come from insertion
    // order.
    for (const char* name : {"up", "start", "select", "right", "left", "down", "b", "a"}) s.joy[name] = 3;
    s.key["start"] = 44;
    s.key["a"] = 22;
    s.pad["b"] = 2;
    EXPECT_EQ(settings_format(s), std::string(kDefaults) +
                                      "key.a=22\nkey.start=44\npad.b=2\njoy.a=3\njoy.b=3\njoy.down=3\njoy.left=3\n"
                                      "joy.right=3\njoy.select=3\njoy.start=3\njoy.up=3\n");
    // Names order by unsigned bytes: a byte above 0x7F comes after every ASCII letter.
    SettingsRecord u;
    // As a signed char, 0xC3 is -61 and would sort before "A"; the expected text puts it last.
    for (const char* name : {"z", "\xc3\xa9", "A", "a"}) u.key[name] = 1;
    EXPECT_EQ(settings_format(u), std::string(kDefaults) + "key.A=1\nkey.a=1\nkey.z=1\nkey.\xc3\xa9=1\n");
}

TEST(Settings, FileRoundTrip) {
    TempDir root;
    // The root has to be set before the path is asked for, so that config.ini lands in the
    // temporary folder.
    set_pref_root(root.path);
    const std::string ini = pref_path() + "config.ini";
    SettingsRecord s;
    settings_load(s);  // no file: defaults stay, nothing created
    EXPECT_FALSE(file_exists(ini));
    EXPECT_EQ(settings_format(s), kDefaults);

    s.filter = 9;  // the test script stores any number; loading limits it
    // The file keeps three decimals, so 0.3333 is saved as 0.333 and the fourth digit is lost on
    // loading.
    s.volume = 0.3333f;
    s.key["a"] = 22;
    settings_save(s);
    const std::vector<uint8_t> written = slurp(ini);
    EXPECT_EQ(std::string(written.begin(), written.end()), settings_format(s));
    SettingsRecord back;
    back.key["keep"] = 1;  // nothing is emptied before loading
    settings_load(back);
    EXPECT_EQ(back.filter, 3);
    EXPECT_FLOAT_EQ(back.volume, 0.333f);
    EXPECT_EQ(back.key.at("a"), 22);
    // Loading merges into the record: bindings the file does not mention survive, so a caller who
    // wants only the file's bindings must pass a fresh record.
    EXPECT_EQ(back.key.at("keep"), 1);
}
