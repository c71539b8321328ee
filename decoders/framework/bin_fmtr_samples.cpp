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

// The low `bytes` bytes of the word (all of them from 8 on).
std::uint64_t LowBytes(std::uint64_t word, std::uint32_t bytes)
{
    return bytes >= 8 ? word : word & ((std::uint64_t{1} << (8 * bytes)) - 1);
}

}  // namespace

void BinFmtrTable::PlanCells()
{
    plan_.clear();
    runAddress_ = runData_ = runCycles_ = RunCell{};
    if (cpu_ == nullptr || UnitMode()) {
        return;
    }
    addressMask_ = cpu_->addressSize >= kWideAddressBytes ? ~std::uint64_t{0} : 0xFFFFFFFFu;
    programDataBytes_ = state_[kProgramData].byteSize;
    programDataShown_ = std::min({cpu_->dataBusSize, kSampleProgramBytes, programDataBytes_});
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
        RunCell* runCell = rule.column == kProgramAddress ? &runAddress_
                           : rule.column == kProgramData  ? &runData_
                           : rule.column == kCycles       ? &runCycles_
                                                          : nullptr;
        if (runCell != nullptr) {
            *runCell = {true, cell.offset, cell.bytes, cell.validBit};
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

void BinFmtrTable::StoreProgramWord(std::uint8_t* cell, std::uint64_t word, std::uint32_t length) const
{
    length = std::min({length, programDataShown_, std::uint32_t{8}});
    word = LowBytes(word, length);
    if (cpu_->programDataReversed && length != 0) {
        word = __builtin_bswap64(word) >> (64 - 8 * length);
    }
    if (programDataBytes_ > 8) {
        std::memset(cell + 8, 0, programDataBytes_ - 8);
    }
    WriteLittleEndian(cell, word, std::min(programDataBytes_, std::uint32_t{8}));
}

void BinFmtrTable::StoreProgramData(std::uint8_t* cell, const std::uint8_t* bytes, std::uint32_t length) const
{
    length = std::min(length, programDataShown_);
    if (length <= 8) {
        std::uint64_t word = 0;
        for (std::uint32_t i = length; i-- > 0;) {
            word = (word << 8) | bytes[i];
        }
        StoreProgramWord(cell, word, length);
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

void BinFmtrTable::FormatRunRows(std::uint32_t firstRow, const InstructionRun& run, std::uint32_t count) const
{
    std::uint8_t* cells = data_ + static_cast<std::size_t>(firstRow) * rowSize_;
    std::uint8_t* valid = valid_ + static_cast<std::size_t>(firstRow) * validBytes_;
    TracePosition* position = positions_ + firstRow;
    const bool counted = run.counted && runCycles_.added;
    const std::uint64_t rowValid = (runAddress_.added ? runAddress_.validBit : 0) |
                                   (runData_.added ? runData_.validBit : 0) | (counted ? runCycles_.validBit : 0);
    std::uint64_t address = run.address;
    for (std::uint32_t i = 0; i < count; ++i) {
        *position++ = {run.sampleNumber + i, 0, 0, 0};
        if (runAddress_.added) {
            WriteLittleEndian(cells + runAddress_.offset, address & addressMask_, runAddress_.bytes);
        }
        if (runData_.added) {
            StoreProgramWord(cells + runData_.offset, run.opcodes[i], run.sizes[i]);
        }
        if (counted) {
            WriteLittleEndian(cells + runCycles_.offset, run.cycles + i, runCycles_.bytes);
        }
        WriteLittleEndian(valid, rowValid, validBytes_);
        address += run.sizes[i];
        cells += rowSize_;
        valid += validBytes_;
    }
    if (run.lastCounted && runCycles_.added && count == run.count && count != 0) {
        cells -= rowSize_;
        valid -= validBytes_;
        WriteLittleEndian(cells + runCycles_.offset, run.lastCycles, runCycles_.bytes);
        WriteLittleEndian(valid, rowValid | runCycles_.validBit, validBytes_);
    }
}

void BinFmtrTable::FormatInstructionRuns(std::uint32_t runCount, const InstructionRun* runs, std::uint32_t* taken)
{
    *taken = 0;
    for (const InstructionRun* run = runs; run != runs + runCount; ++run) {
        const std::uint32_t room = filledRows_ < requestedRows_ ? requestedRows_ - filledRows_ : 0;
        const std::uint32_t rows = std::min(run->count, room);
        FormatRunRows(filledRows_, *run, rows);
        filledRows_ += rows;
        *taken += rows;
        if (rows < run->count) {
            return;
        }
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
