// Trace creation and the reading worker over a tree whose PipeFactory.so is
// the double: blocks of linesPerPage rows, a short last block, reading on
// while capture runs, the progress notifications' spacing, a row sink, one
// worker per trace, the full instance table, and a trace destroyed while
// its worker reads (also under address,undefined), readers beside the
// appending worker (also under thread).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "engine_testing.h"
#include "trace_app.h"
#include "web_lumen_tools.h"
#include "web_operation.h"

namespace {

using Clock = std::chrono::steady_clock;
using ConfigManagerTesting::PipeFactoryDouble;

// Both the CPU the double serves and the name the trace records carry; the two must match for
// CreateTrace to fill in its CPU data.
constexpr const char* kCpu = "vell2/Armv8a_0";
// QX_TRACE_TREE has to expand to a string literal, since it is joined to the path by literal
// concatenation.
const std::string kTreeBase = QX_TRACE_TREE "/wkb_base/";

// One table-size notification, stamped with its time of arrival so that the spacing between
// notifications can be checked.
struct SizeEvent {
    unsigned handle;
    unsigned size;
    bool isFinal;
    Clock::time_point at;
};

// Collects notifications for the test thread to inspect. They can arrive from the reading worker
// while a test is looking, so every access takes lock_ and the getters return copies instead of
// references.
class Recorder : public WebLumenToolsNotificationIF {
public:
    void OnTraceTableSize(unsigned handle, unsigned size, bool isFinal, unsigned) override
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // The time is taken while lock_ is held, so the stored order and the order of the time
        // stamps agree.
        sizes_.push_back(SizeEvent{handle, size, isFinal, Clock::now()});
    }
    void OnTargetEvent(const std::string& target, const std::string& name, const std::string&) override
    {
        const std::lock_guard<std::mutex> hold(lock_);
        events_.push_back(target + " " + name);
    }
    // Filters by handle because one test can read several traces through the same recorder, as the
    // loop over cases in the first test does.
    std::vector<SizeEvent> Sizes(unsigned handle)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        std::vector<SizeEvent> mine;
        for (const SizeEvent& event : sizes_) {
            if (event.handle == handle) {
                mine.push_back(event);
            }
        }
        return mine;
    }
    std::vector<std::string> Events()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return events_;
    }

private:
    std::mutex lock_;
    std::vector<SizeEvent> sizes_;
    std::vector<std::string> events_;
};

// Each test gets a fresh double and recorder, while the engine is only borrowed through a plain
// pointer. Handles put in handles_ are destroyed at the end, whatever the test's outcome.
class TraceReading : public testing::Test {
protected:
    void SetUp() override
    {
        ConfigManagerTesting::TestProfile();
        engine_ = EngineTesting::Engine(kTreeBase);
        ASSERT_NE(engine_, nullptr);
        // The engine now holds a pointer to a member of this fixture, so TearDown has to remove it
        // before the fixture goes away.
        engine_->AddNotificationClient(&recorder_);
        pipe_.AddCpu(kCpu, "");
        pipe_.AddReceiver("ETB");
        // Widths are given in bits: 32 and 64 become the 4 and 8 bytes that the first test finds
        // in a row. The text column has width 0 and takes 6 bytes there.
        pipe_.AddColumn("Index", 1, 32, false);
        pipe_.AddColumn("Next", 2, 64, false);
        pipe_.AddColumn("Text", 3, 0, true);
    }
    void TearDown() override
    {
        for (int handle : handles_) {
            // A test may have destroyed its trace already, as
            // ADestroyedTraceEndsItsWorkerWithoutWaiting does, so handles no longer found are
            // skipped.
            if (WebOperation::FindHandle(handle) != nullptr) {
                Locked([&](WebLumenTools& engine) { return engine.DestroyTrace(handle); });
            }
        }
        engine_->RemoveNotificationClient(&recorder_);
    }

    // The result is an int, so the callable has to return one of the engine's status codes; other
    // results, such as column names, come back through captured variables.
    template <typename Call>
    int Locked(const Call& call)
    {
        return EngineTesting::Locked(*engine_, call);
    }

    // A trace operation of kCpu with its trace and columns.
    int Traced(std::uint32_t linesPerPage, std::uint32_t period = 15)
    {
        const int handle = EngineTesting::NewTraceRecord(kCpu, linesPerPage);
        // Stored before anything can fail, so TearDown also cleans up a trace that was only partly
        // set up.
        handles_.push_back(handle);
        WebOperation::FindHandle(handle)->tableEventPeriod = period;
        // EXPECT is used here because ASSERT needs a function returning void. The order matters:
        // the trace must exist before its columns are read, and FetchTraceData fails with -1 until
        // they have been.
        EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(handle); }), 0);
        std::vector<std::string> names;
        EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadTraceColumnNames(handle, names); }), 0);
        EXPECT_EQ(names, (std::vector<std::string>{"Index", "Next", "Text"}));
        return handle;
    }

    // Starts the reading and returns without waiting for its end; a test that needs the complete
    // result calls WaitRead afterwards.
    int Fetch(int handle)
    {
        return Locked([&](WebLumenTools& engine) { return engine.FetchTraceData(handle); });
    }

    WebLumenTools* engine_ = nullptr;
    PipeFactoryDouble pipe_;
    Recorder recorder_;
    std::vector<int> handles_;
};

// The first column's value in a block's row.
std::uint32_t IndexOf(const TraceBlock& block, std::uint32_t row, std::uint32_t rowBytes)
{
    // Rows lie back to back. With 18-byte rows, row 2 starts at byte 36, and its first four bytes
    // are the index, lowest byte first.
    const unsigned char* at = block.data.get() + row * rowBytes;
    return static_cast<std::uint32_t>(at[0] | at[1] << 8 | at[2] << 16 | at[3] << 24);
}

TEST_F(TraceReading, WholeBlocksThenOneMoreReadAndAShortLastBlock)
{
    struct Case {
        std::uint32_t rows;
        std::size_t blocks;
        std::uint32_t lastRows;
        int reads;
    };
    // With 4 rows a page, 12 rows fill three blocks, and only a fourth, empty read shows the end.
    // 10 rows give 4, 4 and 2, where the short third read already ends it. No rows means one read
    // and no block.
    for (const Case& c : {Case{12, 3, 4, 4}, Case{10, 3, 2, 3}, Case{0, 0, 0, 1}}) {
        SCOPED_TRACE(c.rows);
        pipe_.GenerateRows(c.rows);
        // The double's counter runs on through all the cases, so only the difference belongs to
        // this one.
        const int readsBefore = pipe_.SeekReads();
        const int handle = Traced(4);
        const std::shared_ptr<WebOperation> record = WebOperation::FindShared(handle);
        ASSERT_EQ(Fetch(handle), 0);
        ASSERT_TRUE(EngineTesting::WaitRead(record));
        // Fetching again after the end succeeds. It stands before the read count is compared, so
        // that a repeated reading would show up as extra reads.
        EXPECT_EQ(Fetch(handle), 0);
        EXPECT_EQ(pipe_.SeekReads() - readsBefore, c.reads);
        ASSERT_EQ(record->blocks.Size(), c.blocks);
        EXPECT_EQ(record->rowsRead.load(), c.rows);
        const std::uint32_t rowBytes = record->columnInfo->RowBytes();
        EXPECT_EQ(rowBytes, 4u + 8u + 6u);
        // Running total of the rows in earlier blocks. Blocks must join without gap or overlap:
        // for 10 rows they start at 0, 4 and 8, and the index stored in each first row must agree.
        std::uint64_t first = 0;
        for (std::size_t i = 0; i < record->blocks.Size(); ++i) {
            const TraceBlock& block = record->blocks[i];
            EXPECT_EQ(block.firstRow, first);
            EXPECT_EQ(IndexOf(block, 0, rowBytes), first);
            first += block.rows;
        }
        // Back() needs at least one block, which the case without rows doesn't have.
        if (c.blocks > 0) {
            const TraceBlock& last = record->blocks.Back();
            EXPECT_EQ(last.rows, c.lastRows);
            EXPECT_EQ(IndexOf(last, last.rows - 1, rowBytes), c.rows - 1);
            // rfind with position 0 is a prefix test: for 10 rows the last block's strings must
            // begin with "row 8".
            EXPECT_EQ(last.strings.rfind("row " + std::to_string(last.firstRow), 0), 0u);
        }
        const std::vector<SizeEvent> sizes = recorder_.Sizes(static_cast<unsigned>(handle));
        ASSERT_FALSE(sizes.empty());
        EXPECT_TRUE(sizes.back().isFinal);
        EXPECT_EQ(sizes.back().size, c.rows);
        EXPECT_EQ(recorder_.Events().back(), std::string(kCpu) + " TraceDataRead");
    }
}

TEST_F(TraceReading, WhileCaptureRunsTheWorkerReadsOnUntilStopped)
{
    pipe_.GenerateRows(3);
    const int handle = Traced(2, 2);
    const std::shared_ptr<WebOperation> record = WebOperation::FindShared(handle);
    // Taken before the fetch, so the first notification is held to the minimum spacing as well.
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.StartTraceCapture(handle); }), 0);
    ASSERT_EQ(Fetch(handle), 0);
    // Adds 60 rows over at least 450 ms. The worker may catch up between two appends, and running
    // out of rows must not end the reading while capture is on.
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        pipe_.AppendRows(2);
    }
    EXPECT_FALSE(record->readDone.load());
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.StopTraceCapture(handle); }), 0);
    // Rows arriving after the stop still count: 3 at first, 60 during capture and these 5 make 68.
    pipe_.AppendRows(5);
    ASSERT_TRUE(EngineTesting::WaitRead(record));
    EXPECT_EQ(record->rowsRead.load(), 3u + 60u + 5u);

    const std::vector<SizeEvent> sizes = recorder_.Sizes(static_cast<unsigned>(handle));
    ASSERT_GE(sizes.size(), 2u);
    Clock::time_point previous = start;
    // The last event is left out, because the final notification may follow the previous one at
    // any distance.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
        EXPECT_FALSE(sizes[i].isFinal);
        EXPECT_GE(sizes[i].at - previous, std::chrono::milliseconds(100));
        previous = sizes[i].at;
    }
    EXPECT_TRUE(sizes.back().isFinal);
    EXPECT_EQ(sizes.back().size, 68u);
}

TEST_F(TraceReading, ASinkGetsEveryBlockAndOneClosingCall)
{
    pipe_.GenerateRows(9);
    const int handle = WebOperation::CreateHandle();
    handles_.push_back(handle);
    {
        WebOperation& record = *WebOperation::FindHandle(handle);
        record.kind = WebOperation::kTrace;
        record.name = kCpu;
        record.linesPerPage = 4;
    }
    std::vector<int> rows;
    std::vector<unsigned char*> buffers;
    // The sink is set before the fetch and captures local vectors by reference. They are filled
    // without a lock, so the test looks at them only after WaitRead.
    WebOperation::FindHandle(handle)->rowSink = [&](int count, unsigned char* data, unsigned char*,
                                                    Qx::Kel::Trace::TracePosition*, const std::string&) {
        rows.push_back(count);
        buffers.push_back(data);
        return 0;
    };
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(handle); }), 0);
    std::vector<std::string> names;
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadTraceColumnNames(handle, names); }), 0);
    const std::shared_ptr<WebOperation> record = WebOperation::FindShared(handle);
    ASSERT_EQ(Fetch(handle), 0);
    ASSERT_TRUE(EngineTesting::WaitRead(record));
    // 9 rows in pages of 4 give 4, 4 and 1; the closing call has count 0 and null data.
    EXPECT_EQ(rows, (std::vector<int>{4, 4, 1, 0}));
    // Two buffers take turns: the second block gets another one, the third reuses the first. A
    // sink must therefore not count on a block's data staying unchanged after later calls.
    EXPECT_NE(buffers[0], buffers[1]);
    EXPECT_EQ(buffers[0], buffers[2]);
    EXPECT_EQ(buffers[3], nullptr);
    // Rows handed to a sink are not kept in the record too.
    EXPECT_TRUE(record->blocks.Empty());
}

TEST_F(TraceReading, TheFailuresOfCreationAndReading)
{
    EXPECT_EQ(Locked([](WebLumenTools& engine) { return engine.CreateTrace(987654); }), -1);
    EXPECT_EQ(engine_->LastError(), "Operation not found");
    const int handle = WebOperation::CreateHandle();
    handles_.push_back(handle);
    WebOperation::FindHandle(handle)->kind = WebOperation::kTrace;
    WebOperation::FindHandle(handle)->name = kCpu;
    EXPECT_EQ(Fetch(handle), -2);
    EXPECT_EQ(engine_->LastError(), "Trace operation not created");
    EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadObjectFile(handle); }), -2);
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(handle); }), 0);
    EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(handle); }), -2);
    EXPECT_EQ(engine_->LastError(), "Trace already exists for operation");
    // The trace exists now, but its column names were never read, which gives a different failure
    // from the one before creation.
    EXPECT_EQ(Fetch(handle), -1);
    EXPECT_EQ(engine_->LastError(), "Missing column information");

    // An unknown CPU fails to be filled in; the instance stays.
    const int unknown = WebOperation::CreateHandle();
    handles_.push_back(unknown);
    WebOperation::FindHandle(unknown)->kind = WebOperation::kTrace;
    WebOperation::FindHandle(unknown)->name = "vell2/Q9x_0";
    pipe_.SetThrowing("GetTracingCpuInfo");
    EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(unknown); }), -3);
    EXPECT_EQ(engine_->LastError(), "Failed to fill CPU info from Channel Server");
    // The failed attempt left its instance attached to the operation, so a retry is refused as
    // already existing rather than filled in again.
    EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(unknown); }), -2);

    // Every slot taken.
    std::vector<int> taken;
    // CreateInstance returns a negative value once the table is full, so this takes whatever slots
    // the earlier operations left.
    for (int slot = CTraceApp::CreateInstance(); slot >= 0; slot = CTraceApp::CreateInstance()) {
        taken.push_back(slot);
    }
    const int last = WebOperation::CreateHandle();
    handles_.push_back(last);
    WebOperation::FindHandle(last)->name = kCpu;
    EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(last); }), -7);
    EXPECT_EQ(engine_->LastError(), "Too many traces");
    EXPECT_EQ(WebOperation::FindHandle(last)->traceIndex, -1);
    // These slots belong to no handle, so TearDown would not release them and later tests in the
    // process would find the table full.
    for (int slot : taken) {
        CTraceApp::DestroyInstance(slot);
    }
}

TEST_F(TraceReading, ADestroyedTraceEndsItsWorkerWithoutWaiting)
{
    pipe_.GenerateRows(50);
    const int handle = Traced(8);
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.StartTraceCapture(handle); }), 0);
    // A weak pointer, so that the test itself doesn't keep the record alive; a shared one would
    // make the expiry check below fail.
    std::weak_ptr<WebOperation> watched = WebOperation::FindShared(handle);
    ASSERT_EQ(Fetch(handle), 0);
    // Gives the worker time to get into its reading; with capture on, it doesn't finish by itself
    // after the 50 rows.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.DestroyTrace(handle); }), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));
    // The handle is gone at once, though the worker may still hold the record for a while. Its
    // release is polled for below, for up to 5 seconds.
    EXPECT_EQ(WebOperation::FindHandle(handle), nullptr);
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!watched.expired() && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(watched.expired()) << "the worker let the record go";
}

TEST_F(TraceReading, ReadersWalkTheBlocksWhileTheWorkerAppends)
{
    pipe_.GenerateRows(1);
    // One row per block, so block i must hold index i, which is what the reader compares.
    const int handle = Traced(1);
    const std::shared_ptr<WebOperation> record = WebOperation::FindShared(handle);
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.StartTraceCapture(handle); }), 0);
    ASSERT_EQ(Fetch(handle), 0);
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> seen{0};
    std::thread reader([&] {
        const std::uint32_t rowBytes = record->columnInfo->RowBytes();
        while (!stop.load()) {
            std::size_t count = 0;
            {
                // Only the count is taken under the lock. The blocks below it are then read
                // without it, so appending must neither move nor change blocks already counted.
                const std::lock_guard<std::mutex> hold(record->lock);
                count = record->blocks.Size();
            }
            for (std::size_t i = 0; i < count; ++i) {
                // Adds up over repeated passes, so the same block counts many times and the total
                // has no fixed value; the end only checks that it is above zero.
                seen += IndexOf(record->blocks[i], 0, rowBytes) == i ? 1 : 0;
            }
            static_cast<void>(record->rowsRead.load());
        }
    });
    for (int i = 0; i < 40; ++i) {
        pipe_.AppendRows(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.StopTraceCapture(handle); }), 0);
    ASSERT_TRUE(EngineTesting::WaitRead(record));
    stop = true;
    reader.join();
    // 1 row at first and 40 times 3 appended make 121 blocks of one row.
    EXPECT_EQ(record->blocks.Size(), 121u);
    EXPECT_GT(seen.load(), 0u);
}

}  // namespace
