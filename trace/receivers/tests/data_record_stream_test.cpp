// The record stream of a data-source read: what the shared writer lays out,
// byte for byte where the layout is fixed, read back by the shared reader;
// the capture bytes as the elements of each sample width; and records that
// break the layout, which the reader names instead of reading past the
// bytes it was given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data_record_stream.h"

namespace {

using namespace Qx::Kel::Trace;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using Bytes = std::vector<std::uint8_t>;

const DataElementFormat kNibbleWords{DataElementFormat::kNibbleWords};
const DataElementFormat kNibbles{DataElementFormat::kNibbles};
const DataElementFormat kBytes{DataElementFormat::kBytes};
const DataElementFormat kWords{DataElementFormat::kWords};

// Reads every record; the results in order, the records beside them
// (pointing into the copy of the bytes read).
struct ReadBack {
    Bytes exact;
    std::vector<DataRecordReader::Result> results;
    std::vector<DataRecord> records;
    std::string error;
};

ReadBack ReadAll(const Bytes& bytes, DataElementFormat format, std::uint32_t receiverHeaderBytes = 0)
{
    // A copy of exactly the bytes, so that AddressSanitizer sees a read past
    // them.
    ReadBack back;
    back.exact = bytes;
    DataRecordReader reader(back.exact.data(), static_cast<std::uint32_t>(back.exact.size()), format,
                            receiverHeaderBytes);
    for (;;) {
        DataRecord record;
        const DataRecordReader::Result result = reader.Next(record);
        back.results.push_back(result);
        if (result != DataRecordReader::kRecord) break;
        back.records.push_back(record);
    }
    back.error = reader.Error();
    return back;
}

TEST(DataElementFormat, SampleWidthsAndTheirLayout)
{
    const struct {
        std::uint32_t sampleBits;
        DataElementFormat::Kind kind;
        std::uint32_t widthCode;
        std::uint32_t elementBytes;
        std::uint32_t trailerBytes;
    } cases[] = {
        {0, DataElementFormat::kNibbleWords, 0, 2, 0}, {2, DataElementFormat::kNibbleWords, 0, 2, 0},
        {4, DataElementFormat::kNibbles, 1, 1, 4},     {8, DataElementFormat::kBytes, 1, 1, 4},
        {16, DataElementFormat::kWords, 2, 2, 4},      {32, DataElementFormat::kBytes, 1, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sampleBits);
        const DataElementFormat format = DataElementFormat::ForSampleBits(c.sampleBits);
        EXPECT_EQ(format.GetKind(), c.kind);
        EXPECT_EQ(format.WidthCode(), c.widthCode);
        EXPECT_EQ(format.ElementBytes(), c.elementBytes);
        EXPECT_EQ(format.TrailerBytes(), c.trailerBytes);
        EXPECT_EQ(format.DataPayloadBytes(3), 4 + 3 * c.elementBytes + c.trailerBytes);
        EXPECT_EQ(format.PatternPayloadBytes(3), 14 + 3 * c.elementBytes + 4);
    }
    EXPECT_EQ(DataElementFormat::ForWidthCode(0).GetKind(), DataElementFormat::kNibbleWords);
    EXPECT_EQ(DataElementFormat::ForWidthCode(1).GetKind(), DataElementFormat::kBytes);
    EXPECT_EQ(DataElementFormat::ForWidthCode(2).GetKind(), DataElementFormat::kWords);
    EXPECT_EQ(DataElementFormat::ForWidthCode(7).GetKind(), DataElementFormat::kWords);
}

TEST(DataRecordStream, EveryRecordKindIsLaidOutAndReadBack)
{
    Bytes buffer(200, 0xEE);
    DataRecordWriter writer(buffer.data(), static_cast<std::uint32_t>(buffer.size()), kBytes);
    const Bytes data = {0xA1, 0xA2, 0xA3};
    const Bytes header = {0x11, 0x22};
    const Bytes items = {7, 8};
    const Bytes opaque = {0x5A};
    ASSERT_TRUE(writer.Position(0x01020304));
    ASSERT_TRUE(writer.Data(data.data(), 3));
    ASSERT_TRUE(writer.Data(nullptr, 0));
    ASSERT_TRUE(writer.Resync());
    ASSERT_TRUE(writer.Receiver(DataRecordReceiverAux, header.data(), 2, 0x0102));
    ASSERT_TRUE(writer.Pattern(3, 0x100000002ull, items.data(), 2));
    ASSERT_TRUE(writer.Opaque(DataRecordSkip, opaque.data(), 1));
    ASSERT_TRUE(writer.Opaque(42, nullptr, 0));
    ASSERT_TRUE(writer.More());
    buffer.resize(writer.Written());

    // The fixed parts of the layout, byte for byte.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 13),
              (Bytes{2, 8, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(buffer.begin() + 13, buffer.begin() + 13 + 16),
              (Bytes{3, 11, 0, 0, 0, 3, 0, 0, 0, 0xA1, 0xA2, 0xA3, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(buffer.begin() + 29, buffer.begin() + 29 + 13), (Bytes{3, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(buffer.back(), DataRecordMore);

    const ReadBack back = ReadAll(buffer, kBytes, 2);
    ASSERT_EQ(back.results.back(), DataRecordReader::kMore) << back.error;
    ASSERT_EQ(back.records.size(), 8u);
    const DataRecord& position = back.records[0];
    EXPECT_EQ(position.type, DataRecordPosition);
    EXPECT_EQ(position.position, 0x01020304u);
    const DataRecord& first = back.records[1];
    EXPECT_EQ(first.type, DataRecordData);
    EXPECT_EQ(first.offset, 13u);
    EXPECT_EQ(first.length, 11u);
    ASSERT_EQ(first.count, 3u);
    EXPECT_EQ(Bytes(first.elements, first.elements + 3), data);
    EXPECT_EQ(back.records[2].count, 0u);
    EXPECT_EQ(back.records[3].type, DataRecordResync);
    EXPECT_EQ(back.records[3].payloadBytes, 8u);
    const DataRecord& receiver = back.records[4];
    EXPECT_EQ(receiver.type, DataRecordReceiverAux);
    EXPECT_EQ(Bytes(receiver.elements, receiver.elements + 2), header);
    EXPECT_EQ(receiver.increment, 0x0102);
    const DataRecord& pattern = back.records[5];
    EXPECT_EQ(pattern.type, DataRecordPattern);
    EXPECT_EQ(pattern.increment, 3);
    EXPECT_EQ(pattern.repeats, 0x100000002ull);
    ASSERT_EQ(pattern.count, 2u);
    EXPECT_EQ(Bytes(pattern.elements, pattern.elements + 2), items);
    EXPECT_EQ(pattern.payloadBytes, 14u + 2 + 4);
    EXPECT_EQ(back.records[6].type, DataRecordSkip);
    EXPECT_EQ(back.records[6].payloadBytes, 1u);
    EXPECT_EQ(back.records[7].type, 42);
    EXPECT_EQ(back.records[7].payloadBytes, 0u);
}

TEST(DataRecordStream, TheTrailerFollowsTheElementsOfEveryFormatButNibbleWords)
{
    for (const DataElementFormat format : {kNibbleWords, kNibbles, kBytes, kWords}) {
        SCOPED_TRACE(format.GetKind());
        Bytes buffer(64, 0xEE);
        DataRecordWriter writer(buffer.data(), static_cast<std::uint32_t>(buffer.size()), format);
        const Bytes elements = {1, 2, 3, 4};  // two elements of two bytes, or four of one
        const std::uint32_t count = 4 / format.ElementBytes();
        ASSERT_TRUE(writer.Data(elements.data(), count));
        ASSERT_TRUE(writer.End());
        buffer.resize(writer.Written());
        ASSERT_EQ(buffer.size(), 5 + 4 + 4 + format.TrailerBytes() + 1);
        EXPECT_EQ(buffer[1], 4 + 4 + format.TrailerBytes()) << "the length field counts the trailer";
        EXPECT_EQ(Bytes(buffer.begin() + 13, buffer.end() - 1), Bytes(format.TrailerBytes(), 0));
        const ReadBack back = ReadAll(buffer, format);
        EXPECT_THAT(back.results, ElementsAre(DataRecordReader::kRecord, DataRecordReader::kEnd)) << back.error;
        EXPECT_EQ(back.records.at(0).count, count);
    }
}

TEST(DataRecordStream, CaptureBytesBecomeTheElementsOfTheSampleWidth)
{
    const Bytes capture = {0x21, 0x43, 0x65};
    const struct {
        DataElementFormat format;
        Bytes elements;  // as the record holds them
    } cases[] = {
        {kNibbles, {1, 2, 3, 4, 5, 6}},
        {kBytes, {0x21, 0x43, 0x65}},
        {kWords, {0x21, 0x43, 0x65, 0x00}},
        // Four nibbles a word, the first in bits 15-12: 0x1234, then 0x5600.
        {kNibbleWords, {0x34, 0x12, 0x00, 0x56}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.GetKind());
        Bytes buffer(64);
        DataRecordWriter writer(buffer.data(), static_cast<std::uint32_t>(buffer.size()), c.format);
        EXPECT_EQ(writer.CaptureData(capture.data(), 3), 3u);
        ASSERT_TRUE(writer.End());
        buffer.resize(writer.Written());
        const ReadBack back = ReadAll(buffer, c.format);
        ASSERT_EQ(back.records.size(), 1u) << back.error;
        const DataRecord& record = back.records[0];
        EXPECT_EQ(Bytes(record.elements, record.elements + record.count * c.format.ElementBytes()), c.elements);
    }
}

TEST(DataRecordStream, TheWriterKeepsRoomForTheClosingRecord)
{
    // Head, count, 6 bytes, trailer: 19; the closing record makes 20.
    Bytes buffer(20);
    DataRecordWriter writer(buffer.data(), 20, kBytes);
    EXPECT_EQ(writer.DataRoom(), 6u);
    const Bytes capture = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(writer.CaptureData(capture.data(), 8), 6u) << "as many capture bytes as fit";
    EXPECT_EQ(writer.DataRoom(), 0u);
    EXPECT_FALSE(writer.Position(1));
    EXPECT_FALSE(writer.Data(capture.data(), 1));
    EXPECT_EQ(writer.Written(), 19u);
    EXPECT_TRUE(writer.More());
    EXPECT_EQ(writer.Written(), 20u);
    EXPECT_FALSE(writer.End()) << "no byte left";

    // Nibbles: only whole capture bytes.
    Bytes nibbles(20);
    DataRecordWriter nibbleWriter(nibbles.data(), 19, kNibbles);
    EXPECT_EQ(nibbleWriter.DataRoom(), 5u);
    EXPECT_EQ(nibbleWriter.CaptureData(capture.data(), 8), 2u);

    DataRecordWriter none(nullptr, 100, kBytes);
    EXPECT_FALSE(none.End());
    EXPECT_EQ(none.DataRoom(), 0u);
}

TEST(DataRecordStream, RecordsThatBreakTheLayoutAreNamedNotReadPast)
{
    const struct {
        const char* name;
        Bytes bytes;
        std::size_t records;  // read before the fault
        const char* error;
    } cases[] = {
        {"nothing", {}, 0, "the records end at byte 0 without an end-of-buffer or end-of-data record"},
        {"no closing record", {9, 0, 0, 0, 0}, 1, "the records end at byte 5 without"},
        {"a head cut off", {3, 4, 0}, 0, "the record of type 3 at byte 0 is cut off in its head"},
        {"a data record cut before its count", {3, 8, 0, 0, 0, 1, 0}, 0, "is cut off before its element count"},
        {"a short record", {2, 8, 0, 0, 0, 1, 2, 3}, 0, "the record of type 2 at byte 0 needs 8 bytes of payload; 3 follow"},
        {"a length past the end", {9, 0xFF, 0xFF, 0xFF, 0xFF, 1, 7}, 0, "needs 4294967295 bytes of payload; 2 follow"},
        {"a count past the end", {3, 0x0C, 0, 0, 0x80, 0x00, 0, 0, 0x80, 7}, 0,
         "of 2147483648 elements needs 2147483656 bytes of payload; its length field says 2147483660"},
        {"the nibble count as the length field", {3, 2, 0, 0, 0, 2, 0, 0, 0, 1, 2, 0, 0, 0, 0, 7}, 0,
         "of 2 elements needs 10 bytes of payload; its length field says 2"},
        {"no trailer", {3, 6, 0, 0, 0, 2, 0, 0, 0, 1, 2, 7}, 0, "needs 10 bytes of payload; its length field says 6"},
        {"a pattern cut before its item count", {5, 30, 0, 0, 0, 1, 0, 2}, 0, "is cut off before its item count"},
        {"a receiver record past the end", {4, 0, 0, 0, 0, 1, 2, 3}, 0, "needs 8 bytes of payload; 3 follow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadBack back = ReadAll(c.bytes, kBytes, 2);
        EXPECT_EQ(back.results.back(), DataRecordReader::kMalformed);
        EXPECT_EQ(back.records.size(), c.records);
        EXPECT_THAT(back.error, HasSubstr(c.error));
        EXPECT_THAT(back.error, ::testing::StartsWith("Malformed trace records: "));
    }

    // After the fault, and after a closing record, the reader stays put.
    const Bytes cut = {3, 4, 0};
    DataRecordReader reader(cut.data(), 3, kBytes);
    DataRecord record;
    EXPECT_EQ(reader.Next(record), DataRecordReader::kMalformed);
    EXPECT_EQ(reader.Next(record), DataRecordReader::kMalformed);
    const Bytes ended = {7, 3, 0, 0};
    DataRecordReader endReader(ended.data(), 4, kBytes);
    EXPECT_EQ(endReader.Next(record), DataRecordReader::kEnd);
    EXPECT_EQ(endReader.Next(record), DataRecordReader::kEnd);
    EXPECT_EQ(endReader.Offset(), 1u);
}

TEST(DataRecordStream, CutHeadsCanBeTakenAsTheirTypeByteAlone)
{
    // A skip record, then a data record and an error record cut off in their
    // heads by the end of the bytes, and the end-of-buffer record.
    const Bytes bytes = {9, 0, 0, 0, 0, 3, 0, 6};
    DataRecordReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()), kBytes);
    reader.TakeCutHeadsAsTypeBytes();
    std::vector<std::pair<std::uint8_t, std::uint32_t>> records;  // type and offset
    DataRecord record;
    DataRecordReader::Result result;
    while ((result = reader.Next(record)) == DataRecordReader::kRecord) {
        EXPECT_EQ(record.length, 0u);
        EXPECT_EQ(record.count, 0u);
        records.emplace_back(record.type, record.offset);
    }
    EXPECT_EQ(result, DataRecordReader::kMore) << reader.Error();
    EXPECT_THAT(records, ElementsAre(std::pair<std::uint8_t, std::uint32_t>{9, 0},
                                     std::pair<std::uint8_t, std::uint32_t>{3, 5},
                                     std::pair<std::uint8_t, std::uint32_t>{0, 6}));
    EXPECT_EQ(reader.Offset(), 8u);
}

}  // namespace
