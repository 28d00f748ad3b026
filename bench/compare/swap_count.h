// The file that the swap counter (swap_count.cpp, preloaded into a program) shares with the
// comparison benchmark: the swaps so far.
#pragma once
#include <atomic>
#include <cstdint>

struct SwapCounts {
    std::atomic<uint64_t> swaps;
};
