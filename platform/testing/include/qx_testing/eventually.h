// Waits, bounded, for what another thread of the code under test does: the
// condition is asked every 10 ms until it holds or the time is up. A test
// waits for a background thread's result this way instead of publishing into
// what that thread also writes.
#pragma once

#include <chrono>
#include <thread>

namespace QxTesting {

// Whether the condition held within the time.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace QxTesting
