// The row side of the table: binding a read's buffers and filling its rows
// from decode-unit output. Rows from samples and instruction runs are in
// bin_fmtr_samples.cpp.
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

// Assembles the length low byte first on a host of either byte order: 2C 01 00 00 gives 300. The
// caller must have four bytes to read.
std::uint32_t ReadLength(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

// Starts a read on the caller's buffers, which are kept as pointers and must outlive the filling
// of the rows.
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
    // One validity bit per added column, rounded up to whole bytes: 8 columns take 1 byte a row, 9
    // take 2.
    validBytes_ = static_cast<std::uint32_t>((addedColumns_.size() + 7) / 8);
    // Reset before the call below, which adds its bytes to this total.
    textReserved_ = 0;
    if (text_ != nullptr) {
        text_->clear();
        GrowTextBuffer(kTextReserveBytes);
    }
    // Comes last because the plan copies validBytes_ into the layout for instruction runs.
    PlanCells();
}

// In a backward read filledRows_ is the first row filled, not a count: 100 rows requested and a
// start at row 60 give 40.
void BinFmtrTable::GetSampleCount(int* count) const
{
    *count = static_cast<int>(backward_ ? requestedRows_ - filledRows_ : filledRows_);
}

void BinFmtrTable::GrowTextBuffer(std::uint32_t bytes)
{
    if (text_ == nullptr) {
        return;
    }
    // A failed reservation halves only the increment, never what earlier calls reserved; the last
    // failed attempt raises the memory error.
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
    // Bit 10 of a row is mask 0x04 in its byte 1.
    std::uint8_t& byte = valid_[static_cast<std::size_t>(row) * validBytes_ + bit / 8];
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (bit % 8));
    byte = valid ? (byte | mask) : (byte & ~mask);
}

bool BinFmtrTable::StoreText(std::uint8_t* cell, const char* text, std::size_t length) const
{
    // The cell's length field is 16 bits wide: a longer text would be cut
    // short without a trace.
    if (length > kLongestCellText) {
        return false;
    }
    // The cell refers to its text by offset and length, so the offset must be taken before the
    // append moves the end of the buffer.
    WriteLittleEndian(cell, text_->size(), 4);
    WriteLittleEndian(cell + 4, length, 2);
    text_->append(text, length);
    return true;
}

// Parses items of one byte, each a marker or a column number followed by its value. consumed
// restarts at 0, while rowsDone is added to. A row whose end marker has not come is not counted,
// and the next call clears its validity and begins it again.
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
            // The position is stored before the offset advances, so the first row after a sample
            // start gets offset 0.
            positions_[filledRows_] = {position->sampleNumber, 0, position->sampleOffset, 0};
            ++position->sampleOffset;
            ++*rowsDone;
            if (++filledRows_ >= requestedRows_) {
                *full = true;
                // Leaves before the clearing below, since filledRows_ now lies one past the last
                // row of the buffers.
                break;
            }
            ClearValid(filledRows_);
            continue;
        }
        // Tested ahead of the check for added columns, so samples are counted even when this
        // column is not in the table.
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
        // The first test keeps the length read inside the buffer and the subtraction from
        // wrapping: with 10 bytes left, a text may have up to 6.
        if (left < kTextLengthBytes || ReadLength(stream + at) > left - kTextLengthBytes) {
            RaiseDecoderError(kErrorRouterOutput);
        }
        const std::uint32_t length = ReadLength(stream + at);
        at += kTextLengthBytes;
        const bool stored = StoreText(Cell(filledRows_, item), reinterpret_cast<const char*>(stream + at), length);
        if (!stored) {
            LogDecoderError("Trace Decoder: a text of %u bytes for column %u is longer than a row holds; skipped.",
                            length, static_cast<unsigned>(item));
        }
        // A text that was not stored clears the bit, which an earlier value for the same column
        // may have set.
        MarkValid(filledRows_, item, stored);
        // Skipped texts are stepped over too, or their bytes would be parsed as items.
        at += length;
    }
    *consumed = at;
}

void BinFmtrTable::GetPositionRange(TracePosition* first, TracePosition* last)
{
    *first = TracePosition{};
    *last = TracePosition{};
    // The filled rows are firstRow up to but not including endRow; with none, both positions stay
    // zero.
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
