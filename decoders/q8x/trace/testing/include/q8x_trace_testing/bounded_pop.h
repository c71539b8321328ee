// Takes items from a pipeline queue in a test without the risk of waiting
// for ever: a stage that hangs fails its test instead of blocking it.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "pipeline_queue.h"

namespace q8xtesting {

constexpr std::chrono::seconds kStagePatience{10};

// The next item, or null when none is queued within `patience`. For the
// queue's one consumer only.
template <typename T>
std::unique_ptr<T> PopWithin(q8x::PipelineQueue_t<T>& queue,
                             std::chrono::steady_clock::duration patience = kStagePatience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (queue.Count() == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return queue.Pop();
}

}  // namespace q8xtesting
