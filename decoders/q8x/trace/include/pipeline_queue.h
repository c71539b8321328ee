// The blocking queue between two stages of the vector-DSP decoding pipeline:
// unbounded, first in first out, one producer thread and one consumer thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace q8x {

template <typename T>
class PipelineQueue_t {
public:
    // Appends an item; never blocks. The queue owns it until it is popped.
    void Push(std::unique_ptr<T> item)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            items_.push_back(std::move(item));
        }
        // Signalled after unlocking, so that the woken consumer does not
        // block at once on the mutex the producer still holds.
        ready_.notify_one();
    }

    // Waits until an item is queued, then hands over the front item.
    std::unique_ptr<T> Pop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !items_.empty(); });
        std::unique_ptr<T> item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::unique_ptr<T>> items_;
};

}  // namespace q8x
