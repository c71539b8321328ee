/*
 * Tests the bounded queue that hands items from one thread to another, and the batch that collects
 * items on the producer's side before handing them over. Pop sleeps while the queue is empty and
 * Push sleeps while it is full, so many tests run one side in a second thread and check first that
 * it blocks and then that the other side's action releases it. Used items can travel back through
 * the queue for the producer to reuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "pipeline_queue.h"
#include "pipeline_records.h"
#include "trace_events.h"

namespace {

using q8x::PipelineQueue_t;

// An upper limit for things that must happen. The wait ends as soon as the other thread is done,
// so the full time passes only on failure.
constexpr auto kPatience = std::chrono::seconds(10);

TEST(PipelineQueue, PassesItemsInOrderFromOneThreadToAnother)
{
    constexpr int kItems = 100000;
    PipelineQueue_t<int> queue;
    std::thread producer([&queue] {
        for (int i = 0; i < kItems; ++i) {
            queue.Push(std::make_unique<int>(i));
        }
    });
    int outOfOrder = 0;
    // Mismatches are counted and checked once, which keeps 100000 items from producing as many
    // failure messages.
    for (int i = 0; i < kItems; ++i) {
        outOfOrder += *queue.Pop() != i ? 1 : 0;
    }
    producer.join();
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(queue.Count(), 0u);
}

TEST(PipelineQueue, PopWaitsForAPush)
{
    PipelineQueue_t<int> queue;
    std::atomic<bool> popped{false};
    auto consumer = std::async(std::launch::async, [&] {
        const int value = *queue.Pop();
        popped = true;
        return value;
    });
    // A timeout is the expected result here: the consumer must still be blocked while nothing has
    // been pushed.
    EXPECT_EQ(consumer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(popped);
    queue.Push(std::make_unique<int>(7));
    ASSERT_EQ(consumer.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(consumer.get(), 7);
}

TEST(PipelineQueue, BatchesAndSingleItemsKeepTheirOrderAndGivenBackItemsAreReused)
{
    PipelineQueue_t<int> queue;
    q8x::PipelineBatch_t<int> batch(&queue);
    const std::size_t kFull = q8x::PipelineBatch_t<int>::kBatchItems;
    // A full batch goes over at once; the rest only when flushed.
    for (std::size_t i = 0; i < kFull + 2; ++i) {
        // The last two items stay in the batch. The -1 pushed directly into the queue therefore
        // overtakes them, and the order becomes 0 to kFull - 1, then -1, then kFull and kFull + 1,
        // which makes kFull + 3 items.
        batch.Push(std::make_unique<int>(static_cast<int>(i)));
    }
    EXPECT_EQ(queue.Count(), kFull);
    queue.Push(std::make_unique<int>(-1));
    EXPECT_TRUE(batch.Flush());
    std::vector<int> popped;
    std::vector<const int*> given;
    // TryPop returns null on an empty queue, which ends the loop. The addresses are kept only for
    // comparison, since Recycle takes over the ownership.
    while (std::unique_ptr<int> item = queue.TryPop()) {
        popped.push_back(*item);
        given.push_back(item.get());
        queue.Recycle(std::move(item));
    }
    ASSERT_EQ(popped.size(), kFull + 3);
    EXPECT_EQ(popped[kFull - 1], static_cast<int>(kFull - 1));
    EXPECT_EQ(popped[kFull], -1);
    EXPECT_EQ(popped[kFull + 2], static_cast<int>(kFull + 1));

    // The items given back go over with the consumer's next take, and reach
    // the producer with its next hand-over after that.
    EXPECT_EQ(batch.Reuse(), nullptr);
    batch.Push(std::make_unique<int>(7));
    batch.Flush();
    EXPECT_EQ(*queue.Pop(), 7);
    EXPECT_EQ(batch.Reuse(), nullptr);
    batch.Push(std::make_unique<int>(8));
    batch.Flush();
    std::unique_ptr<int> reused = batch.Reuse();
    ASSERT_NE(reused, nullptr);
    // Any of the returned items will do; the test does not fix which one comes back first.
    EXPECT_NE(std::find(given.begin(), given.end(), reused.get()), given.end());
    EXPECT_EQ(*queue.Pop(), 8);
}

TEST(PipelineQueue, AConsumerFlushesItsOwnOutputBeforeItWaits)
{
    PipelineQueue_t<int> queue;
    queue.Push(std::make_unique<int>(1));
    int flushes = 0;
    EXPECT_EQ(*queue.Pop([&flushes] { ++flushes; }), 1);
    // The callback runs only when Pop is about to wait. An item was ready, so there was no reason
    // to flush.
    EXPECT_EQ(flushes, 0);
    std::atomic<int> flushesWhileWaiting{0};
    auto consumer = std::async(std::launch::async, [&] { return *queue.Pop([&] { ++flushesWhileWaiting; }); });
    EXPECT_EQ(consumer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // One flush for the whole wait, however long it lasts.
    EXPECT_EQ(flushesWhileWaiting, 1);
    queue.Push(std::make_unique<int>(2));
    ASSERT_EQ(consumer.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(consumer.get(), 2);
}

TEST(PipelineQueue, AProducerWaitsWhileTheQueueIsFull)
{
    PipelineQueue_t<int> queue;
    // Filling from this thread works only because exactly kMostQueuedItems fit without blocking;
    // one more push would hang the test.
    for (std::size_t i = 0; i < PipelineQueue_t<int>::kMostQueuedItems; ++i) {
        queue.Push(std::make_unique<int>(0));
    }
    auto producer = std::async(std::launch::async, [&queue] { queue.Push(std::make_unique<int>(1)); });
    EXPECT_EQ(producer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    queue.Pop();
    EXPECT_EQ(producer.wait_for(kPatience), std::future_status::ready);
    // One item left and the blocked one took its place, so the queue is full again.
    EXPECT_EQ(queue.Count(), PipelineQueue_t<int>::kMostQueuedItems);
}

// Any take, waiting or not, makes room for a producer that waits for it, in
// either kind of queue.
template <typename T>
void ExpectATakeWakesAWaitingProducer(bool waitingTake, const T& item)
{
    PipelineQueue_t<T> queue;
    for (std::size_t i = 0; i < PipelineQueue_t<T>::kMostQueuedItems; ++i) {
        queue.Push(std::make_unique<T>(item));
    }
    auto producer = std::async(std::launch::async, [&] { queue.Push(std::make_unique<T>(item)); });
    EXPECT_EQ(producer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_NE(waitingTake ? queue.Pop() : queue.TryPop(), nullptr);
    EXPECT_EQ(producer.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(queue.Count(), PipelineQueue_t<T>::kMostQueuedItems);
}

TEST(PipelineQueue, AnyTakeWakesAProducerWaitingForRoom)
{
    // Without this check both calls below could end up testing the same kind of queue unnoticed.
    static_assert(q8x::QueuedByValue<q8x::OpcodeRecord_t>::value, "a queue of records held by value");
    for (const bool waitingTake : {true, false}) {
        SCOPED_TRACE(waitingTake ? "Pop" : "TryPop");
        ExpectATakeWakesAWaitingProducer(waitingTake, 0);
        ExpectATakeWakesAWaitingProducer(waitingTake, q8x::OpcodeRecord_t(q8x::OpcodeRecord_t::Opcode, 0));
    }
}

// A batch whose consumer sleeps on the empty queue goes over with its first
// item, not when full; the item after it waits in the batch again until the
// consumer has used up what it took. In either kind of queue.
template <typename T>
void ExpectABatchGoesOverWhileItsConsumerWaits(const T& item)
{
    PipelineQueue_t<T> queue;
    q8x::PipelineBatch_t<T> batch(&queue);
    const auto push = [&batch](const T& value) {
        // The choice has to be made at compile time, so that only the push form suited to this
        // item type is compiled.
        if constexpr (q8x::QueuedByValue<T>::value) {
            batch.Push(value);
        } else {
            batch.Push(std::make_unique<T>(value));
        }
    };
    auto consumer = std::async(std::launch::async, [&queue] { return queue.Pop() != nullptr; });
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    // The push must come after the consumer has gone to sleep. Earlier, the item would simply stay
    // in the batch and the consumer would never get it.
    while (!queue.ConsumerWaits() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(queue.ConsumerWaits());
    push(item);
    ASSERT_EQ(consumer.wait_for(kPatience), std::future_status::ready);
    EXPECT_TRUE(consumer.get());
    EXPECT_FALSE(queue.ConsumerWaits());
    // Nobody sleeps on the queue now, so this item stays in the batch: the count is 0 until Flush
    // makes it 1.
    push(item);
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_TRUE(batch.Flush());
    EXPECT_EQ(queue.Count(), 1u);
}

TEST(PipelineQueue, ABatchGoesOverAtOnceWhileItsConsumerWaits)
{
    ExpectABatchGoesOverWhileItsConsumerWaits(0);
    ExpectABatchGoesOverWhileItsConsumerWaits(q8x::OpcodeRecord_t(q8x::OpcodeRecord_t::Opcode, 0));
}

// Counts destructions through a pointer, so the counter must outlive every item. That is why it is
// declared outside the queue's block.
struct Counted {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() { ++*destroyed; }
    int* destroyed;
};

TEST(PipelineQueue, FreesTheItemsItStillHolds)
{
    int destroyed = 0;
    {
        PipelineQueue_t<Counted> queue;
        for (int i = 0; i < 3; ++i) {
            queue.Push(std::make_unique<Counted>(&destroyed));
        }
        EXPECT_EQ(queue.Count(), 3u);
        // The returned item is dropped at once, which is the first destruction. The other two
        // happen when the queue leaves the block, giving 3.
        queue.Pop();
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(queue.Count(), 2u);
    }
    EXPECT_EQ(destroyed, 3);

    // Events go through their virtual destructor (the leak checker and the
    // sized delete of AddressSanitizer watch this).
    PipelineQueue_t<q8x::TraceEvent_t> events;
    // Nothing pops these two events, so the queue's own destructor has to free objects of two
    // different derived types through the base type.
    events.Push(std::make_unique<q8x::StartEvent_t>(0, 0, 0));
    events.Push(std::make_unique<q8x::MemRefEventStrOpen_t>(0, 0, 0, 0, 0, 0,
                                                            std::array<uint8_t, q8x::kEngineTemplateBytes>{}));
}

}  // namespace
