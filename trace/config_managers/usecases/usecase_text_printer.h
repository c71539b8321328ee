// Printing use-case text: the lines of one block, each ended by a line feed.
#pragma once

#include <cstdint>
#include <string>

namespace UsecaseText {

// Appends the lines of one block to a text. A line that would not read back
// is left out and makes the block's status -1: one the reader would refuse
// as too long, or one whose text holds a line feed, which would split it
// and could start a block of its own.
class BlockPrinter {
public:
    explicit BlockPrinter(std::string& text) : text_(text) {}

    void Line(const std::string& line);
    // "key=value"
    void Field(const std::string& key, const std::string& value);
    void Field(const std::string& key, std::int32_t value);

    // 0 when every line was written, else -1.
    std::int32_t Status() const { return complete_ ? 0 : -1; }

private:
    std::string& text_;
    bool complete_ = true;
};

}  // namespace UsecaseText
