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
        // to_string takes the byte as an int, so it is written as a decimal number and not as a
        // character. A count of zero leaves the bare word "data", so a call for an empty record
        // would show up in the list and fail the comparison.
        for (std::uint32_t i = 0; i < count; ++i) line += " " + std::to_string(bytes[i]);
        calls.push_back(line);
    }

    std::vector<std::string> calls;
};

TEST(TraceRecords, PositionsAndPagesInOrderUntilTheEndRecord)
{
    struct Case {
        const char* name;
        StpRecordWriter records;
        q8x::TraceRecordsEnd end;
        std::vector<std::string> calls;
    };
    StpRecordWriter full;
    // Before More() only the position and the first data reach the sink; the resync, skip, error,
    // opaque and empty data records are read past without a call. More() closes the buffer, so the
    // data 9 behind it is not delivered.
    full.Position(4096).Data({1, 2, 3}).Resync().Skip(3).Error(2).Opaque(20, 1).Data({}).More().Data({9});
    StpRecordWriter endOnly;
    endOnly.End();
    StpRecordWriter atTheEnd;
    atTheEnd.Position(12).Data({5}).End().Data({6});
    const Case cases[] = {
        {"records of every kind; nothing after the end of the buffer", full, q8x::TraceRecordsEnd::kEndOfBuffer,
         {"position 4096", "data 1 2 3"}},
        {"an empty trace", endOnly, q8x::TraceRecordsEnd::kEndOfData, {}},
        {"the end of the data", atTheEnd, q8x::TraceRecordsEnd::kEndOfData, {"position 12", "data 5"}},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        const std::vector<std::uint8_t>& bytes = c.records.buffer();
        EXPECT_EQ(q8x::ReadTraceRecords(bytes.data(), static_cast<std::uint32_t>(bytes.size()), sink), c.end)
            << c.name;
        EXPECT_EQ(sink.calls, c.calls) << c.name;
    }
}

// Each read is a heap copy of exactly the bytes written, so that
// AddressSanitizer sees any read past them.
TEST(TraceRecords, ARecordThatBreaksTheLayoutEndsTheReadWithALogLine)
{
    // The first bad record gives a length of 8 and a count of 6; with the 8 bytes ahead of the
    // data it needs 8 + 6 = 14. The second agrees with itself (8 + 992 = 1000) but has only three
    // data bytes behind it. Data records ahead of the bad spot still reach the sink.
    const struct {
        const char* name;
        StpRecordWriter records;
        std::vector<std::string> calls;
        const char* logged;
    } cases[] = {
        {"a count past its length", StpRecordWriter().Data({1}).RawData(8, 6, {1, 2, 3, 4}).Data({7}).More(),
         {"data 1"}, "needs 14 bytes of payload; its length field says 8"},
        {"a length past the read", StpRecordWriter().RawData(1000, 992, {1, 2, 3}), {}, "needs 1000 bytes"},
        {"a head cut by the read", StpRecordWriter().Data({8}).Bytes({3, 2}), {"data 8"}, "is cut off in its head"},
        {"no closing record", StpRecordWriter().Data({6, 7}), {"data 6 7"}, "without an end-of-buffer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TraceLogCapture log;
        const std::vector<std::uint8_t> written = c.records.buffer();
        RecordingSink sink;
        // A broken layout returns the same value as a regular end of the buffer, so the log line
        // is what tells the two apart.
        EXPECT_EQ(q8x::ReadTraceRecords(written.data(), static_cast<std::uint32_t>(written.size()), sink),
                  q8x::TraceRecordsEnd::kEndOfBuffer);
        EXPECT_EQ(sink.calls, c.calls);
        const std::vector<std::string> lines = log.Lines();
        // Fatal, since lines[0] below needs a line to exist; a failure here also skips the cases
        // after this one.
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
}

}  // namespace
