#include "profile_processor.h"

#include <cstring>
#include <stdexcept>

namespace {

// The unsigned little-endian value of `width` bytes; false for a width that
// is not 1, 2, 4 or 8.
bool ReadValue(const unsigned char* bytes, std::uint32_t width, std::uint64_t& value)
{
    switch (width) {
    case 1:
        value = bytes[0];
        return true;
    case 2:
        value = static_cast<std::uint64_t>(bytes[0]) | static_cast<std::uint64_t>(bytes[1]) << 8;
        return true;
    case 4:
    case 8:
        value = 0;
        for (std::uint32_t index = width; index-- != 0;) {
            value = value << 8 | bytes[index];
        }
        return true;
    default:
        return false;
    }
}

}  // namespace

ProfileProcessor::ProfileProcessor(const ColumnInfo& layout, std::uint32_t pcColumn, std::int32_t cycleColumn,
                                   bool computeDelta)
    : pc(ColumnOf(layout, pcColumn)),
      hasCycleColumn(cycleColumn >= 1),
      cycle(hasCycleColumn ? ColumnOf(layout, cycleColumn) : Column{}),
      rowStride(layout.RowBytes()),
      flagStride(layout.ValidBytes()),
      computeDelta(computeDelta)
{
}

// A column's place in a row and its flag, for any index the layout holds:
// the flag is bit c % 8 of byte c / 8, from column 32 on too. The column
// must lie within the row, so that no read leaves it.
ProfileProcessor::Column ProfileProcessor::ColumnOf(const ColumnInfo& layout, std::int64_t column)
{
    const bool described = column >= 0 && column < layout.count && layout.offsets.size() >= layout.count &&
                           layout.byteSizes.size() >= layout.count;
    if (!described || layout.byteSizes[column] < 0 ||
        std::uint64_t{layout.offsets[column]} + static_cast<std::uint64_t>(layout.byteSizes[column]) >
            layout.RowBytes()) {
        throw std::invalid_argument("Invalid column for trace processor");
    }
    const auto index = static_cast<std::uint32_t>(column);
    return Column{layout.offsets[index], static_cast<std::uint32_t>(layout.byteSizes[index]), index / 8,
                  static_cast<std::uint8_t>(1U << (index % 8))};
}

int ProfileProcessor::ProcessRows(int rows, unsigned char* data, unsigned char* valid,
                                  Qx::Kel::Trace::TracePosition* /*positions*/, const std::string& /*strings*/)
{
    for (int row = 0; row < rows; ++row) {
        const unsigned char* flags = valid + static_cast<std::size_t>(row) * flagStride;
        // A row without a PC is skipped whole: its cycle value does not
        // become the previous one either.
        if (!IsFlagged(flags, pc)) {
            continue;
        }
        const unsigned char* values = data + static_cast<std::size_t>(row) * rowStride;
        std::uint64_t address = 0;
        if (!ReadValue(values + pc.offset, pc.width, address)) {
            error = "Illegal data size in trace data";
            return -6;
        }
        std::uint64_t cycles = 0;
        if (hasCycleColumn && IsFlagged(flags, cycle)) {
            std::uint64_t counter = 0;
            if (!ReadValue(values + cycle.offset, cycle.width, counter)) {
                error = "Illegal data size in trace data";
                return -6;
            }
            if (computeDelta) {
                cycles = counter - previousCycles;
                previousCycles = counter;
            } else {
                cycles = counter;
            }
        }
        AddSample(address, cycles);
    }
    return 0;
}

void ProfileProcessor::SetPacketLength(std::uint64_t address, std::int32_t words)
{
    hasPacketLengths = true;
    packetLengths[address] = words;
}

void ProfileProcessor::AddSample(std::uint64_t address, std::uint64_t cycles)
{
    auto& [executions, cycleSum] = counts[address];
    ++executions;
    cycleSum += cycles;
    if (!hasPacketLengths) {
        return;
    }
    // An address without a length counts only itself.
    const auto length = packetLengths.find(address);
    const std::int32_t words = length == packetLengths.end() ? 0 : length->second;
    for (std::int32_t word = 1; word < words; ++word) {
        ++counts[address + 4 * static_cast<std::uint64_t>(word)].first;
    }
}
