// The rows of the fixed catalogue: the cells planned once per read, and rows
// filled from samples and from instruction runs by that plan.
#include <algorithm>
#include <cstring>

#include "bin_fmtr_table.h"
#include "column_catalogue.h"
#include "decoder_records.h"
#include "status_word_texts.h"

namespace Qx {
namespace Kel {
namespace Trace {

// What fills a column's cell from a sample: the value the sample must carry
// and how the cell shows it.
struct SampleCellRule {
    enum Kind : std::uint8_t {
        kAddress,         // the word, 32 bits on a CPU of narrow addresses
        kValue,           // the word
        kProgramData,     // the instruction bytes
        kAccessType,      // the word, or the ISA's text of it plus accessCode
        kEventNames,      // the names of the word's event bits
        kEngineEvent,     // the event bytes
        kReceiverStatus,  // the word, or the data source's text of it
        kTraceStatus,     // the word, or its cell text
        kStatusFlag,      // 1 for a status word with an error code or a gap
        kPredicate,       // 1 predicated true, 0 false, else nothing
    };

    std::uint32_t column;
    Kind kind;
    std::uint32_t present;
    std::uint64_t (*word)(const SampleRecord&);
    std::uint32_t accessCode;
};

namespace {

using Rule = SampleCellRule;

// Program addresses narrower than this many bytes are stored as 32 bits.
constexpr std::uint32_t kWideAddressBytes = 5;
// A sample's texts take their room from the read's text buffer; below this
// much room left it grows by kTextGrowthBytes.
constexpr std::size_t kTextRoomPerSample = 4000;
constexpr std::uint32_t kTextGrowthBytes = 0x1000000;

std::uint64_t NoWord(const SampleRecord&) { return 0; }

// The cells in the order they are filled, which is the order their texts
// take in the read's text buffer.
constexpr Rule kCellRules[] = {
    {kProgramAddress, Rule::kAddress, kSampleProgramAddress, [](const SampleRecord& s) { return s.programAddress; }, 0},
    {kLoadAddress, Rule::kAddress, kSampleLoadAddress, [](const SampleRecord& s) { return s.loadAddress; }, 0},
    {kProgramData, Rule::kProgramData, kSampleProgramData, NoWord, 0},
    {kWriteAddress, Rule::kValue, kSampleWriteAddress, [](const SampleRecord& s) { return s.writeAddress; }, 0},
    {kWriteData, Rule::kValue, kSampleWriteData, [](const SampleRecord& s) { return s.writeData; }, 0},
    {kWriteSize, Rule::kValue, kSampleWriteSize, [](const SampleRecord& s) -> std::uint64_t { return s.writeSizeBits; },
     0},
    {kReadAddress, Rule::kValue, kSampleReadAddress, [](const SampleRecord& s) { return s.readAddress; }, 0},
    {kReadData, Rule::kValue, kSampleReadData, [](const SampleRecord& s) { return s.readData; }, 0},
    {kReadSize, Rule::kValue, kSampleReadSize, [](const SampleRecord& s) -> std::uint64_t { return s.readSizeBits; }, 0},
    {kStallCycleData, Rule::kValue, kSampleStallCycles,
     [](const SampleRecord& s) -> std::uint64_t { return s.stallCycles; }, 0},
    {kMemoryCacheEvent, Rule::kValue, kSampleMemoryCacheEvent,
     [](const SampleRecord& s) -> std::uint64_t { return s.memoryCacheEvent; }, 0},
    {kExternalEvent, Rule::kValue, kSampleExternalEvent,
     [](const SampleRecord& s) -> std::uint64_t { return s.externalEvent; }, 0},
    {kTargetStateData, Rule::kValue, kSampleTargetState,
     [](const SampleRecord& s) -> std::uint64_t { return s.targetState; }, 0},
    {kWriteType, Rule::kAccessType, kSampleWriteType, [](const SampleRecord& s) -> std::uint64_t { return s.writeType; },
     BinFmtrTable::kWriteAccessCode},
    {kReadType, Rule::kAccessType, kSampleReadType, [](const SampleRecord& s) -> std::uint64_t { return s.readType; },
     0},
    {kStallEventNames, Rule::kEventNames, kSampleStallCycles,
     [](const SampleRecord& s) -> std::uint64_t { return s.stallCycles; }, 0},
    {kMemoryEventNames, Rule::kEventNames, kSampleMemoryCacheEvent,
     [](const SampleRecord& s) -> std::uint64_t { return s.memoryCacheEvent; }, 0},
    {kCycles, Rule::kValue, kSampleCycles, [](const SampleRecord& s) { return s.cycles; }, 0},
    {kGlobalTimeStamp, Rule::kValue, kSampleGlobalTimeStamp, [](const SampleRecord& s) { return s.globalTimeStamp; },
     0},
    {kStreamingEngineEvent, Rule::kEngineEvent, kSampleEngineEvent, NoWord, 0},
    {kReceiverStatus, Rule::kReceiverStatus, kSampleReceiverStatus,
     [](const SampleRecord& s) { return s.receiverStatus; }, 0},
    {kTraceStatus, Rule::kTraceStatus, kSampleTraceStatus, [](const SampleRecord& s) { return s.traceStatus; }, 0},
    {kTraceStatusFlag, Rule::kStatusFlag, kSampleTraceStatus, [](const SampleRecord& s) { return s.traceStatus; }, 0},
    {kPredicateInformation, Rule::kPredicate, kSampleTraceStatus,
     [](const SampleRecord& s) { return s.traceStatus; }, 0},
};

// Up to 8 bytes of an instruction, held in a word with the first byte in the
// low byte, as a program data cell of `cellBytes` shows them: at most
// `shown` of them, reversed for a CPU whose rows show them so.
void StoreProgramWord(std::uint8_t* cell, std::uint64_t word, std::uint32_t length, std::uint32_t cellBytes,
                      std::uint32_t shown, bool reversed)
{
    length = std::min(length, shown);
    if (length < 8) {
        word &= (std::uint64_t{1} << (8 * length)) - 1;
    }
    if (reversed && length != 0) {
        word = __builtin_bswap64(word) >> (64 - 8 * length);
    }
    if (cellBytes > 8) {
        std::memset(cell + 8, 0, cellBytes - 8);
    }
    WriteLittleEndian(cell, word, std::min(cellBytes, std::uint32_t{8}));
}

// The low 0 to 4 bytes of a 32-bit word.
constexpr std::uint32_t kLowBytes[] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};

// Instruction sizes the writer of instruction rows keeps a program data
// mask for (sizes are 1 to 4).
constexpr std::uint32_t kDataMasks = 8;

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
// widths given (kAnyWidth takes a width from the layout); Addresses: the run
// gives each row's address, else they follow from its sizes.
template <std::uint32_t AddressBytes, std::uint32_t DataBytes, std::uint32_t CyclesBytes, std::uint32_t ValidBytes,
          bool Addresses, bool Counted>
[[gnu::always_inline]] inline void WriteRows(const InstructionRowLayout& cell, const std::uint32_t* dataMasks,
                                             const InstructionRun& run, std::uint32_t count, std::uint64_t rowValid,
                                             std::uint8_t* cells, std::uint8_t* valid, TracePosition* positions)
{
    const std::uint32_t validBytes = ValidBytes == kAnyWidth ? cell.validBytes : ValidBytes;
    const std::uint32_t* const opcodes = run.opcodes;
    const std::uint8_t* const sizes = run.sizes;
    const std::uint64_t* const addresses = run.addresses;
    const std::uint32_t sampleNumber = run.sampleNumber;
    const std::uint64_t cycles = run.cycles;
    std::uint64_t address = run.address;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Read before the stores: the cells are bytes, which may alias the
        // run's arrays.
        const std::uint32_t size = sizes[i];
        const std::uint32_t opcode = opcodes[i];
        const std::uint64_t rowAddress = Addresses ? addresses[i] : address;
        StorePosition(positions + i, sampleNumber + i);
        StoreCell<AddressBytes>(cells + cell.addressOffset, rowAddress & cell.addressMask, cell.addressBytes);
        if constexpr (DataBytes == 4) {
            // A cell of 4 bytes shows at most 4 of an instruction's.
            std::uint32_t word = opcode & dataMasks[size % kDataMasks];
            if (cell.dataReversed) {
                const std::uint32_t length = std::min(size, cell.dataShown);
                word = length != 0 ? __builtin_bswap32(word) >> (32 - 8 * length) : 0;
            }
            WriteLittleEndian<4>(cells + cell.dataOffset, word);
        } else if (DataBytes != 0 && cell.dataBytes != 0) {
            StoreProgramWord(cells + cell.dataOffset, opcode, size, cell.dataBytes, cell.dataShown, cell.dataReversed);
        }
        if constexpr (Counted) {
            StoreCell<CyclesBytes>(cells + cell.cyclesOffset, cycles + i, cell.cyclesBytes);
        }
        StoreCell<ValidBytes>(valid, rowValid, validBytes);
        if constexpr (!Addresses) {
            address += size;
        }
        cells += cell.rowSize;
        valid += validBytes;
    }
}

// The rows of instruction runs, in order, up to `room` rows, with the cells
// at the widths given, so that a row is a few fixed-width stores and one
// store of its validity bits; kAnyWidth takes a width from the layout. The
// rows written.
template <std::uint32_t AddressBytes, std::uint32_t DataBytes, std::uint32_t CyclesBytes, std::uint32_t ValidBytes>
std::uint32_t WriteRunRows(const InstructionRowLayout& layout, const InstructionRun* runs, std::uint32_t runCount,
                           std::uint32_t room, std::uint8_t* cells, std::uint8_t* valid, TracePosition* positions)
{
    // The layout in a local: the cells are bytes, which may alias anything,
    // so a field read in the loop would be read again after every store.
    const InstructionRowLayout cell = layout;
    const std::uint32_t validBytes = ValidBytes == kAnyWidth ? cell.validBytes : ValidBytes;
    // What a program data cell of 4 bytes keeps of an instruction of each
    // size.
    std::uint32_t dataMasks[kDataMasks];
    for (std::uint32_t size = 0; size < kDataMasks; ++size) {
        dataMasks[size] = kLowBytes[std::min({size, cell.dataShown, std::uint32_t{4}})];
    }
    std::uint32_t written = 0;
    for (const InstructionRun* run = runs; run != runs + runCount && written < room; ++run) {
        const std::uint32_t count = std::min(run->count, room - written);
        const bool counted = run->counted && cell.cyclesBytes != 0;
        const std::uint64_t rowValid = cell.rowValid | (counted ? cell.cyclesValid : 0);
        if (run->addresses != nullptr) {
            if (counted) {
                WriteRows<AddressBytes, DataBytes, CyclesBytes, ValidBytes, true, true>(
                    cell, dataMasks, *run, count, rowValid, cells, valid, positions);
            } else {
                WriteRows<AddressBytes, DataBytes, CyclesBytes, ValidBytes, true, false>(
                    cell, dataMasks, *run, count, rowValid, cells, valid, positions);
            }
        } else if (counted) {
            WriteRows<AddressBytes, DataBytes, CyclesBytes, ValidBytes, false, true>(cell, dataMasks, *run, count,
                                                                                     rowValid, cells, valid, positions);
        } else {
            WriteRows<AddressBytes, DataBytes, CyclesBytes, ValidBytes, false, false>(
                cell, dataMasks, *run, count, rowValid, cells, valid, positions);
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

template <std::uint32_t AddressBytes, std::uint32_t DataBytes>
InstructionRowsWriter InstructionRowsWriterFor(std::uint32_t cyclesBytes)
{
    return cyclesBytes == 8 ? &WriteRunRows<AddressBytes, DataBytes, 8, 1> : &WriteRunRows<AddressBytes, DataBytes, 0, 1>;
}

template <std::uint32_t AddressBytes>
InstructionRowsWriter InstructionRowsWriterFor(std::uint32_t dataBytes, std::uint32_t cyclesBytes)
{
    return dataBytes == 4 ? InstructionRowsWriterFor<AddressBytes, 4>(cyclesBytes)
                          : InstructionRowsWriterFor<AddressBytes, 0>(cyclesBytes);
}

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
            return InstructionRowsWriterFor<0>(layout.dataBytes, layout.cyclesBytes);
        case 4:
            return InstructionRowsWriterFor<4>(layout.dataBytes, layout.cyclesBytes);
        case 8:
            return InstructionRowsWriterFor<8>(layout.dataBytes, layout.cyclesBytes);
        default:
            break;
        }
    }
    return &WriteRunRows<kAnyWidth, kAnyWidth, kAnyWidth, kAnyWidth>;
}

}  // namespace

void BinFmtrTable::PlanCells()
{
    plan_.clear();
    runLayout_ = InstructionRowLayout{};
    runWriter_ = nullptr;
    if (cpu_ == nullptr || UnitMode()) {
        return;
    }
    addressMask_ = cpu_->addressSize >= kWideAddressBytes ? ~std::uint64_t{0} : 0xFFFFFFFFu;
    programDataBytes_ = state_[kProgramData].byteSize;
    programDataShown_ = std::min({cpu_->dataBusSize, kSampleProgramBytes, programDataBytes_});
    InstructionRowLayout& run = runLayout_;
    run.rowSize = rowSize_;
    run.validBytes = validBytes_;
    run.addressMask = addressMask_;
    run.dataShown = std::min(programDataShown_, std::uint32_t{8});
    run.dataReversed = cpu_->programDataReversed;
    for (const SampleCellRule& rule : kCellRules) {
        const ColumnState& state = state_[rule.column];
        if (!state.added) {
            continue;
        }
        PlannedCell cell;
        cell.rule = &rule;
        cell.asText = state.addedAsText;
        cell.offset = state.cellOffset;
        // A value column the reader added as text has a text cell: the
        // value must not run past it into the next cell or the row's end.
        cell.bytes = state.addedAsText ? std::min(state.byteSize, kTextCellBytes) : state.byteSize;
        cell.validBit = std::uint64_t{1} << state.validBit;
        plan_.push_back(cell);
        if (rule.column == kProgramAddress) {
            run.addressOffset = cell.offset;
            run.addressBytes = cell.bytes;
            run.rowValid |= cell.validBit;
        } else if (rule.column == kProgramData) {
            run.dataOffset = cell.offset;
            run.dataBytes = programDataBytes_;
            run.rowValid |= cell.validBit;
        } else if (rule.column == kCycles) {
            run.cyclesOffset = cell.offset;
            run.cyclesBytes = cell.bytes;
            run.cyclesValid = cell.validBit;
        }
    }
    runWriter_ = InstructionRowsWriterFor(run);
}

std::string BinFmtrTable::EventNames(std::uint8_t events) const
{
    std::string names;
    for (std::size_t bit = 0; bit < eventBitNames_.size(); ++bit) {
        if ((events & (1u << bit)) == 0) {
            continue;
        }
        if (!names.empty()) {
            names += '&';
        }
        names += eventBitNames_[bit];
    }
    return names;
}

void BinFmtrTable::StoreProgramData(std::uint8_t* cell, const std::uint8_t* bytes, std::uint32_t length) const
{
    length = std::min(length, programDataShown_);
    if (length <= 8) {
        // The bytes in program order from the low byte on; StoreProgramWord
        // keeps the low `length` of them. A sample's program data has room
        // for eight, so a little-endian host loads them as one word.
        static_assert(kSampleProgramBytes >= 8);
        std::uint64_t word = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(&word, bytes, sizeof(word));
#else
        for (std::uint32_t i = length; i-- > 0;) {
            word = (word << 8) | bytes[i];
        }
#endif
        StoreProgramWord(cell, word, length, programDataBytes_, programDataShown_, cpu_->programDataReversed);
        return;
    }
    std::memset(cell, 0, programDataBytes_);
    for (std::uint32_t i = 0; i < length; ++i) {
        cell[i] = cpu_->programDataReversed ? bytes[length - 1 - i] : bytes[i];
    }
}

void BinFmtrTable::FormatSample(std::uint32_t row, const SampleRecord& sample) const
{
    positions_[row] = {sample.position.sampleNumber, sample.position.subPosition, sample.position.sampleOffset, 0};
    std::uint8_t* const cells = data_ + static_cast<std::size_t>(row) * rowSize_;
    std::uint64_t valid = 0;
    for (const PlannedCell& cell : plan_) {
        const SampleCellRule& rule = *cell.rule;
        if ((sample.present & rule.present) == 0) {
            continue;
        }
        std::uint8_t* const at = cells + cell.offset;
        const std::uint64_t word = rule.word(sample);
        bool filled = true;
        switch (rule.kind) {
        case SampleCellRule::kAddress:
            WriteLittleEndian(at, word & addressMask_, cell.bytes);
            break;
        case SampleCellRule::kValue:
            WriteLittleEndian(at, word, cell.bytes);
            break;
        case SampleCellRule::kProgramData:
            StoreProgramData(at, sample.programData, std::min(sample.programDataLength, kSampleProgramBytes));
            break;
        case SampleCellRule::kAccessType:
            if (cell.asText) {
                filled = StoreText(at, AccessTypeText(static_cast<std::uint32_t>(word) + rule.accessCode));
            } else {
                WriteLittleEndian(at, word, cell.bytes);
            }
            break;
        case SampleCellRule::kEventNames:
            filled = StoreText(at, EventNames(static_cast<std::uint8_t>(word)));
            break;
        case SampleCellRule::kEngineEvent: {
            const std::uint32_t cellBytes = state_[kStreamingEngineEvent].byteSize;
            std::memset(at, 0, cellBytes);
            std::memcpy(at, sample.engineEvent, std::min(cellBytes, kSampleEngineEventBytes));
            break;
        }
        case SampleCellRule::kReceiverStatus:
            if (cell.asText) {
                filled = StoreText(at, ReceiverStatusText(&sample.receiverStatus));
            } else {
                WriteLittleEndian(at, word, cell.bytes);
            }
            break;
        case SampleCellRule::kTraceStatus:
            if (cell.asText) {
                filled = StoreText(at, StatusWordCellText(statusTexts_, word));
            } else {
                WriteLittleEndian(at, word, cell.bytes);
            }
            break;
        case SampleCellRule::kStatusFlag: {
            const bool flagged = kStatusWordFields[kStatusFieldErrorCode].ValueIn(word) != 0 ||
                                 kStatusWordFields[kStatusFieldCollectionGap].ValueIn(word) != 0;
            WriteLittleEndian(at, flagged ? 1 : 0, cell.bytes);
            break;
        }
        case SampleCellRule::kPredicate: {
            // Predicated true is 1, predicated false 0; no other value is
            // valid.
            const std::uint32_t predication = kStatusWordFields[kStatusFieldPredication].ValueIn(word);
            filled = predication == 1 || predication == 2;
            if (filled) {
                WriteLittleEndian(at, predication == 1 ? 1 : 0, cell.bytes);
            }
            break;
        }
        }
        if (filled) {
            valid |= cell.validBit;
        }
    }
    WriteLittleEndian(valid_ + static_cast<std::size_t>(row) * validBytes_, valid, validBytes_);
}

void BinFmtrTable::FormatSampleRows(std::uint32_t firstRow, std::uint32_t count, const SampleRecord* samples,
                                    std::uint32_t* taken)
{
    *taken = firstRow < requestedRows_ ? std::min(count, requestedRows_ - firstRow) : 0;
    for (std::uint32_t i = 0; i < *taken; ++i) {
        if (text_ != nullptr && text_->capacity() - text_->size() < kTextRoomPerSample) {
            GrowTextBuffer(kTextGrowthBytes);
        }
        FormatSample(firstRow + i, samples[i]);
    }
}

void BinFmtrTable::FormatSamples(std::uint32_t count, const SampleRecord* samples, std::uint32_t* taken)
{
    FormatSampleRows(filledRows_, count, samples, taken);
    filledRows_ += *taken;
}

void BinFmtrTable::FormatSamplesBackward(std::uint32_t startRow, std::uint32_t count, const SampleRecord* samples,
                                         std::uint32_t* taken)
{
    backward_ = true;
    filledRows_ = std::min(startRow, requestedRows_);
    FormatSampleRows(filledRows_, count, samples, taken);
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
