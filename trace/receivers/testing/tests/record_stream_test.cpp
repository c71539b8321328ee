// The record stream as a decoder walks it, over streams written byte by byte:
// every record is a code byte, a 4-byte little-endian length and the payload;
// a data record's payload is a 4-byte count, the bytes and a 4-byte trailer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "receiver_testing/record_stream.h"

namespace {

using ReceiverTesting::ReadRecordStream;
using ReceiverTesting::RecordStream;
using ReceiverTesting::RecordStreamData;
using ReceiverTesting::RecordStreamEnd;

using Bytes = std::vector<std::uint8_t>;

TEST(ReadRecordStream, WalksTheRecordsAsADecoderDoes)
{
    const struct {
        const char* name;
        Bytes buffer;
        std::uint32_t bytesWritten;
        std::vector<RecordStreamData> data;
        RecordStreamEnd end;
    } cases[] = {
        {"a page as the serial-wire data source writes it, its data tagged with the position",
         {2, 8, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0,
          3, 11, 0, 0, 0, 3, 0, 0, 0, 0xA1, 0xA2, 0xA3, 0, 0, 0, 0,
          6, 0},
         31, {{0x10, {0xA1, 0xA2, 0xA3}}}, RecordStreamEnd::kMore},
        {"the end of the trace, data before any position at 0",
         {3, 10, 0, 0, 0, 2, 0, 0, 0, 1, 2, 0, 0, 0, 0, 7},
         16, {{0, {1, 2}}}, RecordStreamEnd::kEnd},
        {"each position tags the data after it",
         {2, 8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
          3, 9, 0, 0, 0, 1, 0, 0, 0, 0xAA, 0, 0, 0, 0,
          2, 8, 0, 0, 0, 0x02, 0x01, 0, 0, 0, 0, 0, 0,
          3, 9, 0, 0, 0, 1, 0, 0, 0, 0xBB, 0, 0, 0, 0,
          7},
         55, {{1, {0xAA}}, {0x102, {0xBB}}}, RecordStreamEnd::kEnd},
        {"a data record of byte count 0 gives nothing and the walk goes on",
         {3, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          3, 9, 0, 0, 0, 1, 0, 0, 0, 0x55, 0, 0, 0, 0,
          7},
         28, {{0, {0x55}}}, RecordStreamEnd::kEnd},
        {"unknown codes skip their payload, closing codes in it too",
         {42, 3, 0, 0, 0, 6, 7, 3,
          9, 2, 0, 0, 0, 7, 7,
          3, 9, 0, 0, 0, 1, 0, 0, 0, 0x66, 0, 0, 0, 0,
          6},
         30, {{0, {0x66}}}, RecordStreamEnd::kMore},
        {"records cut off within their first 5 bytes are their code bytes alone",
         {3, 9, 0, 0, 0, 1, 0, 0, 0, 0x77, 0, 0, 0, 0,
          3, 1, 7},
         17, {{0, {0x77}}}, RecordStreamEnd::kEnd},
        {"a cut-off position record sets no position",
         {2, 1, 0, 6},
         4, {}, RecordStreamEnd::kMore},
        {"nothing written", {7}, 0, {}, RecordStreamEnd::kOutOfBytes},
        {"no closing record", {9, 0, 0, 0, 0}, 5, {}, RecordStreamEnd::kOutOfBytes},
        {"a data record that runs past the bytes written, its end and a closing record beyond them",
         {3, 9, 0, 0, 0, 1, 0, 0, 0, 0x88, 0, 0, 0, 0, 7},
         10, {}, RecordStreamEnd::kOutOfBytes},
        {"a length past the bytes written after data",
         {3, 9, 0, 0, 0, 1, 0, 0, 0, 0x99, 0, 0, 0, 0,
          9, 0xFF, 0xFF, 0xFF, 0xFF, 7},
         20, {{0, {0x99}}}, RecordStreamEnd::kOutOfBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.bytesWritten, c.buffer.size());
        const RecordStream stream = ReadRecordStream(c.buffer.data(), c.bytesWritten);
        EXPECT_EQ(stream.data, c.data);
        EXPECT_EQ(stream.end, c.end) << stream.error;
        EXPECT_EQ(stream.error.empty(), c.end != RecordStreamEnd::kOutOfBytes) << stream.error;
    }
}

}  // namespace
