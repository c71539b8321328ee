// The queue between two stages of the vector-DSP decoding pipeline: first in
// first out, one producer thread and one consumer thread, items held as
// std::unique_ptr, so that whoever pops an item owns it and the queue frees
// what it still holds; or, for a record type of a few words
// (QueuedByValue), held by value in buffers the two sides hand each other.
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

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace q8x {

// Whether a queue of T holds its items by value: a record type of a few
// words says so (pipeline_records.h), and its queue then hands over whole
// buffers of records that the consumer reads in place, rather than an
// object of its own per item.
template <typename T>
struct QueuedByValue : std::false_type {};

template <typename T, bool ByValue = QueuedByValue<T>::value>
class PipelineQueue_t;

// A stage's output on its way into a queue: collected without locking and
// handed over when full, or when the stage has nothing more to do for now
// (Flush).
template <typename T, bool ByValue = QueuedByValue<T>::value>
class PipelineBatch_t {
public:
    static constexpr std::size_t kBatchItems = 1024;

    explicit PipelineBatch_t(PipelineQueue_t<T>* queue) : queue_(queue) {}

    void Push(std::unique_ptr<T> item)
    {
        items_.push_back(std::move(item));
        if (items_.size() >= kBatchItems || queue_->ConsumerWaits()) {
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

// What both kinds of queue share: the lock and its two conditions, the
// items queued and the ones the consumer took, the producer's wait for room
// and the consumer's take, for a queue of T that holds Item. Queue gives
// TakeQueued, which under the lock makes the queued items the consumer's.
template <typename T, typename Item, typename Queue>
class PipelineQueueCore_t {
public:
    static constexpr std::size_t kMostQueuedItems = 16 * PipelineBatch_t<T>::kBatchItems;

    // Items queued and not yet popped. The consumer's own view: call it from
    // the consumer thread, or when no thread uses the queue.
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return queued_.size() + (taken_.size() - next_);
    }

    // Whether the consumer sleeps on an empty queue, so that a producer
    // hands its batch over at once instead of when it is full: a pipeline
    // that starts on new data passes its first items through without
    // waiting for each stage to fill a batch, while stages that keep up
    // still hand over whole batches. A hint only, read without the lock.
    bool ConsumerWaits() const { return consumerWaits_.load(std::memory_order_relaxed); }

protected:
    // Waits for room, calls `put` under the lock to add to queued_, and
    // wakes the consumer.
    template <typename Put>
    void PutWhenRoom(Put put)
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            room_.wait(lock, [this] { return queued_.size() < kMostQueuedItems; });
            put();
            // The consumer is woken by this hand-over: the items that follow
            // it are batched again until it has used them up and waits.
            consumerWaits_.store(false, std::memory_order_relaxed);
        }
        // Signalled after unlocking, so that the woken consumer does not
        // block at once on the mutex the producer still holds.
        ready_.notify_one();
    }

    // When the consumer has used up what it took: waits until an item is
    // queued, calling `beforeWaiting` first when none is, and takes what is
    // queued.
    template <typename BeforeWaiting>
    void TakeWhenNeeded(BeforeWaiting& beforeWaiting)
    {
        if (next_ != taken_.size()) {
            return;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (queued_.empty()) {
                lock.unlock();
                beforeWaiting();
                lock.lock();
                if (queued_.empty()) {
                    consumerWaits_.store(true, std::memory_order_relaxed);
                    ready_.wait(lock, [this] { return !queued_.empty(); });
                    consumerWaits_.store(false, std::memory_order_relaxed);
                }
            }
            static_cast<Queue&>(*this).TakeQueued();
        }
        room_.notify_one();
    }

    // The same without waiting: false when the consumer has used up what it
    // took and nothing is queued.
    bool TakeIfQueued()
    {
        if (next_ != taken_.size()) {
            return true;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queued_.empty()) {
                return false;
            }
            static_cast<Queue&>(*this).TakeQueued();
        }
        room_.notify_one();
        return true;
    }

    std::vector<Item> queued_;  // handed over, not yet taken
    // The consumer's own: taken items from next_ on.
    std::vector<Item> taken_;
    std::size_t next_ = 0;

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    // On a line of its own: the producer reads it at every item.
    alignas(64) std::atomic<bool> consumerWaits_{false};
};

template <typename T, bool ByValue>
class PipelineQueue_t : public PipelineQueueCore_t<T, std::unique_ptr<T>, PipelineQueue_t<T, ByValue>> {
    using Core = PipelineQueueCore_t<T, std::unique_ptr<T>, PipelineQueue_t>;
    friend Core;
    using Core::next_;
    using Core::queued_;
    using Core::taken_;

public:
    using Core::kMostQueuedItems;

    // Appends one item, handed over at once.
    void Push(std::unique_ptr<T> item)
    {
        this->PutWhenRoom([&] { queued_.push_back(std::move(item)); });
    }

    // Appends every item of `items`, which is left empty, and moves the
    // items the consumer gave back into `recycled`.
    void PushBatch(std::vector<std::unique_ptr<T>>& items, std::vector<std::unique_ptr<T>>& recycled)
    {
        this->PutWhenRoom([&] {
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
        });
        items.clear();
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
        this->TakeWhenNeeded(beforeWaiting);
        return std::move(taken_[next_++]);
    }

    // The front item if one is queued, else null; never waits.
    std::unique_ptr<T> TryPop()
    {
        return this->TakeIfQueued() ? std::move(taken_[next_++]) : nullptr;
    }

    // Gives a popped item back to the producer for reuse. Consumer only.
    void Recycle(std::unique_ptr<T> item)
    {
        if (recycling_.size() < kMostQueuedItems) {
            recycling_.push_back(std::move(item));
        }
    }

private:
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
    }

    std::vector<std::unique_ptr<T>> returned_;  // given back, not yet reused
    // The consumer's own: items it gives back.
    std::vector<std::unique_ptr<T>> recycling_;
};

// ---- Records held by value ----------------------------------------------------

// A record producer's output on its way into a queue of records held by
// value: collected without locking and handed over when full or flushed.
template <typename T>
class PipelineBatch_t<T, true> {
public:
    static constexpr std::size_t kBatchItems = 1024;

    explicit PipelineBatch_t(PipelineQueue_t<T>* queue) : queue_(queue) {}

    void Push(const T& item)
    {
        items_.push_back(item);
        if (items_.size() >= kBatchItems || queue_->ConsumerWaits()) {
            Flush();
        }
    }

    // As the other batches' Flush.
    bool Flush() noexcept
    {
        if (items_.empty()) {
            return true;
        }
        try {
            queue_->PushValues(items_);
        } catch (...) {
            items_.clear();
            return false;
        }
        return true;
    }

private:
    PipelineQueue_t<T>* queue_;
    std::vector<T> items_;
};

// The queue of records held by value: a batch's buffer is handed over whole
// and comes back empty, with its room, once the consumer has read it, so
// that a steady stream allocates nothing. The item-by-item operations of the
// other queues are there too, for markers and tests: they copy the record.
template <typename T>
class PipelineQueue_t<T, true> : public PipelineQueueCore_t<T, T, PipelineQueue_t<T, true>> {
    using Core = PipelineQueueCore_t<T, T, PipelineQueue_t>;
    friend Core;
    using Core::next_;
    using Core::queued_;
    using Core::taken_;

public:
    void Push(std::unique_ptr<T> item)
    {
        this->PutWhenRoom([&] { queued_.push_back(*item); });
    }

    // Appends the records of `items`, which is left empty (with the room of
    // a buffer the consumer has read, when it is larger).
    void PushValues(std::vector<T>& items)
    {
        this->PutWhenRoom([&] {
            if (queued_.empty()) {
                queued_.swap(items);
            } else {
                queued_.insert(queued_.end(), items.begin(), items.end());
            }
            if (spare_.capacity() > items.capacity()) {
                items.swap(spare_);
            }
        });
        items.clear();
    }

    // The next record, waiting until one is queued and calling
    // `beforeWaiting` first when none is; it stays valid until the next call.
    template <typename BeforeWaiting>
    const T& Next(BeforeWaiting beforeWaiting)
    {
        this->TakeWhenNeeded(beforeWaiting);
        return taken_[next_++];
    }

    std::unique_ptr<T> Pop()
    {
        return Pop([] {});
    }

    template <typename BeforeWaiting>
    std::unique_ptr<T> Pop(BeforeWaiting beforeWaiting)
    {
        return std::make_unique<T>(Next(beforeWaiting));
    }

    std::unique_ptr<T> TryPop()
    {
        return this->TakeIfQueued() ? std::make_unique<T>(taken_[next_++]) : nullptr;
    }

    // A popped copy needs no giving back: it is freed.
    void Recycle(std::unique_ptr<T>) {}

private:
    // Under the lock: the queued records become the consumer's; the buffer
    // it has read goes back to the producer's side, empty.
    void TakeQueued()
    {
        taken_.clear();
        next_ = 0;
        taken_.swap(queued_);
        if (queued_.capacity() > spare_.capacity()) {
            queued_.swap(spare_);
        }
    }

    std::vector<T> spare_;  // an empty buffer with room, for the producer
};

}  // namespace q8x
