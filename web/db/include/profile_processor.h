// The execution-count accumulator: turns decoded trace rows into an execution
// profile, for every program-counter value the trace shows how often the
// address was executed and the cycles charged to it.
//
// The rows come in the layout of a ColumnInfo (trace_columns.h). The PC
// column is read as an unsigned little-endian number of 1, 2, 4 or 8 bytes,
// and so is the optional cycle column: with computeDelta it holds a running
// counter and each sample is charged the difference to the previous value
// seen, otherwise the value itself. With execute-packet lengths
// (SetPacketLength), a sample at the first word of a packet also counts one
// execution of each further word of it, its cycles staying on the first.
//
// No lock: the lengths are given before the rows, the counts read after them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "trace_columns.h"

class ProfileProcessor {
public:
    // Per address: (execution count, cycle sum).
    using CountMap = std::unordered_map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>>;

    // Reads what it needs of the layout: the PC column's offset, width and
    // flag, the cycle column's when cycleColumn is at least 1 (below 1 there
    // is none), the row and flag strides. A PC or cycle column outside the
    // layout throws std::invalid_argument("Invalid column for trace
    // processor").
    ProfileProcessor(const ColumnInfo& layout, std::uint32_t pcColumn, std::int32_t cycleColumn, bool computeDelta);

    // The row consumer (TraceRowSink's signature; the positions and the
    // string table are not used): counts every row whose PC is flagged. 0, or
    // -6 with "Illegal data size in trace data" at the first counted row
    // whose PC or cycle column is not 1, 2, 4 or 8 bytes wide; the rows before
    // it stay counted.
    int ProcessRows(int rows, unsigned char* data, unsigned char* valid, Qx::Kel::Trace::TracePosition* positions,
                    const std::string& strings);

    // The execute packet at address is `words` 4-byte words long.
    void SetPacketLength(std::uint64_t address, std::int32_t words);

    // One execution of address charged with cycles.
    void AddSample(std::uint64_t address, std::uint64_t cycles);

    const CountMap& Counts() const { return counts; }
    const std::string& GetLastError() const { return error; }

private:
    struct Column {
        std::uint32_t offset = 0;
        std::uint32_t width = 0;
        std::uint32_t flagByte = 0;
        std::uint8_t flagBit = 0;
    };
    static Column ColumnOf(const ColumnInfo& layout, std::int64_t column);
    static bool IsFlagged(const unsigned char* flags, const Column& column)
    {
        return (flags[column.flagByte] & column.flagBit) != 0;
    }

    std::uint64_t previousCycles = 0;
    Column pc;
    bool hasCycleColumn = false;
    Column cycle;
    std::uint32_t rowStride = 0;
    std::uint32_t flagStride = 0;
    bool computeDelta = false;
    bool hasPacketLengths = false;
    std::string error;
    std::unordered_map<std::uint64_t, std::int32_t> packetLengths;
    CountMap counts;
};
