// A read's buffers for the column table, sized exactly, so that
// AddressSanitizer catches a write past them, and the table's defined
// columns. For tests that link qx_decoder_framework_internals (the table's
// own header).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bin_fmtr_table.h"

namespace DecoderTesting {

// What the table tells of one defined column.
struct DefinedColumn {
    std::int32_t inputCode = 0;
    std::uint32_t bitSize = 0;
    bool text = false;
    std::string name;
    std::string shortName;
    std::string description;
};

inline std::vector<DefinedColumn> DefinedColumns(Qx::Kel::Trace::BinFmtrTable& table)
{
    int count = 0;
    table.GetColumnCount(&count);
    std::vector<DefinedColumn> columns(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        DefinedColumn& column = columns[static_cast<std::size_t>(i)];
        table.GetColumnInfo(i, &column.inputCode, &column.bitSize, &column.text, column.name, column.shortName,
                            column.description);
    }
    return columns;
}

class TableRead {
public:
    TableRead(Qx::Kel::Trace::BinFmtrTable& table, std::uint32_t rows)
        : table_(table),
          data_(static_cast<std::size_t>(rows) * table.RowSize()),
          positions_(rows),
          valid_(static_cast<std::size_t>(rows) * ValidBytesPerRow(table))
    {
        table_.BeginRead(rows, data_.data(), positions_.data(), valid_.data(), &text_);
    }

    const std::uint8_t* Cell(std::uint32_t row, std::uint32_t offset) const
    {
        return data_.data() + static_cast<std::size_t>(row) * table_.RowSize() + offset;
    }
    // The text a 6-byte text cell points at.
    std::string Text(std::uint32_t row, std::uint32_t offset) const
    {
        const std::uint8_t* cell = Cell(row, offset);
        const std::uint32_t start = cell[0] | cell[1] << 8 | cell[2] << 16 | static_cast<std::uint32_t>(cell[3]) << 24;
        const std::uint32_t length = cell[4] | cell[5] << 8;
        return text_.substr(start, length);
    }
    std::uint8_t Valid(std::uint32_t row) const { return valid_[row * table_.ValidBytesPerRow()]; }
    // Every validity bit of a row, bit k for the k-th added column.
    std::uint64_t ValidBits(std::uint32_t row) const
    {
        std::uint64_t bits = 0;
        for (std::uint32_t i = 0; i < table_.ValidBytesPerRow(); ++i) {
            bits |= static_cast<std::uint64_t>(valid_[row * table_.ValidBytesPerRow() + i]) << (8 * i);
        }
        return bits;
    }
    // A value cell of `bytes` bytes, little-endian.
    std::uint64_t Value(std::uint32_t row, std::uint32_t offset, std::uint32_t bytes) const
    {
        std::uint64_t value = 0;
        for (std::uint32_t i = bytes; i-- > 0;) {
            value = (value << 8) | Cell(row, offset)[i];
        }
        return value;
    }
    const Qx::Kel::Trace::TracePosition& Position(std::uint32_t row) const { return positions_[row]; }
    const std::string& TextBuffer() const { return text_; }

private:
    static std::size_t ValidBytesPerRow(const Qx::Kel::Trace::BinFmtrTable& table)
    {
        int added = 0;
        table.GetAddedColumnIndexes(&added, nullptr);
        return (static_cast<std::size_t>(added) + 7) / 8;
    }

    Qx::Kel::Trace::BinFmtrTable& table_;
    std::vector<std::uint8_t> data_;
    std::vector<Qx::Kel::Trace::TracePosition> positions_;
    std::vector<std::uint8_t> valid_;
    std::string text_;
};

}  // namespace DecoderTesting
