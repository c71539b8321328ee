// Reads a decode unit's output back into rows of items, told by tag which
// columns carry texts and how many bytes the others' values take.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace DecodeUnitTesting {

struct OutputItem {
    std::uint8_t tag = 0;
    std::uint32_t size = 0;  // value bytes; 0 for a text
    std::uint64_t number = 0;
    std::string text;
};

// One row: the items up to 0xFE, or a row that is not shown (0xFD).
struct OutputRow {
    bool shown = true;
    std::vector<OutputItem> items;

    // The first item of the tag; throws std::out_of_range when there is none.
    const OutputItem& Item(std::uint8_t tag) const;
    bool Has(std::uint8_t tag) const;
    std::vector<std::uint8_t> Tags() const;
};

// Value bytes per tag; 0 marks a text column.
using ItemLayout = std::map<std::uint8_t, std::uint32_t>;

// The rows of the output, in order. Throws std::runtime_error for a tag the
// layout does not know, an item that runs past the bytes or bytes after the
// last terminator.
std::vector<OutputRow> ReadOutput(const std::vector<std::uint8_t>& bytes, const ItemLayout& layout);

// The row's items ordered by tag, "tag:value" joined by "|" (numbers in
// hexadecimal, "0x1f"); "no row" for a row that is not shown. For tables of
// expected rows whose item order does not matter.
std::string ItemsByTag(const OutputRow& row);
// Every row of the output so.
std::vector<std::string> RowsByTag(const std::vector<std::uint8_t>& bytes, const ItemLayout& layout);

// The columns of the ITM stream decoder's table that the ITM units write:
// texts at 0, 2, 4, 5, 6 and 10, the port (1) and size (7) in a byte, the
// value (3) in eight.
ItemLayout ItmColumnsLayout();

}  // namespace DecodeUnitTesting
