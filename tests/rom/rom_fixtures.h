// Fixtures of the ROM tests: the stand-in files made at build time, a preferences folder of the
// test's own, and .zip archives written with libzip.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

using Bytes = std::vector<uint8_t>;

Bytes standin_base();           // headerless, 393,216 bytes
Bytes standin_source();         // canonical header + base
Bytes standin_game();           // what the embedded patch makes of the source
Bytes to_bytes(const std::string& s);
void write_bytes(const std::string& path, const Bytes& b);

struct ZipEntry {
    std::string name;  // ending in "/" makes a folder entry
    Bytes data;
    bool deflate = false;
};
// Writes a .zip holding `entries` in this order; false when libzip refuses.
bool write_zip(const std::string& path, const std::vector<ZipEntry>& entries);

// Every test gets an empty preferences folder; the folder itself is one per process, since
// pref_path() is cached for the process.
class RomTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    static std::string pref;
    TempDir dir;  // the player's files
};

// Installed files, read back.
Bytes installed();
Bytes original();
