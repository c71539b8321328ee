// The rows a host reads from a decoder, page by page, through the decoder
// interface alone, as a host reads them: every column added ("Trace Status"
// and the text columns as text, the others as values) and the pages read
// from the start of the trace to its end, each row handed to a visitor while
// its page is at hand, so that a long trace is never held. A digest of every
// row's valid cells tells two reads of the same trace apart without keeping
// either. The row layout is the one fmtr_in.h describes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fmtr_in.h"

namespace HostTesting {

// The columns of a decoder, as added for reading.
class RowColumns {
public:
    struct Column {
        std::string name;
        bool asText;
        unsigned offset;
        unsigned size;
    };

    // Adds every column of the decoder.
    explicit RowColumns(Qx::Kel::Trace::CFmtrIn& decoder);

    const std::vector<Column>& Columns() const { return columns_; }
    unsigned RowBytes() const { return rowBytes_; }
    unsigned ValidBytes() const { return validBytes_; }
    // The index of the column of that name, or -1.
    int Find(const std::string& name) const;

private:
    std::vector<Column> columns_;
    unsigned rowBytes_ = 0;
    unsigned validBytes_ = 0;
};

// One row of a page, valid while the visitor runs.
class Row {
public:
    Row(const RowColumns& columns, const std::uint8_t* data, const std::uint8_t* valid, const std::string& text)
        : columns_(columns), data_(data), valid_(valid), text_(text)
    {
    }

    const RowColumns& Columns() const { return columns_; }
    bool Has(int column) const;
    // A value cell read as a little-endian number (its first eight bytes);
    // nothing when the row has none.
    std::optional<std::uint64_t> Value(int column) const;
    // A text cell; empty when the row has none.
    std::string Text(int column) const;
    // The row as one line of its cells by column name ("Name=value | ..."),
    // texts as they are, values as the cell's bytes in hex.
    std::string Line() const;
    // Adds the row's valid cells to a running digest.
    void AddTo(std::uint64_t& digest) const;

private:
    const RowColumns& columns_;
    const std::uint8_t* data_;
    const std::uint8_t* valid_;
    const std::string& text_;
};

// How many rows a read gave and their digest, with the first lines kept for
// a failure's message.
struct RowsRead {
    std::uint64_t count = 0;
    std::uint64_t digest = 0;
    std::vector<std::string> firstLines;

    bool operator==(const RowsRead& other) const { return count == other.count && digest == other.digest; }
    bool operator!=(const RowsRead& other) const { return !(*this == other); }
};

// Reads the rows of the decoder in pages of that many rows, at most
// maxPages of them (0: to the end), handing each row to the visitor (which
// may be empty); without the digest, the rows are only counted.
RowsRead ReadRows(Qx::Kel::Trace::CFmtrIn& decoder, const std::function<void(const Row&)>& visit,
                  unsigned pageRows = 4096, unsigned maxPages = 0, bool digest = true);

// Every row as its line, in pages of 64 rows, at most maxPages of them.
inline std::vector<std::string> DecodedRows(Qx::Kel::Trace::CFmtrIn& decoder, unsigned maxPages = 20)
{
    std::vector<std::string> rows;
    ReadRows(decoder, [&rows](const Row& row) { rows.push_back(row.Line()); }, 64, maxPages);
    return rows;
}


namespace RowsDetail {

inline constexpr unsigned kTextCellBytes = 6;
inline constexpr std::size_t kFirstLinesKept = 8;
inline constexpr std::uint64_t kDigestSeed = 0xCBF29CE484222325ull;
inline constexpr std::uint64_t kDigestPrime = 0x100000001B3ull;

// Mixes the bytes into the digest eight at a time.
inline void AddBytes(std::uint64_t& digest, const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t index = 0; index < count; index += 8) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, bytes + index, std::min<std::size_t>(8, count - index));
        digest = (digest ^ chunk ^ count) * kDigestPrime;
        digest ^= digest >> 29;
    }
}

}  // namespace RowsDetail

inline RowColumns::RowColumns(Qx::Kel::Trace::CFmtrIn& decoder)
{
    int count = 0;
    decoder.GetNumberOfColumns(&count);
    for (int index = 0; index < count; ++index) {
        int inputCode = 0, bitSize = 0, bytes = 0;
        bool isText = false;
        std::string name, shortName, description;
        decoder.GetColumnInfo(index, &inputCode, &bitSize, &isText, name, shortName, description);
        decoder.GetColumnByteSize(static_cast<unsigned>(bitSize), &bytes);
        const bool asText = isText || name == "Trace Status";
        decoder.AddColumn(index, asText);
        const unsigned size = asText ? RowsDetail::kTextCellBytes : static_cast<unsigned>(bytes);
        columns_.push_back({name, asText, rowBytes_, size});
        rowBytes_ += columns_.back().size;
    }
    validBytes_ = static_cast<unsigned>((columns_.size() + 7) / 8);
}

inline int RowColumns::Find(const std::string& name) const
{
    for (std::size_t index = 0; index < columns_.size(); ++index) {
        if (columns_[index].name == name) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

inline bool Row::Has(int column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < columns_.Columns().size() &&
           (valid_[column / 8] >> (column % 8) & 1) != 0;
}

inline std::optional<std::uint64_t> Row::Value(int column) const
{
    if (!Has(column) || columns_.Columns()[column].asText) {
        return std::nullopt;
    }
    const RowColumns::Column& cell = columns_.Columns()[column];
    std::uint64_t value = 0;
    for (unsigned byte = cell.size > 8 ? 8 : cell.size; byte-- > 0;) {
        value = value << 8 | data_[cell.offset + byte];
    }
    return value;
}

inline std::string Row::Text(int column) const
{
    if (!Has(column) || !columns_.Columns()[column].asText) {
        return {};
    }
    const std::uint8_t* cell = data_ + columns_.Columns()[column].offset;
    const std::uint32_t start = cell[0] | cell[1] << 8 | cell[2] << 16 | static_cast<std::uint32_t>(cell[3]) << 24;
    const std::uint32_t length = cell[4] | cell[5] << 8;
    return start <= text_.size() ? text_.substr(start, length) : std::string();
}

inline std::string Row::Line() const
{
    std::string line;
    for (std::size_t column = 0; column < columns_.Columns().size(); ++column) {
        const int index = static_cast<int>(column);
        if (!Has(index)) {
            continue;
        }
        const RowColumns::Column& cell = columns_.Columns()[column];
        std::string value;
        if (cell.asText) {
            value = Text(index);
        } else {
            for (unsigned byte = 0; byte < cell.size; ++byte) {
                char pair[3];
                std::snprintf(pair, sizeof(pair), "%02x", data_[cell.offset + byte]);
                value += pair;
            }
        }
        line += (line.empty() ? "" : " | ") + cell.name + "=" + value;
    }
    return line;
}

inline void Row::AddTo(std::uint64_t& digest) const
{
    RowsDetail::AddBytes(digest, valid_, columns_.ValidBytes());
    for (std::size_t column = 0; column < columns_.Columns().size(); ++column) {
        const int index = static_cast<int>(column);
        if (!Has(index)) {
            continue;
        }
        const RowColumns::Column& cell = columns_.Columns()[column];
        if (cell.asText) {
            const std::uint8_t* textCell = data_ + cell.offset;
            const std::uint32_t start = textCell[0] | textCell[1] << 8 | textCell[2] << 16 |
                                        static_cast<std::uint32_t>(textCell[3]) << 24;
            const std::uint32_t length = textCell[4] | textCell[5] << 8;
            if (start <= text_.size()) {
                RowsDetail::AddBytes(digest, reinterpret_cast<const std::uint8_t*>(text_.data()) + start,
                                     std::min<std::size_t>(length, text_.size() - start));
            }
        } else {
            RowsDetail::AddBytes(digest, data_ + cell.offset, cell.size);
        }
    }
}

inline RowsRead ReadRows(Qx::Kel::Trace::CFmtrIn& decoder, const std::function<void(const Row&)>& visit,
                         unsigned pageRows, unsigned maxPages, bool digest)
{
    const RowColumns columns(decoder);
    std::vector<std::uint8_t> data(std::size_t{pageRows} * columns.RowBytes());
    std::vector<std::uint8_t> valid(std::size_t{pageRows} * columns.ValidBytes());
    std::vector<Qx::Kel::Trace::TracePosition> positions(pageRows);
    std::string text;
    RowsRead read;
    read.digest = RowsDetail::kDigestSeed;
    Qx::Kel::Trace::eTraceSeek seek = Qx::Kel::Trace::eTraceSeekStart;
    for (unsigned page = 0; maxPages == 0 || page < maxPages; ++page) {
        unsigned rows = 0;
        const Qx::Kel::Trace::TracePosition none{};
        decoder.SeekRead(seek, 0, &none, pageRows, &rows, data.data(), positions.data(), valid.data(), text);
        // Rows only counted are not looked at.
        const unsigned looked = digest || visit ? rows : 0;
        for (unsigned index = 0; index < looked; ++index) {
            const Row row(columns, data.data() + std::size_t{index} * columns.RowBytes(),
                          valid.data() + std::size_t{index} * columns.ValidBytes(), text);
            if (digest) {
                row.AddTo(read.digest);
            }
            if (read.firstLines.size() < RowsDetail::kFirstLinesKept) {
                read.firstLines.push_back(row.Line());
            }
            if (visit) {
                visit(row);
            }
        }
        read.count += rows;
        if (rows < pageRows) {
            return read;
        }
        seek = Qx::Kel::Trace::eTraceSeekNextPage;
    }
    return read;
}

}  // namespace HostTesting
