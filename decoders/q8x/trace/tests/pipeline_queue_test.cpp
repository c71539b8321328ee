#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "pipeline_queue.h"
#include "trace_events.h"

namespace {

using q8x::PipelineQueue_t;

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
    EXPECT_EQ(consumer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(popped);
    queue.Push(std::make_unique<int>(7));
    ASSERT_EQ(consumer.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(consumer.get(), 7);
}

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
        queue.Pop();
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(queue.Count(), 2u);
    }
    EXPECT_EQ(destroyed, 3);

    // Events go through their virtual destructor (the leak checker and the
    // sized delete of AddressSanitizer watch this).
    PipelineQueue_t<q8x::TraceEvent_t> events;
    events.Push(std::make_unique<q8x::StartEvent_t>(0, 0, 0));
    events.Push(std::make_unique<q8x::MemRefEventStrOpen_t>(0, 0, 0, 0, 0, 0,
                                                            std::array<uint8_t, q8x::kEngineTemplateBytes>{}));
}

}  // namespace
