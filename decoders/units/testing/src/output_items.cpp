/*
 * Parses the bytes a decoder unit writes into rows of tagged items, and turns rows into text that
 * tests can compare. ReadOutput reads a tag, looks up its size in the layout and takes the value,
 * until an end tag closes the row. Output that does not fit the layout throws instead of giving
 * partial rows. RowsByTag joins this parsing with ItemsByTag, which makes the text independent of
 * the order of different tags.
 */
#include "decode_unit_testing/output_items.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "decoder_records.h"

namespace DecodeUnitTesting {

namespace {

std::uint64_t LittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t size)
{
    // Checked before the loop, so no byte past the output is read.
    if (at + size > bytes.size()) {
        throw std::runtime_error("an item runs past the output at byte " + std::to_string(at));
    }
    std::uint64_t value = 0;
    // Goes from the highest byte down, so bytes 34 12 give 0x1234.
    for (std::uint32_t i = size; i-- > 0;) {
        value = (value << 8) | bytes[at + i];
    }
    return value;
}

}  // namespace

const OutputItem& OutputRow::Item(std::uint8_t tag) const
{
    for (const OutputItem& item : items) {
        if (item.tag == tag) {
            return item;
        }
    }
    // Callers that do not know whether the tag is present can ask Has first. With repeated tags,
    // the first item is the one returned.
    throw std::out_of_range("no item of tag " + std::to_string(tag));
}

bool OutputRow::Has(std::uint8_t tag) const
{
    for (const OutputItem& item : items) {
        if (item.tag == tag) {
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> OutputRow::Tags() const
{
    std::vector<std::uint8_t> tags;
    for (const OutputItem& item : items) {
        tags.push_back(item.tag);
    }
    return tags;
}

std::vector<OutputRow> ReadOutput(const std::vector<std::uint8_t>& bytes, const ItemLayout& layout)
{
    std::vector<OutputRow> rows;
    OutputRow row;
    bool open = false;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::uint8_t tag = bytes[at++];
        // Both end tags are tested before the layout, so a row can close whatever columns the
        // layout lists. A row marked as not shown keeps the items read so far.
        if (tag == Qx::Kel::Trace::kOutputEndOfRow || tag == Qx::Kel::Trace::kOutputNoRow) {
            row.shown = tag == Qx::Kel::Trace::kOutputEndOfRow;
            rows.push_back(std::move(row));
            // The moved-from row is replaced, so no items or flags carry over into the next one.
            row = OutputRow();
            open = false;
            continue;
        }
        const auto column = layout.find(tag);
        if (column == layout.end()) {
            throw std::runtime_error("unknown tag " + std::to_string(tag) + " at byte " + std::to_string(at - 1));
        }
        OutputItem item;
        item.tag = tag;
        item.size = column->second;
        // Size 0 in the layout means text: a 4-byte length, then that many characters. An empty
        // text is therefore just four zero bytes after its tag.
        if (item.size == 0) {
            const auto length = static_cast<std::size_t>(LittleEndian(bytes, at, 4));
            at += 4;
            if (at + length > bytes.size()) {
                throw std::runtime_error("a text runs past the output at byte " + std::to_string(at));
            }
            item.text.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
        } else {
            item.number = LittleEndian(bytes, at, item.size);
            at += item.size;
        }
        row.items.push_back(std::move(item));
        open = true;
    }
    // Items without an end tag after them are an error; an empty output is valid and gives no
    // rows.
    if (open) {
        throw std::runtime_error("the output ends inside a row");
    }
    return rows;
}

std::string ItemsByTag(const OutputRow& row)
{
    if (!row.shown) {
        return "no row";
    }
    std::vector<OutputItem> items = row.items;
    // A stable sort keeps repeated tags in the order they were written, so that order still counts
    // in a comparison.
    std::stable_sort(items.begin(), items.end(),
                     [](const OutputItem& a, const OutputItem& b) { return a.tag < b.tag; });
    std::string text;
    for (const OutputItem& item : items) {
        if (!text.empty()) {
            text += '|';
        }
        // Tag 1 with number 5 and tag 2 with text "ab" give "1:0x5|2:ab".
        text += std::to_string(item.tag) + ':';
        if (item.size == 0) {
            text += item.text;
        } else {
            // Enough for "0x", 16 hex digits and the terminator.
            char number[24];
            std::snprintf(number, sizeof number, "0x%llx", static_cast<unsigned long long>(item.number));
            text += number;
        }
    }
    return text;
}

std::vector<std::string> RowsByTag(const std::vector<std::uint8_t>& bytes, const ItemLayout& layout)
{
    std::vector<std::string> rows;
    for (const OutputRow& row : ReadOutput(bytes, layout)) {
        rows.push_back(ItemsByTag(row));
    }
    return rows;
}

ItemLayout ItmColumnsLayout()
{
    // Pairs of tag and size in bytes. Tags 1, 3 and 7 are numbers; the size 0 of the others makes
    // them length-prefixed text.
    return {{0, 0}, {1, 1}, {2, 0}, {3, 8}, {4, 0}, {5, 0}, {6, 0}, {7, 1}, {10, 0}};
}

}  // namespace DecodeUnitTesting
