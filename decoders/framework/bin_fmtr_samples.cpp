// The rows of the fixed catalogue: the cells planned once per read, and rows
// filled from samples by that plan (instruction runs: bin_fmtr_runs.cpp).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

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
    // Where the sample holds the cell's word: fieldBytes (1, 4 or 8; 0 for
    // none) at fieldOffset.
    std::uint32_t fieldOffset;
    std::uint32_t fieldBytes;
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

constexpr std::uint32_t kNoField = 0;

// The cells in the order they are filled, which is the order their texts
// take in the read's text buffer.
constexpr Rule kCellRules[] = {
    {kProgramAddress, Rule::kAddress, kSampleProgramAddress,
     offsetof(SampleRecord, programAddress), sizeof(SampleRecord::programAddress), 0},
    {kLoadAddress, Rule::kAddress, kSampleLoadAddress,
     offsetof(SampleRecord, loadAddress), sizeof(SampleRecord::loadAddress), 0},
    {kProgramData, Rule::kProgramData, kSampleProgramData, kNoField, kNoField, 0},
    {kWriteAddress, Rule::kValue, kSampleWriteAddress,
     offsetof(SampleRecord, writeAddress), sizeof(SampleRecord::writeAddress), 0},
    {kWriteData, Rule::kValue, kSampleWriteData, offsetof(SampleRecord, writeData), sizeof(SampleRecord::writeData), 0},
    {kWriteSize, Rule::kValue, kSampleWriteSize,
     offsetof(SampleRecord, writeSizeBits), sizeof(SampleRecord::writeSizeBits), 0},
    {kReadAddress, Rule::kValue, kSampleReadAddress,
     offsetof(SampleRecord, readAddress), sizeof(SampleRecord::readAddress), 0},
    {kReadData, Rule::kValue, kSampleReadData, offsetof(SampleRecord, readData), sizeof(SampleRecord::readData), 0},
    {kReadSize, Rule::kValue, kSampleReadSize,
     offsetof(SampleRecord, readSizeBits), sizeof(SampleRecord::readSizeBits), 0},
    {kStallCycleData, Rule::kValue, kSampleStallCycles,
     offsetof(SampleRecord, stallCycles), sizeof(SampleRecord::stallCycles), 0},
    {kMemoryCacheEvent, Rule::kValue, kSampleMemoryCacheEvent,
     offsetof(SampleRecord, memoryCacheEvent), sizeof(SampleRecord::memoryCacheEvent), 0},
    {kExternalEvent, Rule::kValue, kSampleExternalEvent,
     offsetof(SampleRecord, externalEvent), sizeof(SampleRecord::externalEvent), 0},
    {kTargetStateData, Rule::kValue, kSampleTargetState,
     offsetof(SampleRecord, targetState), sizeof(SampleRecord::targetState), 0},
    {kWriteType, Rule::kAccessType, kSampleWriteType,
     offsetof(SampleRecord, writeType), sizeof(SampleRecord::writeType), BinFmtrTable::kWriteAccessCode},
    {kReadType, Rule::kAccessType, kSampleReadType,
     offsetof(SampleRecord, readType), sizeof(SampleRecord::readType), 0},
    {kStallEventNames, Rule::kEventNames, kSampleStallCycles,
     offsetof(SampleRecord, stallCycles), sizeof(SampleRecord::stallCycles), 0},
    {kMemoryEventNames, Rule::kEventNames, kSampleMemoryCacheEvent,
     offsetof(SampleRecord, memoryCacheEvent), sizeof(SampleRecord::memoryCacheEvent), 0},
    {kCycles, Rule::kValue, kSampleCycles, offsetof(SampleRecord, cycles), sizeof(SampleRecord::cycles), 0},
    {kGlobalTimeStamp, Rule::kValue, kSampleGlobalTimeStamp,
     offsetof(SampleRecord, globalTimeStamp), sizeof(SampleRecord::globalTimeStamp), 0},
    {kStreamingEngineEvent, Rule::kEngineEvent, kSampleEngineEvent, kNoField, kNoField, 0},
    {kReceiverStatus, Rule::kReceiverStatus, kSampleReceiverStatus,
     offsetof(SampleRecord, receiverStatus), sizeof(SampleRecord::receiverStatus), 0},
    {kTraceStatus, Rule::kTraceStatus, kSampleTraceStatus,
     offsetof(SampleRecord, traceStatus), sizeof(SampleRecord::traceStatus), 0},
    {kTraceStatusFlag, Rule::kStatusFlag, kSampleTraceStatus,
     offsetof(SampleRecord, traceStatus), sizeof(SampleRecord::traceStatus), 0},
    {kPredicateInformation, Rule::kPredicate, kSampleTraceStatus,
     offsetof(SampleRecord, traceStatus), sizeof(SampleRecord::traceStatus), 0},
};

// A sample field of `Bytes` (1, 4 or 8) at `offset`, as a word.
template <std::uint32_t Bytes>
std::uint64_t FieldWord(const SampleRecord& sample, std::uint32_t offset)
{
    using Word = std::conditional_t<Bytes == 1, std::uint8_t,
                                    std::conditional_t<Bytes == 4, std::uint32_t, std::uint64_t>>;
    static_assert(sizeof(Word) == Bytes, "fields of 1, 4 or 8 bytes");
    Word word;
    std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(&sample) + offset, Bytes);
    return word;
}

std::uint64_t FieldWord(const SampleRecord& sample, const SampleCellRule& rule)
{
    switch (rule.fieldBytes) {
    case 1:
        return FieldWord<1>(sample, rule.fieldOffset);
    case 4:
        return FieldWord<4>(sample, rule.fieldOffset);
    case 8:
        return FieldWord<8>(sample, rule.fieldOffset);
    default:
        return 0;
    }
}


// A word cell: the sample's field of FieldBytes, masked, in a cell of
// CellBytes.
template <std::uint32_t FieldBytes, std::uint32_t CellBytes>
std::uint64_t WriteWordCell(const BinFmtrTable&, const SampleCellPlan& cell, std::uint8_t* row,
                            const SampleRecord& sample)
{
    WriteLittleEndian<CellBytes>(row + cell.offset, FieldWord<FieldBytes>(sample, cell.fieldOffset) & cell.mask);
    return cell.validBit;
}

template <std::uint32_t FieldBytes>
SampleCellWriter WordCellWriter(std::uint32_t cellBytes)
{
    switch (cellBytes) {
    case 1:
        return &WriteWordCell<FieldBytes, 1>;
    case 2:
        return &WriteWordCell<FieldBytes, 2>;
    case 4:
        return &WriteWordCell<FieldBytes, 4>;
    case 8:
        return &WriteWordCell<FieldBytes, 8>;
    default:
        return nullptr;
    }
}

// Whether the cell may store a text.
bool StoresText(const SampleCellPlan& cell)
{
    switch (cell.rule->kind) {
    case SampleCellRule::kEventNames:
        return true;
    case SampleCellRule::kAccessType:
    case SampleCellRule::kReceiverStatus:
    case SampleCellRule::kTraceStatus:
        return cell.asText;
    default:
        return false;
    }
}

// Where a packed sample holds the word of a value: `bytes` (1, 4 or 8) at
// `offset` in the line, or in the wide values.
struct PackedField {
    std::uint32_t value;
    std::uint32_t offset;
    std::uint32_t bytes;
    bool wide;
};

using Line = PackedSampleRecord;
using Wide = SampleWideValues;

constexpr PackedField kPackedFields[] = {
    {kSampleProgramAddress, offsetof(Line, programAddress), sizeof(Line::programAddress), false},
    {kSampleLoadAddress, offsetof(Line, loadAddress), sizeof(Line::loadAddress), false},
    {kSampleCycles, offsetof(Line, cycles), sizeof(Line::cycles), false},
    {kSampleTraceStatus, offsetof(Line, traceStatus), sizeof(Line::traceStatus), false},
    {kSampleStallCycles, offsetof(Line, stallCycles), sizeof(Line::stallCycles), false},
    {kSampleReadSize, offsetof(Line, readSizeBits), sizeof(Line::readSizeBits), false},
    {kSampleReadType, offsetof(Line, readType), sizeof(Line::readType), false},
    {kSampleWriteSize, offsetof(Line, writeSizeBits), sizeof(Line::writeSizeBits), false},
    {kSampleWriteType, offsetof(Line, writeType), sizeof(Line::writeType), false},
    {kSampleGlobalTimeStamp, offsetof(Wide, globalTimeStamp), sizeof(Wide::globalTimeStamp), true},
    {kSampleReadAddress, offsetof(Wide, readAddress), sizeof(Wide::readAddress), true},
    {kSampleReadData, offsetof(Wide, readData), sizeof(Wide::readData), true},
    {kSampleWriteAddress, offsetof(Wide, writeAddress), sizeof(Wide::writeAddress), true},
    {kSampleWriteData, offsetof(Wide, writeData), sizeof(Wide::writeData), true},
};

// The value's field; none (0 bytes) for a value no packed sample carries.
PackedField PackedFieldOf(std::uint32_t value)
{
    for (const PackedField& field : kPackedFields) {
        if (field.value == value) {
            return field;
        }
    }
    return PackedField{value, 0, 0, false};
}

// A packed cell reads its word as 8 bytes from the field on: every field
// has that many bytes of its record from its start on.
constexpr bool EightBytesFrom(std::size_t offset, std::size_t recordBytes)
{
    return offset + sizeof(std::uint64_t) <= recordBytes;
}
static_assert(EightBytesFrom(offsetof(PackedSampleRecord, writeType), sizeof(PackedSampleRecord)));
static_assert(EightBytesFrom(offsetof(SampleWideValues, writeData), sizeof(SampleWideValues)));

}  // namespace

PackedCellPlan BinFmtrTable::PackedCellFor(const SampleCellPlan& cell) const
{
    PackedCellPlan packed;
    packed.present = cell.present;
    packed.offset = cell.offset;
    packed.validBit = cell.validBit;
    packed.whole = &cell;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const SampleCellRule& rule = *cell.rule;
    const bool storedInOne = cell.bytes == 1 || cell.bytes == 2 || cell.bytes == 4 || cell.bytes == 8;
    const std::uint32_t bytes = storedInOne ? cell.bytes : 0;
    if (rule.kind == SampleCellRule::kProgramData) {
        // As WriteProgramWordCell: the word and a mask by length.
        if (cell.write != &WriteRuleCell) {
            packed.bytes = bytes;
            packed.programData = true;
            packed.fieldOffset = offsetof(PackedSampleRecord, programData);
            packed.mask = ~std::uint64_t{0};
        }
        return packed;
    }
    // The cells that show their word as it is (masked to 32 bits for a
    // narrow address).
    const bool word = rule.kind == SampleCellRule::kAddress || rule.kind == SampleCellRule::kValue ||
                      ((rule.kind == SampleCellRule::kAccessType || rule.kind == SampleCellRule::kTraceStatus) &&
                       !cell.asText);
    const PackedField field = PackedFieldOf(rule.present);
    if (!word || field.bytes == 0) {
        return packed;
    }
    packed.bytes = bytes;
    packed.wide = field.wide;
    packed.fieldOffset = field.offset;
    packed.mask = field.bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * field.bytes)) - 1;
    if (rule.kind == SampleCellRule::kAddress) {
        packed.mask &= addressMask_;
    }
#endif
    return packed;
}

void BinFmtrTable::PlanCells()
{
    plan_.clear();
    packedPlan_.clear();
    packedEnds_ = {};
    packedWholePresent_ = 0;
    planHasText_ = false;
    runLayout_ = InstructionRowLayout{};
    runWriter_ = nullptr;
    if (cpu_ == nullptr || UnitMode()) {
        return;
    }
    addressMask_ = cpu_->addressSize >= kWideAddressBytes ? ~std::uint64_t{0} : 0xFFFFFFFFu;
    programDataBytes_ = state_[kProgramData].byteSize;
    programDataShown_ = std::min({cpu_->dataBusSize, kSampleProgramBytes, programDataBytes_});
    for (std::uint32_t length = 0; length < programDataMasks_.size(); ++length) {
        const std::uint32_t shown = std::min(length, programDataShown_);
        programDataMasks_[length] = shown >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * shown)) - 1;
    }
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
        SampleCellPlan cell;
        cell.rule = &rule;
        cell.present = rule.present;
        cell.asText = state.addedAsText;
        cell.offset = state.cellOffset;
        // A value column the reader added as text has a text cell: the
        // value must not run past it into the next cell or the row's end.
        cell.bytes = state.addedAsText ? std::min(state.byteSize, kTextCellBytes) : state.byteSize;
        cell.fieldOffset = rule.fieldOffset;
        cell.mask = rule.kind == SampleCellRule::kAddress ? addressMask_ : ~std::uint64_t{0};
        cell.validBit = std::uint64_t{1} << state.validBit;
        cell.write = WriterFor(cell);
        planHasText_ = planHasText_ || StoresText(cell);
        plan_.push_back(cell);
        if (rule.column == kProgramAddress) {
            run.addressOffset = cell.offset;
            run.addressBytes = cell.bytes;
            run.rowValid |= cell.validBit;
        } else if (rule.column == kProgramData) {
            run.dataOffset = cell.offset;
            run.dataBytes = cell.bytes;
            run.rowValid |= cell.validBit;
        } else if (rule.column == kCycles) {
            run.cyclesOffset = cell.offset;
            run.cyclesBytes = cell.bytes;
            run.cyclesValid = cell.validBit;
        }
    }
    runWriter_ = InstructionRowsWriterFor(run);
    // The packed cells by width, so that the rows' loops store each at a
    // width of their own; the others after them, in the order of the plan,
    // which is the order of their texts.
    for (const std::uint32_t bytes : {8u, 4u, 2u, 1u, 0u}) {
        for (const SampleCellPlan& cell : plan_) {
            const PackedCellPlan packed = PackedCellFor(cell);
            if (packed.bytes == bytes) {
                packedPlan_.push_back(packed);
                packedWholePresent_ |= bytes == 0 ? packed.present : 0;
            }
        }
        if (bytes != 0) {
            packedEnds_[bytes == 8 ? 0 : bytes == 4 ? 1 : bytes == 2 ? 2 : 3] =
                static_cast<std::uint32_t>(packedPlan_.size());
        }
    }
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

void BinFmtrTable::StoreProgramData(std::uint8_t* cell, std::uint32_t cellBytes, const std::uint8_t* bytes,
                                    std::uint32_t length) const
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
        StoreProgramWord(cell, word, length, cellBytes, programDataShown_, cpu_->programDataReversed);
        return;
    }
    std::memset(cell, 0, cellBytes);
    for (std::uint32_t i = 0; i < std::min(length, cellBytes); ++i) {
        cell[i] = cpu_->programDataReversed ? bytes[length - 1 - i] : bytes[i];
    }
}

template <std::uint32_t CellBytes>
std::uint64_t BinFmtrTable::WriteProgramWordCell(const BinFmtrTable& table, const SampleCellPlan& cell,
                                                 std::uint8_t* row, const SampleRecord& sample)
{
    // The bytes in program order from the low byte on; a sample's program
    // data has room for eight, so a little-endian host loads them as one
    // word.
    static_assert(kSampleProgramBytes >= 8);
    std::uint64_t word = 0;
    std::memcpy(&word, sample.programData, sizeof(word));
    const std::uint32_t length = std::min(sample.programDataLength, kSampleProgramBytes);
    WriteLittleEndian<CellBytes>(row + cell.offset, word & table.programDataMasks_[length]);
    return cell.validBit;
}

SampleCellWriter BinFmtrTable::WriterFor(const SampleCellPlan& cell) const
{
    const SampleCellRule& rule = *cell.rule;
    SampleCellWriter writer = nullptr;
    if (rule.kind == SampleCellRule::kAddress || rule.kind == SampleCellRule::kValue) {
        switch (rule.fieldBytes) {
        case 1:
            writer = WordCellWriter<1>(cell.bytes);
            break;
        case 4:
            writer = WordCellWriter<4>(cell.bytes);
            break;
        case 8:
            writer = WordCellWriter<8>(cell.bytes);
            break;
        default:
            break;
        }
    } else if (rule.kind == SampleCellRule::kProgramData && programDataShown_ <= 8 && !cpu_->programDataReversed &&
               programDataBytes_ == cell.bytes) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        switch (cell.bytes) {
        case 1:
            writer = &WriteProgramWordCell<1>;
            break;
        case 2:
            writer = &WriteProgramWordCell<2>;
            break;
        case 4:
            writer = &WriteProgramWordCell<4>;
            break;
        case 8:
            writer = &WriteProgramWordCell<8>;
            break;
        default:
            break;
        }
#endif
    }
    return writer != nullptr ? writer : &WriteRuleCell;
}

std::uint64_t BinFmtrTable::WriteRuleCell(const BinFmtrTable& table, const SampleCellPlan& cell, std::uint8_t* row,
                                          const SampleRecord& sample)
{
    const SampleCellRule& rule = *cell.rule;
    std::uint8_t* const at = row + cell.offset;
    const std::uint64_t word = FieldWord(sample, rule);
    bool filled = true;
    switch (rule.kind) {
    case SampleCellRule::kAddress:
        WriteLittleEndian(at, word & table.addressMask_, cell.bytes);
        break;
    case SampleCellRule::kValue:
        WriteLittleEndian(at, word, cell.bytes);
        break;
    case SampleCellRule::kProgramData:
        table.StoreProgramData(at, cell.bytes, sample.programData,
                               std::min(sample.programDataLength, kSampleProgramBytes));
        break;
    case SampleCellRule::kAccessType:
        if (cell.asText) {
            filled = table.StoreText(at, table.AccessTypeText(static_cast<std::uint32_t>(word) + rule.accessCode));
        } else {
            WriteLittleEndian(at, word, cell.bytes);
        }
        break;
    case SampleCellRule::kEventNames:
        filled = table.StoreText(at, table.EventNames(static_cast<std::uint8_t>(word)));
        break;
    case SampleCellRule::kEngineEvent: {
        std::memset(at, 0, cell.bytes);
        std::memcpy(at, sample.engineEvent, std::min(cell.bytes, kSampleEngineEventBytes));
        break;
    }
    case SampleCellRule::kReceiverStatus:
        if (cell.asText) {
            filled = table.StoreText(at, table.ReceiverStatusText(&sample.receiverStatus));
        } else {
            WriteLittleEndian(at, word, cell.bytes);
        }
        break;
    case SampleCellRule::kTraceStatus:
        if (cell.asText) {
            filled = table.StoreText(at, StatusWordCellText(table.statusTexts_, word));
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
    return filled ? cell.validBit : 0;
}

void BinFmtrTable::FormatSampleRows(std::uint32_t firstRow, std::uint32_t count, const SampleRecord* samples,
                                    std::uint32_t* taken)
{
    *taken = firstRow < requestedRows_ ? std::min(count, requestedRows_ - firstRow) : 0;
    // Without a text cell the text buffer does not grow while rows are
    // filled: its room is looked at once.
    if (!planHasText_ && *taken > 0) {
        EnsureTextRoom();
    }
    // The plan and the buffers in locals: the cells are bytes, which may
    // alias anything, so a member read in the loop would be read again after
    // every store.
    const SampleCellPlan* const planBegin = plan_.data();
    const SampleCellPlan* const planEnd = planBegin + plan_.size();
    const std::size_t rowSize = rowSize_;
    const std::uint32_t validBytes = validBytes_;
    std::uint8_t* cells = data_ + static_cast<std::size_t>(firstRow) * rowSize;
    std::uint8_t* valid = valid_ + static_cast<std::size_t>(firstRow) * validBytes;
    TracePosition* position = positions_ + firstRow;
    const std::uint32_t rows = *taken;
    for (std::uint32_t i = 0; i < rows; ++i) {
        if (planHasText_) {
            EnsureTextRoom();
        }
        const SampleRecord& sample = samples[i];
        *position = {sample.position.sampleNumber, sample.position.subPosition, sample.position.sampleOffset, 0};
        const std::uint32_t present = sample.present;
        std::uint64_t validBits = 0;
        for (const SampleCellPlan* cell = planBegin; cell != planEnd; ++cell) {
            if ((present & cell->present) != 0) {
                validBits |= cell->write(*this, *cell, cells, sample);
            }
        }
        WriteLittleEndian(valid, validBits, validBytes);
        cells += rowSize;
        valid += validBytes;
        ++position;
    }
}

void BinFmtrTable::EnsureTextRoom()
{
    if (text_ != nullptr && text_->capacity() - text_->size() < kTextRoomPerSample) {
        GrowTextBuffer(kTextGrowthBytes);
    }
}

namespace {

// The cells of one width of a packed sample's row: the word at each cell's
// field, masked, in its cell; their validity bits.
template <std::uint32_t Bytes>
[[gnu::always_inline]] inline std::uint64_t StorePackedCells(const PackedCellPlan* cell, const PackedCellPlan* end,
                                                             std::uint32_t present, const std::uint8_t* const* bases,
                                                             const std::uint64_t* masks, std::uint8_t* row)
{
    std::uint64_t validBits = 0;
    for (; cell != end; ++cell) {
        if ((present & cell->present) != 0) {
            std::uint64_t word;
            std::memcpy(&word, bases[cell->wide] + cell->fieldOffset, sizeof(word));
            WriteLittleEndian<Bytes>(row + cell->offset, word & cell->mask & masks[cell->programData]);
            validBits |= cell->validBit;
        }
    }
    return validBits;
}

}  // namespace

std::uint64_t BinFmtrTable::StoreWholeCells(const PackedCellPlan* cell, const PackedCellPlan* end,
                                            const PackedSampleRecord& sample, const SampleWideValues& wide,
                                            std::uint8_t* row)
{
    if (planHasText_) {
        // The room FormatSampleRows leaves for a row's texts.
        EnsureTextRoom();
    }
    const SampleRecord whole = UnpackedSample(sample, wide);
    std::uint64_t validBits = 0;
    for (; cell != end; ++cell) {
        if ((whole.present & cell->present) != 0) {
            validBits |= cell->whole->write(*this, *cell->whole, row, whole);
        }
    }
    return validBits;
}

template <std::uint32_t ValidBytes>
void BinFmtrTable::FormatPackedRows(std::uint32_t rows, const PackedSampleRecord* samples,
                                    const SampleWideValues* wide)
{
    // In locals, as in FormatSampleRows.
    const PackedCellPlan* const planBegin = packedPlan_.data();
    const PackedCellPlan* const end8 = planBegin + packedEnds_[0];
    const PackedCellPlan* const end4 = planBegin + packedEnds_[1];
    const PackedCellPlan* const end2 = planBegin + packedEnds_[2];
    const PackedCellPlan* const end1 = planBegin + packedEnds_[3];
    const PackedCellPlan* const planEnd = planBegin + packedPlan_.size();
    const std::uint64_t* const programMasks = programDataMasks_.data();
    const std::size_t rowSize = rowSize_;
    const std::uint32_t validBytes = ValidBytes == kAnyValidBytes ? validBytes_ : ValidBytes;
    std::uint8_t* cells = data_ + static_cast<std::size_t>(filledRows_) * rowSize;
    std::uint8_t* valid = valid_ + static_cast<std::size_t>(filledRows_) * validBytes;
    TracePosition* position = positions_ + filledRows_;
    const std::uint32_t wholePresent = packedWholePresent_;
    for (std::uint32_t i = 0; i < rows; ++i) {
        const PackedSampleRecord& sample = samples[i];
        *position = {sample.sampleNumber, 0, sample.sampleOffset, 0};
        const std::uint32_t present = sample.present;
        const std::uint8_t* const bases[2] = {reinterpret_cast<const std::uint8_t*>(&sample),
                                              reinterpret_cast<const std::uint8_t*>(wide + i)};
        const std::uint64_t masks[2] = {
            ~std::uint64_t{0},
            programMasks[std::min<std::uint32_t>(sample.programDataLength, kSampleProgramBytes)]};
        std::uint64_t validBits = StorePackedCells<8>(planBegin, end8, present, bases, masks, cells);
        validBits |= StorePackedCells<4>(end8, end4, present, bases, masks, cells);
        validBits |= StorePackedCells<2>(end4, end2, present, bases, masks, cells);
        validBits |= StorePackedCells<1>(end2, end1, present, bases, masks, cells);
        if ((present & wholePresent) != 0) {
            validBits |= StoreWholeCells(end1, planEnd, sample, wide[i], cells);
        }
        if constexpr (ValidBytes == kAnyValidBytes) {
            WriteLittleEndian(valid, validBits, validBytes);
        } else {
            WriteLittleEndian<ValidBytes>(valid, validBits);
        }
        cells += rowSize;
        valid += validBytes;
        ++position;
    }
    filledRows_ += rows;
}

void BinFmtrTable::FormatPackedSamples(std::uint32_t count, const PackedSampleRecord* samples,
                                       const SampleWideValues* wide, std::uint32_t* taken)
{
    *taken = filledRows_ < requestedRows_ ? std::min(count, requestedRows_ - filledRows_) : 0;
    if (*taken == 0) {
        return;
    }
    if (!planHasText_) {
        EnsureTextRoom();
    }
    if (validBytes_ == 1) {
        FormatPackedRows<1>(*taken, samples, wide);
    } else {
        FormatPackedRows<kAnyValidBytes>(*taken, samples, wide);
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

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
