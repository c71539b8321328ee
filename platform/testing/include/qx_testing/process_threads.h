// The number of threads of the calling process, for tests that check that
// the code under test leaves none behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <thread>

namespace QxTesting {

// The thread sanitizer's runtime starts a thread of its own with the first
// thread a program makes: one is made and joined first, so that the count
// compares only the program's threads.
inline std::size_t ThreadsOfThisProcess()
{
    std::thread([] {}).join();
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

}  // namespace QxTesting
