// The channel driver's samples: read back from the capture file while the
// scripted channel uploads, and saved as a raw file or a trace data file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "TdfFile.h"
#include "channel_driver_fixture.h"
#include "qx_testing/open_descriptors.h"

namespace RivoDriverTesting {
namespace {

using Qx::Kel::Trace::RivoRcvr::ChannelDriver;
using Clock = std::chrono::steady_clock;

// Sample k holds 0x1000 + k.
std::string Samples(uint64_t first, uint64_t count)
{
    std::string bytes;
    for (uint64_t sample = first; sample < first + count; ++sample) {
        const uint64_t value = 0x1000 + sample;
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    return bytes;
}

// Counts the reads that its own SaveFile makes.
class CountingDriver : public ChannelDriver {
public:
    using ChannelDriver::ChannelDriver;
    void SeekReadTraceData(uint32_t first, uint32_t count, uint64_t* buffer, uint32_t* read) override
    {
        // The base call comes first because it fills in *read. An entry such as "8192:8192->1"
        // gives the start, the count asked for and the count obtained.
        ChannelDriver::SeekReadTraceData(first, count, buffer, read);
        reads.push_back(std::to_string(first) + ":" + std::to_string(count) + "->" + std::to_string(*read));
    }
    std::vector<std::string> reads;
};

class RivoDriverSamples : public RivoDriverTest {
protected:
    using ChannelSettings = Qx::Kel::Trace::RivoRcvr::ChannelSettings;

    RivoDriverSamples()
    {
        // The driver has to exist before Channel() is scripted, and the settings file has to be
        // written before SetConfiguration is given its path. The capture path is asked for last,
        // once the configuration is in place.
        driver_ = std::make_unique<CountingDriver>(&receiver_, &frontEnd_, kCpu, &transmitter_, 0, 0);
        Channel().properties = {{"file", folder_ / "capture"}, {"rivoBufSize", "262144"}};
        ChannelSettings().Store(folder_ / "TraceCntrl-a.xml");
        driver_->SetConfiguration((folder_ / "TraceCntrl-a.xml").c_str());
        capture_ = driver_->CaptureFilePath();
    }

    // The capture file holds the samples; the channel reports the bytes.
    void Capture(uint64_t samples, bool done, uint32_t reported = 0)
    {
        QxTesting::WriteFile(capture_, Samples(0, samples));
        // A reported value of 0 means eight bytes for each sample in the file. Another value lets
        // the channel claim more than the file holds: Capture(4, false, 80) claims ten samples
        // over a file of four.
        Channel().status.bytesWritten = reported != 0 ? reported : static_cast<uint32_t>(samples * 8);
        Channel().status.collectionDone = done;
    }
    uint32_t Read(uint32_t first, uint32_t count, std::vector<uint64_t>& buffer)
    {
        // One element more than asked for, all 0xEEEE, shows a write past the count and gives a
        // read of zero samples a real buffer. The 99 below likewise shows a count that was never
        // set.
        buffer.assign(count + 1, 0xEEEE);
        uint32_t read = 99;
        driver_->SeekReadTraceData(first, count, buffer.data(), &read);
        return read;
    }

    std::unique_ptr<CountingDriver> driver_;
    std::string capture_;
};

TEST_F(RivoDriverSamples, AReadGivesWhatTheFileHoldsWaitingOnlyWhileTheUploadRuns)
{
    std::vector<uint64_t> buffer;
    Capture(10, true);
    auto start = Clock::now();
    // Samples 0 to 9 exist, so a read of 100 from sample 9 can give just one.
    EXPECT_EQ(Read(9, 100, buffer), 1u);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(90)) << "the collection is done";
    EXPECT_EQ(buffer[0], 0x1009u);
    EXPECT_EQ(buffer[1], 0xEEEEu);

    const QxTesting::TraceLogCapture log;
    // Sample 10 is the first one past the end, the smallest start that is out of range.
    EXPECT_EQ(Read(10, 5, buffer), 0u);
    EXPECT_TRUE(Logged(log, "RIVO Receiver : seek read start sample out of range"));
    EXPECT_EQ(Read(3, 0, buffer), 0u);
    EXPECT_EQ(buffer[0], 0xEEEEu) << "a read of nothing writes nothing";

    // The same request with the upload still running: the missing 99 samples never come, so the
    // read has to give up by itself. The bounds below place that time-out at about one second.
    Capture(10, false);
    start = Clock::now();
    EXPECT_EQ(Read(9, 100, buffer), 1u);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(950));
    EXPECT_LT(waited, std::chrono::seconds(3));
    EXPECT_TRUE(Logged(log, "seek read timeout, numSamplesRequested=100, numSamplesRead=1, numSamplesTotal=10"));
}

TEST_F(RivoDriverSamples, AReadWaitsForTheSamplesTheUploadIsStillWriting)
{
    Capture(4, false, 10 * 8);
    int polls = 0;
    // The fourth status call appends samples 4 to 9, and the collection counts as done from the
    // seventh on, so the data arrives while the upload still runs. The read needs samples 2 to 9,
    // and a driver that did not wait would return two.
    Channel().onStatus = [&](TestChannel& channel) {
        if (++polls == 4) {
            std::ofstream(capture_, std::ios::binary | std::ios::app) << Samples(4, 6);
        }
        channel.status.collectionDone = polls > 6;
    };
    std::vector<uint64_t> buffer;
    EXPECT_EQ(Read(2, 8, buffer), 8u);
    EXPECT_EQ(buffer[7], 0x1009u);
}

TEST_F(RivoDriverSamples, SampleOffsetsReachPastFourGibibytes)
{
    // Times 8 this is byte offset 0x100000010, 16 bytes past 4 GiB. An offset cut to 32 bits would
    // be 16 and miss the sample.
    constexpr uint64_t kFar = 0x20000002;
    std::error_code error;
    std::filesystem::resize_file(capture_, 0, error);
    {
        // The inner block closes the stream, so the sample is in the file before the driver reads.
        // Seeking ahead of the write leaves a hole instead of filling the space.
        std::ofstream file(capture_, std::ios::binary);
        file.seekp(static_cast<std::streamoff>(kFar * 8));
        file << Samples(kFar, 1);
        if (!file) {
            GTEST_SKIP() << "no room for a sparse file past 4 GiB";
        }
    }
    Channel().status.collectionDone = true;
    std::vector<uint64_t> buffer;
    EXPECT_EQ(Read(static_cast<uint32_t>(kFar), 4, buffer), 1u);
    EXPECT_EQ(buffer[0], 0x1000 + kFar);
    std::filesystem::remove(capture_);
}

TEST_F(RivoDriverSamples, AFailureWhileReadingIsTheReceiversErrorWithItsText)
{
    Capture(4, false);
    Channel().failures["getStatus"] = "probe gone";
    std::vector<uint64_t> buffer;
    const QxTesting::TraceLogCapture log;
    // The text is nested: the driver's own words, then the kind of error, then what the channel
    // said.
    EXPECT_EQ(ErrorOf([&] { Read(0, 4, buffer); }),
              "Internal software error while reading trace data  : operation failed : probe gone");
    EXPECT_TRUE(Logged(log, "RivoRcvr : Internal software error while reading trace data  : "));
}

TEST_F(RivoDriverSamples, ARawSaveReplacesTheFileInPiecesOf8192Samples)
{
    // One sample more than a piece holds, so that a second piece is needed. It still asks for 8192
    // and gets 1.
    Capture(8193, true);
    const std::string path = folder_ / "saved.bin";
    QxTesting::WriteFile(path, "older and longer content than the samples will be, by far, surely");
    driver_->SaveFile(path, 2);
    EXPECT_EQ(QxTesting::ReadFile(path), Samples(0, 8193));
    EXPECT_EQ(driver_->reads, (std::vector<std::string>{"0:8192->8192", "8192:8192->1"}));
}

TEST_F(RivoDriverSamples, AnyOtherSaveTypeAppendsASampleSectionToTheTraceDataFile)
{
    Capture(10, true);
    const std::string path = folder_ / "saved.tdf";
    // The trace data file must exist with its header before the save; the "plain.tdf" row of the
    // next test shows the error without it.
    TdfFile::Create(path.c_str());
    driver_->SaveFile(path, 0);
    std::string data(200, '\0');
    uint32_t bytesRead = 0;
    TdfFile::ReadSectionData(path.c_str(), "BinTraceData", 1, data.data(), static_cast<uint32_t>(data.size()),
                             bytesRead);
    EXPECT_EQ(data.substr(0, bytesRead), Samples(0, 10));
}

TEST_F(RivoDriverSamples, SavesThatCannotBeDoneFailWithTheirTextsAndLeaveNoFileOpen)
{
    // The channel claims 8200 samples but the file holds 2 and the collection is done, so the
    // "short.bin" save comes up short without waiting, after writing those two.
    Capture(2, true, 8200 * 8);
    std::vector<uint64_t> buffer;
    // One read before the count puts descriptors the driver keeps open for reading into the
    // baseline.
    Read(0, 1, buffer);
    const std::size_t open = QxTesting::OpenDescriptorCount();
    const struct {
        std::string name;
        int32_t type;
        const char* error;
    } cases[] = {
        {"", 2, "operation failed : Cannot save to empty file name"},
        {folder_ / "x.bin", 1, "operation failed : Internal error.  Cannot save uncompressed trace data format"},
        {folder_ / "x.bin", 3, "operation failed : Internal error.  Cannot save uncompressed trace data format"},
        {folder_ / "missing/x.bin", 2, "operation failed : Could not open fileNo such file or directory"},
        {folder_ / "short.bin", 2, "operation failed : Internal error saving file"},
        {folder_ / "plain.tdf", 0, "Section header offset to save data is not valid."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name + " " + std::to_string(row.type));
        // Just the start is compared, so a row may leave out the end of a longer text.
        EXPECT_EQ(ErrorOf([&] { driver_->SaveFile(row.name, row.type); }).substr(0, std::strlen(row.error)),
                  row.error);
        if (row.type != 0) {
            // The trace data file keeps the descriptor of a header it appended.
            EXPECT_EQ(QxTesting::OpenDescriptorCount(), open);
        }
    }
    EXPECT_EQ(QxTesting::ReadFile(folder_ / "short.bin"), Samples(0, 2)) << "the samples there were";
}

}  // namespace
}  // namespace RivoDriverTesting
