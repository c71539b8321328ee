// The rows of instruction runs (CBinFmtr::FormatInstructionRuns): a writer
// picked once per read for the cells' widths, so that a row is a few
// fixed-width stores and one store of its validity bits.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "bin_fmtr_table.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// The low 0 to 4 bytes of a 32-bit word.
constexpr std::uint32_t kLowBytes[] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};

// A cell width the writer of instruction rows takes from the layout.
constexpr std::uint32_t kAnyWidth = ~std::uint32_t{0};

// The value in a cell of `Width` bytes (none for 0), or of `bytes` for
// kAnyWidth.
template <std::uint32_t Width>
void StoreCell(std::uint8_t* cell, std::uint64_t value, std::uint32_t bytes)
{
    if constexpr (Width == kAnyWidth) {
        WriteLittleEndian(cell, value, bytes);
    } else if constexpr (Width != 0) {
        WriteLittleEndian<Width>(cell, value);
    }
}

// A row's position: its sample number, the rest 0; on a little-endian host
// two 8-byte stores, the sample number the low half of the first.
inline void StorePosition(TracePosition* position, std::uint32_t sampleNumber)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const std::uint64_t halves[2] = {sampleNumber, 0};
    std::memcpy(position, halves, sizeof(halves));
#else
    *position = {sampleNumber, 0, 0, 0};
#endif
}

// The rows of one instruction run, `count` of them, with the cells at the
// widths given (kAnyWidth takes a width from the layout); Reversed: a
// program data cell of 4 bytes shows the instruction's bytes reversed;
// Addresses: the run gives each row's address, else they follow from its
// sizes.
template <std::uint32_t AddressBytes, std::uint32_t DataBytes, std::uint32_t CyclesBytes, std::uint32_t ValidBytes,
          bool Reversed, bool Addresses, bool Counted>
[[gnu::always_inline]] inline void WriteRows(const InstructionRowLayout& cell, std::uint32_t dataMask,
                                             const InstructionRun& run, std::uint32_t count, std::uint64_t rowValid,
                                             std::uint8_t* cells, std::uint8_t* valid, TracePosition* positions)
{
    // The layout's fields in scalars: the layout is in memory, and the
    // cells' byte stores may alias it, so each field would be read again
    // after every row's stores.
    const std::uint32_t validBytes = ValidBytes == kAnyWidth ? cell.validBytes : ValidBytes;
    const std::uint32_t rowSize = cell.rowSize;
    const std::uint32_t addressBytes = cell.addressBytes;
    const std::uint64_t addressMask = cell.addressMask;
    const std::uint32_t dataBytes = cell.dataBytes;
    const std::uint32_t dataShown = cell.dataShown;
    const bool dataReversed = cell.dataReversed;
    const std::uint32_t cyclesBytes = cell.cyclesBytes;
    std::uint8_t* addressCell = cells + cell.addressOffset;
    std::uint8_t* dataCell = cells + cell.dataOffset;
    std::uint8_t* cyclesCell = cells + cell.cyclesOffset;
    const std::uint32_t* const opcodes = run.opcodes;
    const std::uint8_t* const sizes = run.sizes;
    const std::uint64_t* const addresses = run.addresses;
    const std::uint32_t sampleNumber = run.sampleNumber;
    const std::uint64_t cycles = run.cycles;
    std::uint64_t address = run.address;
    if constexpr (ValidBytes == 1) {
        // The rows' validity bytes follow one another: one fill for the run.
        std::memset(valid, static_cast<std::uint8_t>(rowValid), count);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Read before the stores: the cells are bytes, which may alias the
        // run's arrays.
        const std::uint32_t size = sizes[i];
        const std::uint32_t opcode = opcodes[i];
        const std::uint64_t rowAddress = Addresses ? addresses[i] : address;
        StorePosition(positions + i, sampleNumber + i);
        StoreCell<AddressBytes>(addressCell, rowAddress & addressMask, addressBytes);
        if constexpr (DataBytes == 4) {
            // A cell of 4 bytes shows at most 4 of an instruction's; the
            // bytes past its size are 0.
            std::uint32_t word = 0;
            if constexpr (Reversed) {
                const std::uint32_t length = std::min(size, dataShown);
                word = length != 0 ? __builtin_bswap32(opcode) >> (32 - 8 * length) : 0;
            } else {
                word = opcode & dataMask;
            }
            WriteLittleEndian<4>(dataCell, word);
        } else if (DataBytes != 0 && dataBytes != 0) {
            StoreProgramWord(dataCell, opcode, size, dataBytes, dataShown, dataReversed);
        }
        if constexpr (Counted) {
            StoreCell<CyclesBytes>(cyclesCell, cycles + i, cyclesBytes);
        }
        if constexpr (ValidBytes != 1) {
            StoreCell<ValidBytes>(valid, rowValid, validBytes);
            valid += validBytes;
        }
        if constexpr (!Addresses) {
            address += size;
        }
        addressCell += rowSize;
        dataCell += rowSize;
        cyclesCell += rowSize;
    }
}

// The rows of instruction runs, in order, up to `room` rows, with the cells
// at the widths given, so that a row is a few fixed-width stores and one
// store of its validity bits; kAnyWidth takes a width from the layout. The
// rows written.
template <std::uint32_t AddressBytes, std::uint32_t DataBytes, std::uint32_t CyclesBytes, std::uint32_t ValidBytes,
          bool Reversed>
std::uint32_t WriteRunRows(const InstructionRowLayout& layout, const InstructionRun* runs, std::uint32_t runCount,
                           std::uint32_t room, std::uint8_t* cells, std::uint8_t* valid, TracePosition* positions)
{
    // The layout in a local: the cells are bytes, which may alias anything,
    // so a field read in the loop would be read again after every store.
    const InstructionRowLayout cell = layout;
    const std::uint32_t validBytes = ValidBytes == kAnyWidth ? cell.validBytes : ValidBytes;
    // What a program data cell of 4 bytes keeps of an instruction.
    const std::uint32_t dataMask = kLowBytes[std::min(cell.dataShown, std::uint32_t{4})];
    std::uint32_t written = 0;
    for (const InstructionRun* run = runs; run != runs + runCount && written < room; ++run) {
        const std::uint32_t count = std::min(run->count, room - written);
        const bool counted = run->counted && cell.cyclesBytes != 0;
        const std::uint64_t rowValid = cell.rowValid | (counted ? cell.cyclesValid : 0);
        if (run->addresses != nullptr) {
            if (counted) {
                WriteRows<AddressBytes, DataBytes, CyclesBytes, ValidBytes, Reversed, true, true>(
                    cell, dataMask, *run, count, rowValid, cells, valid, positions);
            } else {
                WriteRows<AddressBytes, DataBytes, CyclesBytes, ValidBytes, Reversed, true, false>(
                    cell, dataMask, *run, count, rowValid, cells, valid, positions);
            }
        } else if (counted) {
            WriteRows<AddressBytes, DataBytes, CyclesBytes, ValidBytes, Reversed, false, true>(cell, dataMask, *run, count,
                                                                                     rowValid, cells, valid, positions);
        } else {
            WriteRows<AddressBytes, DataBytes, CyclesBytes, ValidBytes, Reversed, false, false>(
                cell, dataMask, *run, count, rowValid, cells, valid, positions);
        }
        cells += static_cast<std::size_t>(count) * cell.rowSize;
        valid += static_cast<std::size_t>(count) * validBytes;
        if (run->lastCounted && cell.cyclesBytes != 0 && count == run->count && count != 0) {
            WriteLittleEndian(cells - cell.rowSize + cell.cyclesOffset, run->lastCycles, cell.cyclesBytes);
            WriteLittleEndian(valid - validBytes, rowValid | cell.cyclesValid, validBytes);
        }
        positions += count;
        written += count;
    }
    return written;
}

template <std::uint32_t AddressBytes, std::uint32_t DataBytes, bool Reversed>
InstructionRowsWriter InstructionRowsWriterFor(std::uint32_t cyclesBytes)
{
    return cyclesBytes == 8 ? &WriteRunRows<AddressBytes, DataBytes, 8, 1, Reversed>
                            : &WriteRunRows<AddressBytes, DataBytes, 0, 1, Reversed>;
}

template <std::uint32_t AddressBytes>
InstructionRowsWriter InstructionRowsWriterFor(std::uint32_t dataBytes, bool reversed, std::uint32_t cyclesBytes)
{
    if (dataBytes != 4) {
        return InstructionRowsWriterFor<AddressBytes, 0, false>(cyclesBytes);
    }
    return reversed ? InstructionRowsWriterFor<AddressBytes, 4, true>(cyclesBytes)
                    : InstructionRowsWriterFor<AddressBytes, 4, false>(cyclesBytes);
}

}  // namespace

// A writer of fixed widths for the layouts of instruction trace (addresses
// of 4 or 8 bytes, program data of 4, cycle counts of 8, at most 8 columns),
// the one of any widths for every other.
InstructionRowsWriter InstructionRowsWriterFor(const InstructionRowLayout& layout)
{
    const bool fixedWidths = layout.validBytes == 1 && (layout.dataBytes == 0 || layout.dataBytes == 4) &&
                             (layout.cyclesBytes == 0 || layout.cyclesBytes == 8);
    if (fixedWidths) {
        switch (layout.addressBytes) {
        case 0:
            return InstructionRowsWriterFor<0>(layout.dataBytes, layout.dataReversed, layout.cyclesBytes);
        case 4:
            return InstructionRowsWriterFor<4>(layout.dataBytes, layout.dataReversed, layout.cyclesBytes);
        case 8:
            return InstructionRowsWriterFor<8>(layout.dataBytes, layout.dataReversed, layout.cyclesBytes);
        default:
            break;
        }
    }
    return &WriteRunRows<kAnyWidth, kAnyWidth, kAnyWidth, kAnyWidth, false>;
}

void BinFmtrTable::FormatInstructionRuns(std::uint32_t runCount, const InstructionRun* runs, std::uint32_t* taken)
{
    if (runWriter_ == nullptr) {
        // No plan (unit mode): the samples the runs stand for.
        CBinFmtr::FormatInstructionRuns(runCount, runs, taken);
        return;
    }
    const std::uint32_t room = filledRows_ < requestedRows_ ? requestedRows_ - filledRows_ : 0;
    *taken = runWriter_(runLayout_, runs, runCount, room, data_ + static_cast<std::size_t>(filledRows_) * rowSize_,
                        valid_ + static_cast<std::size_t>(filledRows_) * validBytes_, positions_ + filledRows_);
    filledRows_ += *taken;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
