// The temporaries of write_file_atomic (app/paths.h) taken beforehand, for tests of failed writes.
#pragma once
#include <string>
#include <vector>

#include "app/paths.h"
#include "test_support.h"

// Puts a file under every name that the next write of `path` tries, once `skip` other temporaries
// of this process were named, so that this write fails as one whose temporary cannot be made.
// Returns the names taken.
inline std::vector<std::string> occupy_next_temporaries(const std::string& path, int skip = 0) {
    const std::string used = temporary_path(path);
    const size_t dash = used.rfind('-');
    const unsigned long next = std::stoul(used.substr(dash + 1)) + 1 + unsigned(skip);
    std::vector<std::string> names;
    for (unsigned long k = next; k < next + write_file_attempts; ++k) {
        names.push_back(used.substr(0, dash + 1) + std::to_string(k));
        spit(names.back(), "taken");
    }
    return names;
}
