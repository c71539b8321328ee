// The byte formats that cross the decode-unit boundary: the routed record (a
// unit's input, and the router's), the output record stream (what units
// write and the column table parses into rows) and the 64-bit trace status
// word carried by kind-4 records. Multi-byte fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {

// Byte 0 of a routed record.
enum RoutedRecordKind : std::uint8_t {
    kRecordNothing = 0,  // the kind byte alone: nothing to decode
    // 1 master id; 2 channel (255: none); 3 low byte of the time stamp;
    // 4-7 payload length L; 8.. L payload bytes.
    kRecordMessage = 1,
    kRecordSpecial2 = 2,  // kinds 2, 3 and 6: laid out by their producer
    kRecordSpecial3 = 3,
    kRecordStatusWord = 4,  // 1-8 a trace status word
    kRecordTimestamp = 5,   // 1-8 the message's 64-bit time stamp
    kRecordSpecial6 = 6,
    kRecordMessageNoMaster = 7,  // as kRecordMessage, master id 255
    // 1 master id; 2 message flag byte; 3 channel; 4 low byte of the time
    // stamp; 5-8 payload length L; 9.. L payload bytes.
    kRecordFlaggedMessage = 8,
    kRecordFlaggedMessageNoMaster = 9,  // as kRecordFlaggedMessage, master id 255
    kRecordValue = 10,                  // 1-8 a 64-bit value for the kind-7 unit
};

constexpr std::uint8_t kLastRecordKind = kRecordValue;
// The length of kinds 4, 5 and 10 (kind byte and 64-bit value), the only
// lengths the router knows: a batch holds such records first and at most
// one record of another kind last.
constexpr std::uint32_t kWordRecordBytes = 9;
constexpr std::uint8_t kMasterNone = 255;

// Marker bytes of the output record stream. Anything else where an item
// starts is a global column number (below 64), followed by the value in the
// column's byte size, or by a 32-bit length and that many bytes of text.
constexpr std::uint8_t kOutputNoRow = 0xFD;      // drops the row being assembled
constexpr std::uint8_t kOutputEndOfRow = 0xFE;   // the row is complete
constexpr std::uint8_t kOutputEndOfData = 0xFF;  // written by the buffer's producer, never by units

// Trace status words the framework itself routes.
constexpr std::uint64_t kStatusStartOfTrace = 0x4000;
constexpr std::uint64_t kStatusEndOfTrace = 0xC000;
constexpr std::uint64_t kStatusBadTraceInformation = 0x200000000;

// The fields of a trace status word, in the order their texts are joined.
// A field reads bits [shift, shift + width); 0 adds nothing. Each field's
// bound and texts come from the decoder library's text set
// (status_text_set.h).
struct StatusWordField {
    std::uint8_t shift;
    std::uint8_t width;

    constexpr std::uint32_t ValueIn(std::uint64_t word) const
    {
        return static_cast<std::uint32_t>((word >> shift) & ((std::uint64_t{1} << width) - 1));
    }
};

constexpr StatusWordField kStatusWordFields[] = {
    {0, 3},   //  1 secure-code notice
    {3, 3},   //  2 PC collection
    {6, 3},   //  3 stall timing
    {9, 1},   //  4 trace marker
    {10, 4},  //  5 collection gap
    {14, 3},  //  6 recording state
    {17, 1},  //  7 pipeline stall
    {18, 2},  //  8 predication
    {20, 4},  //  9 CPU event
    {24, 4},  // 10 execution state
    {28, 4},  // 11 loop state
    {45, 3},  // 12 overlay state
    {33, 5},  // 13 decode problem
    {32, 1},  // 14 sample not verified
    {38, 6},  // 15 decoder error code (the decoder error table's text)
};

constexpr std::size_t kStatusWordFieldCount = sizeof(kStatusWordFields) / sizeof(kStatusWordFields[0]);
// Positions in kStatusWordFields of the fields that other rules name.
constexpr std::size_t kStatusFieldPcCollection = 1;
constexpr std::size_t kStatusFieldStallTiming = 2;
constexpr std::size_t kStatusFieldTraceMarker = 3;
constexpr std::size_t kStatusFieldCollectionGap = 4;
constexpr std::size_t kStatusFieldPredication = 7;
constexpr std::size_t kStatusFieldCpuEvent = 8;
constexpr std::size_t kStatusFieldExecutionState = 9;
constexpr std::size_t kStatusFieldLoopState = 10;
constexpr std::size_t kStatusFieldDecodeProblem = 12;
constexpr std::size_t kStatusFieldErrorCode = 14;

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
