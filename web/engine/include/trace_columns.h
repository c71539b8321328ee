// The shapes decoded trace rows travel in through the web trace engine: the
// decoder's columns (ColumnInfo), the output columns the browser asks for
// (ColumnProcessingTable) and the consumer that takes rows block by block
// instead of the engine's own block list (TraceRowSink).
//
// A block of n rows is three buffers:
// - data: n rows of RowBytes() bytes; column c lies at offsets[c] with
//   byteSizes[c] bytes, a number as an unsigned little-endian integer of 1,
//   2, 4 or 8 bytes, a text as a 32-bit offset and a 16-bit length in the
//   block's string table;
// - valid: n entries of ValidBytes() bytes; column c holds a value in a row
//   when bit c % 8 of byte c / 8 of the row's entry is set;
// - positions: one Qx::Kel::Trace::TracePosition per row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "trace_position.h"

struct ColumnInfo {
    std::uint32_t count = 0;
    std::vector<std::string> names;
    std::vector<int> byteSizes;  // 6 for a text column
    // 1 shifted left by the column index, rotating through 32 bits: the
    // column's bit in a row's validity word (its valid bytes read as one
    // little-endian integer), which reaches the first 32 columns.
    std::vector<std::uint32_t> validMasks;
    std::vector<std::uint8_t> textFlags;  // nonzero for a text column
    std::vector<std::uint32_t> offsets;
    std::vector<int> kinds;  // the decoder's column kind

    // Bytes of one row: the last column's offset and size; 0 without columns.
    std::uint32_t RowBytes() const
    {
        return count == 0 ? 0 : offsets[count - 1] + static_cast<std::uint32_t>(byteSizes[count - 1]);
    }
    // Bytes of one row's valid flags.
    std::uint32_t ValidBytes() const { return (count + 7) / 8; }
};

// The browser's output columns, one entry per column in output order.
struct ColumnProcessingTable {
    std::uint32_t count = 0;
    std::vector<std::string> names;
    std::vector<int> source;     // the decoder column the value comes from
    std::vector<int> datatype;   // 0 "Number", 1 "String", 2 not given
    std::vector<int> format;     // 0 "unsigned", 1 "hex", 2 "default"
    std::vector<int> transform;  // 0 to 7, 8 "none"
    // The decoder columns the transforms use, column after column, for the
    // whole table.
    std::vector<int> usedColumns;
};

// One block of decoded rows as the reading worker keeps it.
struct TraceBlock {
    std::uint64_t firstRow = 0;  // the trace row number of the block's first row
    std::uint32_t rows = 0;      // 1 to linesPerPage
    std::unique_ptr<unsigned char[]> data;      // rows x RowBytes()
    std::unique_ptr<unsigned char[]> valid;     // rows x ValidBytes()
    std::unique_ptr<Qx::Kel::Trace::TracePosition[]> positions;  // rows
    std::string strings;  // the string table of the read that gave the block
};

// The blocks of one reading, in reading order. One thread appends (under
// its owner's lock); readers take that lock for Size(), then read the
// blocks below it without the lock: neither a block nor the place that finds
// it ever moves as the list grows (a std::deque would reallocate its index).
class TraceBlockList {
public:
    static constexpr std::size_t kChunkBlocks = 1024;
    static constexpr std::size_t kChunks = 4096;

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    TraceBlock& operator[](std::size_t index) const { return (*directory_[index / kChunkBlocks])[index % kChunkBlocks]; }
    TraceBlock& Back() const { return (*this)[size_ - 1]; }
    // False, keeping nothing, when the list is full or memory runs out.
    bool Append(TraceBlock&& block)
    {
        const std::size_t chunk = size_ / kChunkBlocks;
        if (chunk >= kChunks) {
            return false;
        }
        try {
            if (!directory_) {
                directory_ = std::make_unique<std::unique_ptr<Chunk>[]>(kChunks);
            }
            if (!directory_[chunk]) {
                directory_[chunk] = std::make_unique<Chunk>();
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        (*directory_[chunk])[size_ % kChunkBlocks] = std::move(block);
        ++size_;
        return true;
    }

private:
    using Chunk = std::array<TraceBlock, kChunkBlocks>;
    std::unique_ptr<std::unique_ptr<Chunk>[]> directory_;
    std::size_t size_ = 0;
};

// Takes one block of decoded rows (rows, data, valid, positions, the block's
// string table); the reading worker ends with one call of 0 rows, null
// buffers and an empty text, and ignores the result.
using TraceRowSink = std::function<int(int rows, unsigned char* data, unsigned char* valid,
                                       Qx::Kel::Trace::TracePosition* positions, const std::string& strings)>;
