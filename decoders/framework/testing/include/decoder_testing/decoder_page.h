// One read of a decoder through its CFmtrIn face, into buffers sized for the
// columns the test added, so that AddressSanitizer catches a write past them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fmtr_in.h"

namespace DecoderTesting {

struct AddedColumn {
    int column;
    bool asText;
};

// Adds the columns in order.
inline void AddColumns(Qx::Kel::Trace::CFmtrIn& decoder, const std::vector<AddedColumn>& columns)
{
    for (const AddedColumn& added : columns) {
        decoder.AddColumn(added.column, added.asText);
    }
}

class DecoderPage {
public:
    // The columns as they were added (AddColumns), which fix the row layout.
    DecoderPage(Qx::Kel::Trace::CFmtrIn& decoder, std::vector<AddedColumn> added, unsigned rows)
        : decoder_(decoder), added_(std::move(added)), rows_(rows), positions_(rows)
    {
        for (const AddedColumn& column : added_) {
            offsets_.push_back(rowSize_);
            int inputCode = 0, bitSize = 0, bytes = 0;
            bool text = false;
            std::string name, shortName, description;
            decoder_.GetColumnInfo(column.column, &inputCode, &bitSize, &text, name, shortName, description);
            decoder_.GetColumnByteSize(static_cast<unsigned>(bitSize), &bytes);
            sizes_.push_back(column.asText ? 6u : static_cast<unsigned>(bytes));
            rowSize_ += sizes_.back();
        }
        validBytes_ = (static_cast<unsigned>(added_.size()) + 7) / 8;
        data_.assign(static_cast<std::size_t>(rows) * rowSize_, 0);
        valid_.assign(static_cast<std::size_t>(rows) * validBytes_, 0);
    }

    // The rows returned.
    unsigned Read(Qx::Kel::Trace::eTraceSeek kind, unsigned value = 0,
                  const Qx::Kel::Trace::TracePosition& position = {})
    {
        unsigned returned = 0;
        decoder_.SeekRead(kind, value, &position, rows_, &returned, data_.data(), positions_.data(), valid_.data(),
                          text_);
        return returned;
    }

    const Qx::Kel::Trace::TracePosition& Position(unsigned row) const { return positions_.at(row); }
    // The first validity byte of the row.
    std::uint8_t Valid(unsigned row) const { return valid_.at(static_cast<std::size_t>(row) * validBytes_); }
    // Whether the row has a value for the n-th added column.
    bool Present(unsigned row, std::size_t added) const
    {
        return (valid_.at(static_cast<std::size_t>(row) * validBytes_ + added / 8) >> (added % 8) & 1) != 0;
    }
    // The bytes of the n-th added column's cell, as the row holds them.
    std::vector<std::uint8_t> CellBytes(unsigned row, std::size_t added) const
    {
        const std::uint8_t* cell = Cell(row, added);
        return std::vector<std::uint8_t>(cell, cell + sizes_.at(added));
    }
    // The value cell of the n-th added column, little-endian.
    std::uint64_t Value(unsigned row, std::size_t added) const
    {
        std::uint64_t value = 0;
        for (unsigned i = sizes_.at(added); i-- > 0;) {
            value = (value << 8) | Cell(row, added)[i];
        }
        return value;
    }
    // The text a text cell of the n-th added column points at.
    std::string Text(unsigned row, std::size_t added) const
    {
        const std::uint8_t* cell = Cell(row, added);
        const std::uint32_t start = cell[0] | cell[1] << 8 | cell[2] << 16 | static_cast<std::uint32_t>(cell[3]) << 24;
        const std::uint32_t length = cell[4] | cell[5] << 8;
        return text_.substr(start, length);
    }
    const std::string& TextBuffer() const { return text_; }

private:
    const std::uint8_t* Cell(unsigned row, std::size_t added) const
    {
        return data_.data() + static_cast<std::size_t>(row) * rowSize_ + offsets_.at(added);
    }

    Qx::Kel::Trace::CFmtrIn& decoder_;
    std::vector<AddedColumn> added_;
    unsigned rows_;
    std::vector<unsigned> offsets_;
    std::vector<unsigned> sizes_;
    unsigned rowSize_ = 0;
    unsigned validBytes_ = 0;
    std::vector<std::uint8_t> data_;
    std::vector<Qx::Kel::Trace::TracePosition> positions_;
    std::vector<std::uint8_t> valid_;
    std::string text_;
};

// Reads page by page from the start until a page comes back empty, with a
// seek to `seekPercent` of the capture after the first page when one is
// given, and at most `mostPages` pages after those: how the fuzzers read a
// capture, whatever it holds.
inline void ReadToTheEnd(DecoderPage& page, std::optional<unsigned> seekPercent, int mostPages)
{
    unsigned read = page.Read(Qx::Kel::Trace::eTraceSeekStart);
    if (seekPercent) {
        read = page.Read(Qx::Kel::Trace::eTraceSeekPercentage, *seekPercent);
    }
    for (int pages = 0; read > 0 && pages < mostPages; ++pages) {
        read = page.Read(Qx::Kel::Trace::eTraceSeekNextPage);
    }
}

}  // namespace DecoderTesting
