// The trace buffer: bytes back in order from the ring and from the spill
// files, across a file boundary, the destructor's spill, the writes it
// refuses, the end of the stream, a spill file that fails, and the three
// threads' wake-ups.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "byte_pattern.h"
#include "qx_testing/file_size_limit.h"
#include "qx_testing/temporary_folder.h"
#include "trace_buffer.h"

namespace {

using Joulemark::TraceBuffer;
using JoulemarkStreamTesting::Pattern;
using JoulemarkStreamTesting::PatternByte;
using Bytes = std::vector<uint8_t>;

// Small enough that a few hundred kilobytes push data out of the ring, and 16 rings fill one spill
// file.
constexpr uint64_t kSmallRing = 64 * 1024;
constexpr uint64_t kSmallFile = 1024 * 1024;

class JoulemarkTraceBuffer : public ::testing::Test {
protected:
    std::string Prefix() const { return folder_ / "trace"; }
    // The buffer itself adds the number, counted from 0, and the extension to the prefix.
    std::string SpillFile(int number) const { return folder_ / ("trace_" + std::to_string(number) + ".bin"); }

    // Writes the pattern from first on in blocks of the given size.
    static void WritePattern(TraceBuffer& buffer, uint64_t first, uint64_t count, uint64_t block)
    {
        // The pattern is taken at the position in the stream, not in the block, so a lost or
        // repeated block shows in the comparison. The last block may be shorter. A failed ASSERT
        // ends this helper only, not the test that called it.
        for (uint64_t done = 0; done < count;) {
            const uint64_t length = std::min(block, count - done);
            const Bytes bytes = Pattern(first + done, length);
            ASSERT_EQ(buffer.Write(bytes.data(), length), length);
            done += length;
        }
    }

    // What Read gives, block by block, until it gives nothing or count bytes came.
    static Bytes ReadUpTo(TraceBuffer& buffer, uint64_t count, uint64_t block)
    {
        Bytes all;
        Bytes piece(block);
        while (all.size() < count) {
            // Read doesn't wait: 0 means that nothing is there now, whether or not the end is
            // marked. The request is cut to what is still wanted, so the result never exceeds
            // count.
            const uint64_t got = buffer.Read(piece.data(), std::min<uint64_t>(block, count - all.size()));
            if (got == 0) {
                break;
            }
            all.insert(all.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
        }
        return all;
    }

    static Bytes FileBytes(const std::string& path)
    {
        const std::string text = QxTesting::ReadFile(path);
        return Bytes(text.begin(), text.end());
    }

    // As a member it outlives a test's local buffers, whose destructors still write their spill
    // files into it.
    QxTesting::TemporaryFolder folder_;
};

TEST_F(JoulemarkTraceBuffer, GivesBackWhatWasWrittenInOrder)
{
    TraceBuffer buffer(Prefix(), "bin");
    const Bytes written = Pattern(0, 100000);
    ASSERT_EQ(buffer.Write(written.data(), written.size()), written.size());
    // Twice what was written is asked for, so a surplus byte would show.
    EXPECT_EQ(ReadUpTo(buffer, 200000, 8192), written);
    // An empty buffer can still be written to, so drained needs both: all bytes read and the end
    // marked.
    EXPECT_FALSE(buffer.IsDrained()) << "the end is not marked";
    buffer.MarkEnd();
    EXPECT_TRUE(buffer.IsEnded());
    EXPECT_TRUE(buffer.IsDrained());
}

TEST_F(JoulemarkTraceBuffer, AReaderBehindTheRingGetsTheFilesThenTheRingWithoutAGap)
{
    TraceBuffer buffer(Prefix(), "bin", kSmallRing, kSmallFile);
    // 327680 bytes, of which the ring can hold the last 65536. The reader starts only after the
    // writing, so at least the first 262144 have to come from the file.
    const uint64_t total = 5 * kSmallRing;
    WritePattern(buffer, 0, total, 8192);
    // Most of it has left the ring: only the spill file holds it.
    EXPECT_GE(std::filesystem::file_size(SpillFile(0)), total - kSmallRing);
    // Blocks of 10000 bytes don't divide the ring, so the change from file to ring isn't bound to
    // fall between two reads.
    EXPECT_EQ(ReadUpTo(buffer, total, 10000), Pattern(0, total));
}

TEST_F(JoulemarkTraceBuffer, FillsEachFileToItsSizeAndReadsAcrossTheBoundary)
{
    const uint64_t total = kSmallFile + kSmallFile / 2;
    {
        TraceBuffer buffer(Prefix(), "bin", kSmallRing, kSmallFile);
        WritePattern(buffer, 0, total, 16384);
        // Stops 100 bytes short of the file's end, so that the next read takes 100 bytes from each
        // file.
        ASSERT_EQ(ReadUpTo(buffer, kSmallFile - 100, 65536), Pattern(0, kSmallFile - 100));
        // Both sides of the boundary are in the files by now.
        Bytes across(200);
        // One call has to give all 200 bytes: a read isn't cut short at the end of a file.
        EXPECT_EQ(buffer.Read(across.data(), across.size()), 200u);
        EXPECT_EQ(across, Pattern(kSmallFile - 100, 200));
        buffer.MarkEnd();
    }
    // Compared only after the buffer is gone, because its destructor writes what the spill thread
    // has left. Sizes of exactly one file and half a file show that no block was moved whole to
    // the next file or written twice.
    EXPECT_EQ(FileBytes(SpillFile(0)), Pattern(0, kSmallFile));
    EXPECT_EQ(FileBytes(SpillFile(1)), Pattern(kSmallFile, kSmallFile / 2));
    EXPECT_FALSE(std::filesystem::exists(SpillFile(2)));
}

TEST_F(JoulemarkTraceBuffer, TheDestructorSpillsWhatIsLeft)
{
    {
        TraceBuffer buffer(Prefix(), "bin");
        WritePattern(buffer, 0, 3000, 3000);
        // Too little for the spill thread to wake for.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Makes sure that the file found below is the destructor's work.
        EXPECT_FALSE(std::filesystem::exists(SpillFile(0)));
        buffer.MarkEnd();
    }
    EXPECT_EQ(FileBytes(SpillFile(0)), Pattern(0, 3000));
}

TEST_F(JoulemarkTraceBuffer, RefusesBlocksAboveTheLimitAndWritesAfterTheEnd)
{
    TraceBuffer buffer(Prefix(), "bin");
    const Bytes block(TraceBuffer::kMaxWrite + 1, 0x5a);
    // A block one byte too long is refused whole, not shortened. The read further down asks for
    // that extra byte as well and gets kMaxWrite bytes, so nothing of the refused block was kept.
    EXPECT_EQ(buffer.Write(block.data(), block.size()), 0u);
    EXPECT_EQ(buffer.Write(block.data(), TraceBuffer::kMaxWrite), TraceBuffer::kMaxWrite);
    buffer.MarkEnd();
    EXPECT_EQ(buffer.Write(block.data(), 1), 0u);
    EXPECT_EQ(ReadUpTo(buffer, block.size(), 65536).size(), TraceBuffer::kMaxWrite);
    EXPECT_TRUE(buffer.IsDrained());

    // A refused write returns 0, but a refused ring size throws. The 4096 is the only argument
    // that differs from those accepted in the other tests.
    EXPECT_THROW(TraceBuffer(Prefix(), "bin", 4096, kSmallFile), std::invalid_argument);
}

TEST_F(JoulemarkTraceBuffer, ReadWaitEndsWithTheStream)
{
    TraceBuffer empty(Prefix(), "bin");
    std::future<uint64_t> waiting = std::async(std::launch::async, [&] {
        uint8_t byte = 0;
        return empty.ReadWait(&byte, 1, nullptr);
    });
    // Still waiting after 50 ms shows that an empty buffer without an end blocks ReadWait, where
    // Read would return 0.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "waits for data";
    empty.MarkEnd();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 0u);

    // After the end, what is left comes, then the end.
    TraceBuffer ended(folder_ / "ended", "bin");
    WritePattern(ended, 0, 10, 10);
    ended.MarkEnd();
    Bytes piece(4);
    std::vector<uint64_t> counts;
    // The count starts at 1 only to enter the loop. The bound of 10 ends it should the closing 0
    // not come; 10 bytes in pieces of 4 should give 4, 4, 2 and 0.
    for (uint64_t count = 1; count != 0 && counts.size() < 10;) {
        count = ended.ReadWait(piece.data(), piece.size(), nullptr);
        counts.push_back(count);
    }
    EXPECT_EQ(counts, (std::vector<uint64_t>{4, 4, 2, 0}));
}

// A reader that keeps up, on a thread of its own, though now and then it
// pauses long enough for the writer to fill the ring: every byte that comes,
// in order, until the end.
std::future<Bytes> ReadEverything(TraceBuffer& buffer)
{
    // The task holds a reference, so the buffer has to live until the future is ready, and it is
    // ready only after MarkEnd, as ReadWait's 0 is what ends the loop.
    return std::async(std::launch::async, [&buffer] {
        Bytes all;
        Bytes piece(8192);
        for (int reads = 1; const uint64_t got = buffer.ReadWait(piece.data(), piece.size(), nullptr); ++reads) {
            all.insert(all.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
            // 32 reads are up to 256 KiB, four small rings, between two pauses.
            if (reads % 32 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return all;
    });
}

TEST_F(JoulemarkTraceBuffer, ASpillFileThatFailsLosesNothingAndSaysSoOnce)
{
    // 64 times the ring, so once spilling has failed nearly the whole stream has only the ring to
    // pass through, and the writer has to wait for the reader rather than overwrite.
    const uint64_t total = 4 * kSmallFile;
    const struct {
        const char* fault;
        std::string prefix;
        uint64_t sizeLimit;  // of every file the process writes; 0: none
        std::string message;
    } faults[] = {
        {"the disk fills", Prefix(), 200 * 1024,
         "Failed to write JM trace buffer file " + SpillFile(0) + ": File too large\n"},
        {"no such folder", folder_ / "missing/trace", 0,
         "Failed to write JM trace buffer file " + folder_ / "missing/trace_0.bin" + ": No such file or directory\n"},
    };
    for (const auto& f : faults) {
        ::testing::internal::CaptureStderr();
        Bytes received;
        {
            // Declared before the buffer and so lifted after it: the destructor's spill runs under
            // the limit too.
            std::optional<QxTesting::FileSizeLimit> limit;
            if (f.sizeLimit != 0) {
                limit.emplace(f.sizeLimit);
            }
            TraceBuffer buffer(f.prefix, "bin", kSmallRing, kSmallFile);
            std::future<Bytes> reader = ReadEverything(buffer);
            WritePattern(buffer, 0, total, 8192);
            buffer.MarkEnd();
            ASSERT_EQ(reader.wait_for(std::chrono::seconds(60)), std::future_status::ready) << f.fault;
            received = reader.get();
        }
        // Taken after the buffer is destroyed and compared as a whole, so a second message, from a
        // later block or from the destructor, would fail it.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), f.message) << f.fault;
        EXPECT_TRUE(received == Pattern(0, total)) << f.fault << ": " << received.size() << " bytes came";
    }
    // This is the file of the first case, since the second has another prefix. The write that met
    // the limit kept its part up to 204800 bytes.
    EXPECT_EQ(std::filesystem::file_size(SpillFile(0)), 200u * 1024) << "what could be written stays";
}

TEST_F(JoulemarkTraceBuffer, WakesTheReaderAndTheSpillThreadWithoutLosingOne)
{
    constexpr auto kRunTime = std::chrono::seconds(2);
    // Bounds the disk space on a fast machine; the last block may take the total just past it.
    constexpr uint64_t kMostBytes = 48ull * 1024 * 1024;
    TraceBuffer buffer(Prefix(), "bin", kSmallRing, kSmallFile);

    // Each side pauses now and then: the writer so that the reader and the
    // spill thread catch up and wait, the reader so that it falls behind the
    // ring.
    std::future<std::pair<uint64_t, uint64_t>> reader = std::async(std::launch::async, [&buffer] {
        // Fixed seeds repeat the same sizes and pauses on each run; only the threads' timing
        // varies.
        std::mt19937 random(7);
        std::uniform_int_distribution<uint64_t> size(1, 20000);
        std::uniform_int_distribution<int> pause(0, 15);
        Bytes piece(20000);
        uint64_t position = 0;
        uint64_t misplaced = 0;
        while (const uint64_t got = buffer.ReadWait(piece.data(), size(random), nullptr)) {
            for (uint64_t index = 0; index < got; ++index) {
                // Adds 1 for each byte that isn't the one due at its position in the stream.
                misplaced += piece[index] != PatternByte(position + index);
            }
            position += got;
            if (pause(random) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return std::make_pair(position, misplaced);
    });

    std::mt19937 random(11);
    std::uniform_int_distribution<uint64_t> size(1, 30000);
    std::uniform_int_distribution<int> pause(0, 1);
    const auto deadline = std::chrono::steady_clock::now() + kRunTime;
    uint64_t written = 0;
    while (std::chrono::steady_clock::now() < deadline && written < kMostBytes) {
        const uint64_t length = size(random);
        const Bytes bytes = Pattern(written, length);
        ASSERT_EQ(buffer.Write(bytes.data(), length), length);
        written += length;
        if (pause(random) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Without the end the reader's loop would wait for more data and its future would not become
    // ready.
    buffer.MarkEnd();
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto [read, misplaced] = reader.get();
    // Both checks are needed: bytes lost at the end leave none misplaced, and bytes out of order
    // leave the count right.
    EXPECT_EQ(read, written);
    EXPECT_EQ(misplaced, 0u);
}

}  // namespace
