// Reading use-case text: the line rules that every kind shares, and the
// block reader whose hooks each kind fills in.
//
// The text is a sequence of lines. A use case is one block: a line "{",
// key=value lines and a line "}". A blank line counts as the end of the
// text, except while the reader looks for the next "{".
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace UsecaseText {

// The longest line the reader takes inside a block, without its line feed.
constexpr std::size_t kMaxLineLength = 255;

// The characters trimmed from the end of every line.
constexpr const char* kTrailingBlanks = " \t\r\n";

// The next line, without its line feed and trailing blanks; leading white
// space stays. False at the end of the text and for a blank line.
bool NextLine(std::istream& in, std::string& line);

// True when the current line is "{", or else when a later line from
// NextLine is; that line becomes the current one. False when NextLine
// yields none first.
bool FindBlockStart(std::istream& in, std::string& current);

// The number at the start of the text, read in decimal after leading white
// space and one optional sign up to the first other character (none gives
// 0), clamped to the 32-bit signed range.
std::int32_t ReadNumber(const std::string& text);

// Splits a key line at its first "="; the key is compared as it stands,
// blanks included. False for a line without "=".
bool SplitKeyLine(const std::string& line, std::string& key, std::string& value);

// Inside a block, a line longer than kMaxLineLength makes the block
// malformed.
inline bool IsTooLong(const std::string& line)
{
    return line.size() > kMaxLineLength;
}

// Reads the blocks of one kind. The order of reading is the base's; a kind
// says which first lines belong to another kind and applies the key lines.
class BlockReader {
public:
    // Reads from the stream's position until the text ends or a block is
    // malformed. Each complete block of this kind is kept; blocks of other
    // kinds are skipped; a malformed block is dropped and ends reading.
    void Read(std::istream& in);

protected:
    enum class BlockResult : std::int32_t { Complete = 0, NotThisKind = 1, Malformed = -1 };
    enum class LineResult { Applied, BlockComplete, Malformed };

    ~BlockReader() = default;

    // Starts an info with the kind's defaults.
    virtual void StartInfo() = 0;
    // Keeps the info of a complete block.
    virtual void KeepInfo() = 0;
    // True when the first line inside a block marks a block of another kind.
    virtual bool IsOtherKind(const std::string& firstLine) const = 0;
    // Applies a line of the block other than "}": by default a key line,
    // malformed when it is too long or has no "=".
    virtual LineResult ApplyLine(std::istream& in, const std::string& line);
    // Applies one key; a key the kind does not know is ignored.
    virtual void ApplyKey(const std::string& key, const std::string& value) = 0;

private:
    BlockResult ReadBlock(std::istream& in, std::string& current);
};

// A block reader that appends a copy of each complete info to a list.
template <class Info>
class InfoBlockReader : public BlockReader {
public:
    explicit InfoBlockReader(std::vector<Info>& infos) : infos_(infos) {}

protected:
    void StartInfo() override { info_ = Info(); }
    void KeepInfo() override { infos_.push_back(info_); }

    Info info_;

private:
    std::vector<Info>& infos_;
};

}  // namespace UsecaseText
