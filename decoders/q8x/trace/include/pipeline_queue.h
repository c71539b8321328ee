// The queue between two stages of the vector-DSP decoding pipeline: first in
// first out, one producer thread and one consumer thread, items held as
// std::unique_ptr, so that whoever pops an item owns it and the queue frees
// what it still holds.
//
// Items travel in batches: a stage collects its output in a PipelineBatch_t
// and hands the whole batch over under one lock, and the consumer takes
// every queued item under one lock and then pops from what it took without
// locking, so that a hand-off costs a lock and a wake-up per batch rather
// than per item. The queue holds at most kMostQueuedItems: a producer that
// hands over more waits until the consumer has taken them. Items the
// consumer is done with can go back to the producer (Recycle / Reuse), so
// that a steady stream allocates nothing. The vectors that carry the items
// keep their room from batch to batch.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace q8x {

template <typename T>
class PipelineQueue_t;

// A stage's output on its way into a queue: collected without locking and
// handed over when full, or when the stage has nothing more to do for now
// (Flush).
template <typename T>
class PipelineBatch_t {
public:
    static constexpr std::size_t kBatchItems = 1024;

    explicit PipelineBatch_t(PipelineQueue_t<T>* queue) : queue_(queue) {}

    void Push(std::unique_ptr<T> item)
    {
        items_.push_back(std::move(item));
        if (items_.size() >= kBatchItems) {
            Flush();
        }
    }

    // Hands over what was collected. False when it could not be (no
    // memory): the items are then dropped.
    bool Flush() noexcept
    {
        if (items_.empty()) {
            return true;
        }
        try {
            queue_->PushBatch(items_, recycled_);
        } catch (...) {
            items_.clear();
            return false;
        }
        return true;
    }

    // An item the consumer gave back, to be filled anew; null when there is
    // none.
    std::unique_ptr<T> Reuse()
    {
        if (recycled_.empty()) {
            return nullptr;
        }
        std::unique_ptr<T> item = std::move(recycled_.back());
        recycled_.pop_back();
        return item;
    }

private:
    PipelineQueue_t<T>* queue_;
    std::vector<std::unique_ptr<T>> items_;
    std::vector<std::unique_ptr<T>> recycled_;
};

template <typename T>
class PipelineQueue_t {
public:
    static constexpr std::size_t kMostQueuedItems = 16 * PipelineBatch_t<T>::kBatchItems;

    // Appends one item, handed over at once.
    void Push(std::unique_ptr<T> item)
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            WaitForRoom(lock);
            queued_.push_back(std::move(item));
        }
        // Signalled after unlocking, so that the woken consumer does not
        // block at once on the mutex the producer still holds.
        ready_.notify_one();
    }

    // Appends every item of `items`, which is left empty, and moves the
    // items the consumer gave back into `recycled`.
    void PushBatch(std::vector<std::unique_ptr<T>>& items, std::vector<std::unique_ptr<T>>& recycled)
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            WaitForRoom(lock);
            if (queued_.empty()) {
                queued_.swap(items);
            } else {
                for (std::unique_ptr<T>& item : items) {
                    queued_.push_back(std::move(item));
                }
            }
            for (std::unique_ptr<T>& item : returned_) {
                recycled.push_back(std::move(item));
            }
            returned_.clear();
        }
        items.clear();
        ready_.notify_one();
    }

    // Waits until an item is queued, then hands over the front item.
    std::unique_ptr<T> Pop()
    {
        return Pop([] {});
    }

    // The same, calling `beforeWaiting` first when nothing is queued: a
    // stage hands over its own output there before it sleeps.
    template <typename BeforeWaiting>
    std::unique_ptr<T> Pop(BeforeWaiting beforeWaiting)
    {
        if (next_ == taken_.size()) {
            Take(beforeWaiting);
        }
        return std::move(taken_[next_++]);
    }

    // The front item if one is queued, else null; never waits.
    std::unique_ptr<T> TryPop()
    {
        if (next_ == taken_.size()) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queued_.empty()) {
                return nullptr;
            }
            TakeQueued();
        }
        return std::move(taken_[next_++]);
    }

    // Gives a popped item back to the producer for reuse. Consumer only.
    void Recycle(std::unique_ptr<T> item)
    {
        if (recycling_.size() < kMostQueuedItems) {
            recycling_.push_back(std::move(item));
        }
    }

    // Items queued and not yet popped. The consumer's own view: call it from
    // the consumer thread, or when no thread uses the queue.
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return queued_.size() + (taken_.size() - next_);
    }

private:
    void WaitForRoom(std::unique_lock<std::mutex>& lock)
    {
        room_.wait(lock, [this] { return queued_.size() < kMostQueuedItems; });
    }

    template <typename BeforeWaiting>
    void Take(BeforeWaiting& beforeWaiting)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (queued_.empty()) {
            lock.unlock();
            beforeWaiting();
            lock.lock();
            ready_.wait(lock, [this] { return !queued_.empty(); });
        }
        TakeQueued();
        lock.unlock();
        room_.notify_one();
    }

    // Under the lock: the queued items become the consumer's, and the items
    // it gave back go to the producer's side.
    void TakeQueued()
    {
        taken_.clear();
        next_ = 0;
        taken_.swap(queued_);
        if (returned_.empty()) {
            returned_.swap(recycling_);
        } else if (returned_.size() < kMostQueuedItems) {
            for (std::unique_ptr<T>& item : recycling_) {
                returned_.push_back(std::move(item));
            }
            recycling_.clear();
        }
        room_.notify_one();
    }

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::vector<std::unique_ptr<T>> queued_;    // handed over, not yet taken
    std::vector<std::unique_ptr<T>> returned_;  // given back, not yet reused
    // The consumer's own: taken items from next_ on, and items it gives back.
    std::vector<std::unique_ptr<T>> taken_;
    std::size_t next_ = 0;
    std::vector<std::unique_ptr<T>> recycling_;
};

}  // namespace q8x
