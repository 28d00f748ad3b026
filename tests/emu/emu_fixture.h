// Helpers for the emulator host's tests. The host keeps process-wide state that a successful
// start never gives back (and the preferences folder is cached), so each case runs in a forked
// child that starts from the parent's untouched globals; the parent never calls into the host.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "emu/emu.h"
#include "test_support.h"

// Failures recorded so far in the current test (the child inherits the parent's record).
inline int failed_parts() {
    const ::testing::TestResult* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).failed() ? 1 : 0;
    return n;
}

// Runs `body` in a forked child; its gtest failures print there and make the exit code 1. Only
// the child's own failures count, so one failed case does not fail every later case of a table.
inline int in_child(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int failed_before = failed_parts();
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(failed_parts() > failed_before ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A temporary preferences root; pref_dir is where pref_path() resolves inside a child that
// called use().
struct PrefFolder {
    TempDir root;
    std::string pref_dir = root.path + "TERVIK/The Vigil of Embers/";
    PrefFolder() { std::filesystem::create_directories(pref_dir); }
    void use() const { set_pref_root(root.path); }
    std::string rom() const { return pref_dir + "The Vigil of Embers.nes"; }
    std::string srm() const { return pref_dir + "The Vigil of Embers.srm"; }
};

// A small iNES image; `seed` makes images that differ.
inline std::string nes_image(int seed = 0) {
    std::string rom = std::string("NES\x1A\x02\x01", 6) + std::string(10, '\0');
    for (int i = 0; i < 4096; ++i) rom.push_back(static_cast<char>((i * 7 + seed * 31) & 0xFF));
    return rom;
}

// [SECTION] Driving the host in-process (the host was started with emu_start)

// Runs n frames with `mask` held, then lets go.
inline void frames(int n, uint16_t mask = 0) {
    emu_set_pad_mask(mask);
    for (int i = 0; i < n; ++i) emu_run_frame();
    emu_set_pad_mask(0);
}

// The latest frame's pixels without their top byte, which is not part of the picture.
inline std::vector<uint32_t> picture() {
    uint32_t w = 0, h = 0;
    uint64_t counter = 0;
    const uint32_t* px = emu_get_frame(w, h, counter);
    std::vector<uint32_t> out(px, px + size_t(w) * h);
    for (uint32_t& p : out) p &= 0x00FFFFFF;
    return out;
}

// A copy of the core's battery RAM; empty when it has none.
inline std::vector<uint8_t> ram_bytes() {
    const uint8_t* ram = static_cast<const uint8_t*>(retro_get_memory_data(RETRO_MEMORY_SAVE_RAM));
    const size_t size = retro_get_memory_size(RETRO_MEMORY_SAVE_RAM);
    return ram ? std::vector<uint8_t>(ram, ram + size) : std::vector<uint8_t>();
}
