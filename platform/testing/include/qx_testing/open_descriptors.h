// The number of file descriptors the process holds open, for tests that
// check an operation leaves none behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace QxTesting {

inline std::size_t OpenDescriptorCount()
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

}  // namespace QxTesting
