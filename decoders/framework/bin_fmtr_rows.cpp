// The row side of the table: binding a read's buffers and filling its rows
// from decode-unit output or from samples.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "bin_fmtr_table.h"
#include "column_catalogue.h"
#include "decoder_errors.h"
#include "decoder_records.h"
#include "status_word_texts.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// A unit value in this column starts a new decoded sample.
constexpr std::uint8_t kSampleStartColumn = 11;
constexpr std::uint32_t kTextLengthBytes = 4;
// Program addresses narrower than this many bytes are stored as 32 bits.
constexpr std::uint32_t kWideAddressBytes = 5;
// A sample's texts take their room from the read's text buffer; below this
// much room left it grows by kTextGrowthBytes.
constexpr std::size_t kTextRoomPerSample = 4000;
constexpr std::uint32_t kTextGrowthBytes = 0x1000000;

std::uint32_t ReadLength(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The value's low bytes, one statement each: the compiler merges them into a
// single store, where a loop over the byte count stored byte by byte.
template <std::size_t... Byte>
void StoreBytes(std::uint8_t* cell, std::uint64_t value, std::index_sequence<Byte...>)
{
    ((cell[Byte] = static_cast<std::uint8_t>(value >> (8 * Byte))), ...);
}

void WriteLittleEndian(std::uint8_t* cell, std::uint64_t value, std::uint32_t bytes)
{
    switch (bytes) {
    case 8:
        StoreBytes(cell, value, std::make_index_sequence<8>());
        return;
    case 4:
        StoreBytes(cell, value, std::make_index_sequence<4>());
        return;
    default:
        for (std::uint32_t i = 0; i < bytes; ++i) {
            cell[i] = i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0;
        }
    }
}

// Plain values: addresses and data in their cells' sizes, access sizes in
// bits, event bytes and the target state. A value is read from the sample
// only for an added column: most tables add none of these, and reading them
// would pull the sample's far cache lines in for every row.
struct PlainValue {
    std::uint32_t column;
    std::uint32_t present;
    std::uint64_t (*word)(const SampleRecord&);
};
constexpr PlainValue kPlainValues[] = {
    {kWriteAddress, kSampleWriteAddress, [](const SampleRecord& s) -> std::uint64_t { return s.writeAddress; }},
    {kWriteData, kSampleWriteData, [](const SampleRecord& s) -> std::uint64_t { return s.writeData; }},
    {kWriteSize, kSampleWriteSize, [](const SampleRecord& s) -> std::uint64_t { return s.writeSizeBits; }},
    {kReadAddress, kSampleReadAddress, [](const SampleRecord& s) -> std::uint64_t { return s.readAddress; }},
    {kReadData, kSampleReadData, [](const SampleRecord& s) -> std::uint64_t { return s.readData; }},
    {kReadSize, kSampleReadSize, [](const SampleRecord& s) -> std::uint64_t { return s.readSizeBits; }},
    {kStallCycleData, kSampleStallCycles, [](const SampleRecord& s) -> std::uint64_t { return s.stallCycles; }},
    {kMemoryCacheEvent, kSampleMemoryCacheEvent,
     [](const SampleRecord& s) -> std::uint64_t { return s.memoryCacheEvent; }},
    {kExternalEvent, kSampleExternalEvent, [](const SampleRecord& s) -> std::uint64_t { return s.externalEvent; }},
    {kTargetStateData, kSampleTargetState, [](const SampleRecord& s) -> std::uint64_t { return s.targetState; }},
};

}  // namespace

void BinFmtrTable::BeginRead(std::uint32_t rows, std::uint8_t* data, TracePosition* positions, std::uint8_t* valid,
                             std::string* text)
{
    requestedRows_ = rows;
    data_ = data;
    positions_ = positions;
    valid_ = valid;
    text_ = text;
    filledRows_ = 0;
    backward_ = false;
    validBytes_ = static_cast<std::uint32_t>((addedColumns_.size() + 7) / 8);
    textReserved_ = 0;
    if (text_ != nullptr) {
        text_->clear();
        GrowTextBuffer(kTextReserveBytes);
    }
}

void BinFmtrTable::GetSampleCount(int* count) const
{
    *count = static_cast<int>(backward_ ? requestedRows_ - filledRows_ : filledRows_);
}

void BinFmtrTable::GrowTextBuffer(std::uint32_t bytes)
{
    if (text_ == nullptr) {
        return;
    }
    for (int attempt = 1;; ++attempt) {
        const std::size_t wanted = textReserved_ + bytes;
        try {
            // Reserving what the buffer already holds would reallocate it
            // for nothing (or shrink it) at every read.
            if (text_->capacity() < wanted) {
                text_->reserve(wanted);
            }
            textReserved_ = wanted;
            return;
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
        if (attempt == kTextReserveAttempts) {
            RaiseDecoderError(kErrorMemory);
        }
        bytes /= 2;
    }
}

std::uint8_t* BinFmtrTable::Cell(std::uint32_t row, std::uint32_t columnIndex) const
{
    return data_ + static_cast<std::size_t>(row) * rowSize_ + state_[columnIndex].cellOffset;
}

void BinFmtrTable::ClearValid(std::uint32_t row) const
{
    std::memset(valid_ + static_cast<std::size_t>(row) * validBytes_, 0, validBytes_);
}

void BinFmtrTable::MarkValid(std::uint32_t row, std::uint32_t columnIndex, bool valid) const
{
    const std::uint32_t bit = state_[columnIndex].validBit;
    std::uint8_t& byte = valid_[static_cast<std::size_t>(row) * validBytes_ + bit / 8];
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (bit % 8));
    byte = valid ? (byte | mask) : (byte & ~mask);
}

bool BinFmtrTable::StoreText(std::uint32_t row, std::uint32_t columnIndex, const char* text,
                             std::size_t length) const
{
    // The cell's length field is 16 bits wide: a longer text would be cut
    // short without a trace.
    if (length > kLongestCellText) {
        return false;
    }
    std::uint8_t* cell = Cell(row, columnIndex);
    WriteLittleEndian(cell, text_->size(), 4);
    WriteLittleEndian(cell + 4, length, 2);
    text_->append(text, length);
    return true;
}

void BinFmtrTable::StoreValue(std::uint32_t row, std::uint32_t columnIndex, std::uint64_t value) const
{
    // A value column the reader added as text has a text cell: the value
    // must not run past it into the next cell or the row's end.
    const ColumnState& state = state_[columnIndex];
    const std::uint32_t cellBytes = state.addedAsText ? std::min(state.byteSize, kTextCellBytes) : state.byteSize;
    WriteLittleEndian(Cell(row, columnIndex), value, cellBytes);
}

void BinFmtrTable::FormatUnitOutput(std::uint32_t bytesToBufferEnd, TracePosition* position,
                                    const std::uint8_t* stream, std::uint32_t* consumed, std::uint32_t* rowsDone,
                                    bool* full)
{
    std::uint32_t at = 0;
    *consumed = 0;
    *full = filledRows_ >= requestedRows_;
    if (*full) {
        return;
    }
    ClearValid(filledRows_);
    while (at < bytesToBufferEnd) {
        const std::uint8_t item = stream[at++];
        if (item == kOutputEndOfData) {
            break;
        }
        if (item == kOutputNoRow) {
            // The row so far is dropped; what it wrote stays but is not valid.
            ClearValid(filledRows_);
            continue;
        }
        if (item == kOutputEndOfRow) {
            positions_[filledRows_] = {position->sampleNumber, 0, position->sampleOffset, 0};
            ++position->sampleOffset;
            ++*rowsDone;
            if (++filledRows_ >= requestedRows_) {
                *full = true;
                break;
            }
            ClearValid(filledRows_);
            continue;
        }
        if (item == kSampleStartColumn) {
            ++position->sampleNumber;
            position->sampleOffset = 0;
        }
        // Units write only added columns; any other item carries nothing
        // the parse could skip by.
        if (item >= kColumnLimit || !state_[item].added) {
            continue;
        }
        const std::uint32_t left = bytesToBufferEnd - at;
        if (!state_[item].addedAsText) {
            const std::uint32_t size = state_[item].byteSize;
            if (size > left) {
                RaiseDecoderError(kErrorRouterOutput);
            }
            std::memcpy(Cell(filledRows_, item), stream + at, size);
            at += size;
            MarkValid(filledRows_, item, true);
            continue;
        }
        if (left < kTextLengthBytes || ReadLength(stream + at) > left - kTextLengthBytes) {
            RaiseDecoderError(kErrorRouterOutput);
        }
        const std::uint32_t length = ReadLength(stream + at);
        at += kTextLengthBytes;
        const bool stored = StoreText(filledRows_, item, reinterpret_cast<const char*>(stream + at), length);
        if (!stored) {
            LogDecoderError("Trace Decoder: a text of %u bytes for column %u is longer than a row holds; skipped.",
                            length, static_cast<unsigned>(item));
        }
        MarkValid(filledRows_, item, stored);
        at += length;
    }
    *consumed = at;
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

void BinFmtrTable::FormatSample(std::uint32_t row, const SampleRecord& sample) const
{
    ClearValid(row);
    positions_[row] = {sample.position.sampleNumber, sample.position.subPosition, sample.position.sampleOffset, 0};
    const auto has = [&](std::uint32_t value) { return (sample.present & value) != 0; };
    const auto value = [&](std::uint32_t column, std::uint64_t word) {
        StoreValue(row, column, word);
        MarkValid(row, column, true);
    };
    const auto text = [&](std::uint32_t column, const std::string& content) {
        MarkValid(row, column, StoreText(row, column, content.data(), content.size()));
    };
    const bool wideAddress = cpu_->addressSize >= kWideAddressBytes;
    const auto address = [&](std::uint64_t word) { return wideAddress ? word : word & 0xFFFFFFFFu; };

    if (Added(kProgramAddress) && has(kSampleProgramAddress)) {
        value(kProgramAddress, address(sample.programAddress));
    }
    if (Added(kLoadAddress) && has(kSampleLoadAddress)) {
        value(kLoadAddress, address(sample.loadAddress));
    }
    if (Added(kProgramData) && has(kSampleProgramData)) {
        StoreProgramData(row, sample.programData, std::min(sample.programDataLength, kSampleProgramBytes));
    }
    const auto accessType = [&](std::uint32_t column, std::uint8_t type, std::uint32_t accessCode) {
        if (state_[column].addedAsText) {
            text(column, AccessTypeText(accessCode));
        } else {
            value(column, type);
        }
    };
    for (const PlainValue& plain : kPlainValues) {
        if (Added(plain.column) && has(plain.present)) {
            value(plain.column, plain.word(sample));
        }
    }
    if (Added(kWriteType) && has(kSampleWriteType)) {
        accessType(kWriteType, sample.writeType, sample.writeType + kWriteAccessCode);
    }
    if (Added(kReadType) && has(kSampleReadType)) {
        accessType(kReadType, sample.readType, sample.readType);
    }
    if (Added(kStallEventNames) && has(kSampleStallCycles)) {
        text(kStallEventNames, EventNames(sample.stallCycles));
    }
    if (Added(kMemoryEventNames) && has(kSampleMemoryCacheEvent)) {
        text(kMemoryEventNames, EventNames(sample.memoryCacheEvent));
    }
    if (Added(kCycles) && has(kSampleCycles)) {
        value(kCycles, sample.cycles);
    }
    if (Added(kGlobalTimeStamp) && has(kSampleGlobalTimeStamp)) {
        value(kGlobalTimeStamp, sample.globalTimeStamp);
    }
    if (Added(kStreamingEngineEvent) && has(kSampleEngineEvent)) {
        std::uint8_t* cell = Cell(row, kStreamingEngineEvent);
        const std::uint32_t cellBytes = state_[kStreamingEngineEvent].byteSize;
        std::memset(cell, 0, cellBytes);
        std::memcpy(cell, sample.engineEvent, std::min(cellBytes, kSampleEngineEventBytes));
        MarkValid(row, kStreamingEngineEvent, true);
    }
    if (Added(kReceiverStatus) && has(kSampleReceiverStatus)) {
        if (state_[kReceiverStatus].addedAsText) {
            text(kReceiverStatus, ReceiverStatusText(&sample.receiverStatus));
        } else {
            value(kReceiverStatus, sample.receiverStatus);
        }
    }
    if (!has(kSampleTraceStatus)) {
        return;
    }
    const std::uint64_t status = sample.traceStatus;
    if (Added(kTraceStatus)) {
        if (state_[kTraceStatus].addedAsText) {
            text(kTraceStatus, StatusWordCellText(statusTexts_, status));
        } else {
            value(kTraceStatus, status);
        }
    }
    if (Added(kTraceStatusFlag)) {
        const bool flagged = kStatusWordFields[kStatusFieldErrorCode].ValueIn(status) != 0 ||
                             kStatusWordFields[kStatusFieldCollectionGap].ValueIn(status) != 0;
        value(kTraceStatusFlag, flagged ? 1 : 0);
    }
    // Predicated true is 1, predicated false 0; no other value is valid.
    const std::uint32_t predication = kStatusWordFields[kStatusFieldPredication].ValueIn(status);
    if (Added(kPredicateInformation) && (predication == 1 || predication == 2)) {
        value(kPredicateInformation, predication == 1 ? 1 : 0);
    }
}

void BinFmtrTable::StoreProgramData(std::uint32_t row, const std::uint8_t* bytes, std::uint32_t length) const
{
    std::uint8_t* cell = Cell(row, kProgramData);
    const std::uint32_t cellBytes = state_[kProgramData].byteSize;
    std::memset(cell, 0, cellBytes);
    length = std::min({length, cpu_->dataBusSize, cellBytes});
    for (std::uint32_t i = 0; i < length; ++i) {
        cell[i] = cpu_->programDataReversed ? bytes[length - 1 - i] : bytes[i];
    }
    MarkValid(row, kProgramData, true);
}

void BinFmtrTable::FormatRunRows(std::uint32_t firstRow, const InstructionRun& run, std::uint32_t count) const
{
    const bool wideAddress = cpu_->addressSize >= kWideAddressBytes;
    std::uint64_t address = run.address;
    for (std::uint32_t i = 0; i < count; address += run.sizes[i], ++i) {
        const std::uint32_t row = firstRow + i;
        ClearValid(row);
        positions_[row] = {run.sampleNumber + i, 0, 0, 0};
        if (Added(kProgramAddress)) {
            StoreValue(row, kProgramAddress, wideAddress ? address : address & 0xFFFFFFFFu);
            MarkValid(row, kProgramAddress, true);
        }
        if (Added(kProgramData)) {
            const std::uint8_t bytes[4] = {
                static_cast<std::uint8_t>(run.opcodes[i]), static_cast<std::uint8_t>(run.opcodes[i] >> 8),
                static_cast<std::uint8_t>(run.opcodes[i] >> 16), static_cast<std::uint8_t>(run.opcodes[i] >> 24)};
            StoreProgramData(row, bytes, run.sizes[i]);
        }
        const bool last = i + 1 == run.count;
        if (Added(kCycles) && ((last && run.lastCounted) || run.counted)) {
            StoreValue(row, kCycles, last && run.lastCounted ? run.lastCycles : run.cycles + i);
            MarkValid(row, kCycles, true);
        }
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
        if (rows < run->count) return;
    }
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

void BinFmtrTable::GetPositionRange(TracePosition* first, TracePosition* last)
{
    *first = TracePosition{};
    *last = TracePosition{};
    const std::uint32_t firstRow = backward_ ? filledRows_ : 0;
    const std::uint32_t endRow = backward_ ? requestedRows_ : filledRows_;
    if (firstRow >= endRow) {
        return;
    }
    first->sampleNumber = positions_[firstRow].sampleNumber;
    first->sampleOffset = positions_[firstRow].sampleOffset;
    last->sampleNumber = positions_[endRow - 1].sampleNumber;
    last->sampleOffset = positions_[endRow - 1].sampleOffset;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
