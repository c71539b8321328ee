// Reading the debug probe's board data file, which ProbeCaps4 names: its
// lines, read in pieces of at most kBoardLinePiece - 1 characters (a longer
// line is read as several lines), and the value of a "name=value" setting.
// The serial-wire receiver and the capture operation server's serial-wire
// manager read the same file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

constexpr std::size_t kBoardLinePiece = 16384;

class BoardLineReader {
public:
    explicit BoardLineReader(std::FILE* file) : file_(file) {}
    BoardLineReader(const BoardLineReader&) = delete;
    BoardLineReader& operator=(const BoardLineReader&) = delete;

    // The next piece, with its line feed when the line ends in it; null at
    // the end of the file. Valid until the next call.
    const char* Next() { return std::fgets(line_, sizeof line_, file_); }

private:
    std::FILE* file_;
    char line_[kBoardLinePiece];
};

// A blank of the file: a space or a tab.
bool IsBoardBlank(char c);
// The text after its leading blanks.
const char* SkipBoardBlanks(const char* text);
// Whether the text begins with the prefix.
bool StartsWith(const char* text, const std::string& prefix);

// The value after the first "=" of the line, blanks and double quotes
// skipped, up to the next blank, line feed or double quote; empty for a line
// without "=".
std::string BoardSettingValue(const char* line);

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
