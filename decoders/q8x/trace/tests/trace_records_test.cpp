// The record stream of a data-source read as the vector-DSP decoder feeds
// it: positions, pages of raw bytes, the two end records and records that
// do not fit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decoder_testing/stp_record_writer.h"
#include "decoder_testing/trace_log_capture.h"
#include "trace_records.h"

namespace {

using DecoderTesting::StpRecordWriter;
using DecoderTesting::TraceLogCapture;

// Writes what it is given as "position P" and "data b0 b1 ...".
class RecordingSink : public q8x::TraceRecordSink {
public:
    void OnPosition(std::uint32_t position) override { calls.push_back("position " + std::to_string(position)); }
    void OnData(const std::uint8_t* bytes, std::uint32_t count) override
    {
        std::string line = "data";
        for (std::uint32_t i = 0; i < count; ++i) line += " " + std::to_string(bytes[i]);
        calls.push_back(line);
    }

    std::vector<std::string> calls;
};

// A data record of `bytes` as the data sources write it: the byte count,
// the bytes and a 4-byte trailer.
StpRecordWriter& Data(StpRecordWriter& writer, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> tail = bytes;
    tail.insert(tail.end(), 4, 0);
    const auto count = static_cast<std::uint32_t>(bytes.size());
    return writer.RawData(count + 8, count, tail);
}

TEST(TraceRecords, PositionsAndPagesInOrderUntilTheEndRecord)
{
    struct Case {
        const char* name;
        StpRecordWriter records;
        q8x::TraceRecordsEnd end;
        std::vector<std::string> calls;
    };
    StpRecordWriter full;
    Data(full.SamplePosition(4096), {1, 2, 3}).Resync().Skip(3);
    Data(full, {}).More();
    Data(full, {9});  // after the end record: never read
    StpRecordWriter shortPosition;
    shortPosition.Opaque(2, 7).SamplePosition(12);
    Data(shortPosition, {5}).End();
    StpRecordWriter endOnly;
    endOnly.End();
    StpRecordWriter noEnd;
    Data(noEnd, {6, 7});
    StpRecordWriter cutHead;  // fewer than 5 bytes left: type bytes alone
    Data(cutHead, {8}).Bytes({3, 2}).End();
    const Case cases[] = {
        {"records of every kind", full, q8x::TraceRecordsEnd::kEndOfBuffer, {"position 4096", "data 1 2 3"}},
        {"a position of 7 bytes is skipped", shortPosition, q8x::TraceRecordsEnd::kEndOfData,
         {"position 12", "data 5"}},
        {"an empty trace", endOnly, q8x::TraceRecordsEnd::kEndOfData, {}},
        {"no end record", noEnd, q8x::TraceRecordsEnd::kEndOfBuffer, {"data 6 7"}},
        {"bytes too few for a head", cutHead, q8x::TraceRecordsEnd::kEndOfData, {"data 8"}},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        const std::vector<std::uint8_t>& bytes = c.records.buffer();
        EXPECT_EQ(q8x::ReadTraceRecords(bytes.data(), static_cast<std::uint32_t>(bytes.size()), sink), c.end)
            << c.name;
        EXPECT_EQ(sink.calls, c.calls) << c.name;
    }
}

TEST(TraceRecords, DataRunningPastItsPayloadOrTheReadIsSkippedAndLogged)
{
    TraceLogCapture log;
    StpRecordWriter pastPayload;  // a count of 6 where 4 bytes follow it
    pastPayload.RawData(8, 6, {1, 2, 3, 4});
    Data(pastPayload, {7}).More();
    RecordingSink sink;
    const std::vector<std::uint8_t>& first = pastPayload.buffer();
    EXPECT_EQ(q8x::ReadTraceRecords(first.data(), static_cast<std::uint32_t>(first.size()), sink),
              q8x::TraceRecordsEnd::kEndOfBuffer);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"data 7"}));

    // The count and the length both run past the bytes written: the bytes
    // after them are not there to be read (AddressSanitizer watches the
    // heap copy of exactly the bytes written).
    StpRecordWriter pastRead;
    pastRead.RawData(1000, 900, {1, 2, 3});
    const std::vector<std::uint8_t> written = pastRead.buffer();
    RecordingSink second;
    EXPECT_EQ(q8x::ReadTraceRecords(written.data(), static_cast<std::uint32_t>(written.size()), second),
              q8x::TraceRecordsEnd::kEndOfBuffer);
    EXPECT_TRUE(second.calls.empty());
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("runs past"), std::string::npos) << lines[0];
}

}  // namespace
