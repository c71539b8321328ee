// The collector: refuses a null probe, and moves what the data port gives
// into the trace buffer through failing reads, pausing after each read that
// brings nothing, until it is stopped and marks the buffer's end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "byte_pattern.h"
#include "collector.h"
#include "jm_exception.h"
#include "qx_testing/eventually.h"
#include "qx_testing/temporary_folder.h"
#include "trace_buffer.h"
#include "uThread.h"

namespace {

using namespace Joulemark;
using JoulemarkStreamTesting::Pattern;
using Bytes = std::vector<uint8_t>;

// A probe whose data port fails a number of reads, then gives its blocks,
// then nothing; every other operation answers 0.
class DataPortDouble final : public IEmulatorComm {
public:
    DataPortDouble(int failures, std::vector<Bytes> blocks) : failuresLeft_(failures), blocks_(std::move(blocks)) {}

    int32_t ReadDataPort(void* buffer, uint32_t bufferBytes, int32_t* bytesRead) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back({std::chrono::steady_clock::now(), bufferBytes});
        *bytesRead = 0;
        if (failuresLeft_ > 0) {
            --failuresLeft_;
            return -1;
        }
        if (nextBlock_ < blocks_.size()) {
            const Bytes& block = blocks_[nextBlock_++];
            std::memcpy(buffer, block.data(), block.size());
            *bytesRead = static_cast<int32_t>(block.size());
        }
        return 0;
    }

    // The reads so far: when each came and the buffer size it gave.
    std::vector<std::pair<std::chrono::steady_clock::time_point, uint32_t>> Calls() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return calls_;
    }
    bool AllGiven() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return nextBlock_ == blocks_.size();
    }

    int32_t Start() override { return 0; }
    int32_t Stop() override { return 0; }
    int32_t NoOperation() override { return 0; }
    int32_t Calibrate(int32_t, uint32_t*, uint32_t*) override { return 0; }
    int32_t Setup(uint32_t, uint32_t, uint32_t, uint8_t) override { return 0; }
    int32_t SetupRange(uint32_t) override { return 0; }
    int32_t SetupDig(uint32_t) override { return 0; }
    int32_t GetDcdcVersion(uint32_t, uint32_t*) override { return 0; }
    int32_t RestartDcdc(uint32_t) override { return 0; }
    int32_t PowerDownDcdc(uint32_t) override { return 0; }
    int32_t Cleanup() override { return 0; }
    int32_t ProductTest(uint32_t, uint32_t*) override { return 0; }
    int32_t GetHardwareVersion(uint32_t*) override { return 0; }

private:
    mutable std::mutex lock_;
    int failuresLeft_;
    const std::vector<Bytes> blocks_;
    std::size_t nextBlock_ = 0;
    std::vector<std::pair<std::chrono::steady_clock::time_point, uint32_t>> calls_;
};

TEST(JoulemarkCollector, RefusesANullProbe)
{
    QxTesting::TemporaryFolder folder;
    TraceBuffer buffer(folder / "trace", "bin");
    try {
        Joulemark_Collector collector(nullptr, &buffer);
        FAIL() << "made without a probe";
    } catch (const JMException& error) {
        EXPECT_STREQ(error.what(), "Invalid Debug Probe handle");
    }
    buffer.MarkEnd();
}

TEST(JoulemarkCollector, ReadsOnThroughFailuresAndMarksTheEndWhenStopped)
{
    constexpr int kFailures = 20;
    const std::vector<Bytes> blocks{Pattern(0, 100000), Pattern(100000, 1), Pattern(100001, 4096)};
    DataPortDouble probe(kFailures, blocks);
    QxTesting::TemporaryFolder folder;
    TraceBuffer buffer(folder / "trace", "bin");
    Joulemark_Collector collector(&probe, &buffer);
    QX_KEL::uThread thread(&collector, 0, 0);
    ASSERT_TRUE(thread.Start());

    // Every block, then some reads that bring nothing.
    ASSERT_TRUE(QxTesting::Eventually([&] { return probe.AllGiven() && probe.Calls().size() > kFailures + 5; }));
    EXPECT_FALSE(buffer.IsEnded());
    collector.Stop();
    ASSERT_TRUE(QxTesting::Eventually([&] { return collector.IsFinished(); }));
    EXPECT_TRUE(buffer.IsEnded());
    thread.Wait();

    const auto calls = probe.Calls();
    for (const auto& [when, size] : calls) {
        EXPECT_EQ(size, Joulemark_Collector::kBlockBytes);
    }
    // A read that brought nothing is followed by a pause of 1 ms.
    EXPECT_GE(calls[kFailures].first - calls[0].first, std::chrono::milliseconds(kFailures));

    Bytes received(200000);
    EXPECT_EQ(buffer.Read(received.data(), received.size()), 104097u);
    received.resize(104097);
    EXPECT_EQ(received, Pattern(0, 104097));
    EXPECT_TRUE(buffer.IsDrained());
}

}  // namespace
