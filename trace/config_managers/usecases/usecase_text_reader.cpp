#include "usecase_text_reader.h"

#include <cstdlib>
#include <limits>

namespace UsecaseText {

bool NextLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line)) {
        return false;
    }
    line.erase(line.find_last_not_of(kTrailingBlanks) + 1);
    return !line.empty();
}

bool FindBlockStart(std::istream& in, std::string& current)
{
    while (current != "{") {
        if (!NextLine(in, current)) {
            return false;
        }
    }
    return true;
}

std::int32_t ReadNumber(const std::string& text)
{
    // strtol, unlike atoi, says what happens beyond the range of long.
    const long number = std::strtol(text.c_str(), nullptr, 10);
    if (number > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (number < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(number);
}

bool SplitKeyLine(const std::string& line, std::string& key, std::string& value)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    key.assign(line, 0, equals);
    value.assign(line, equals + 1, std::string::npos);
    return true;
}

void BlockReader::Read(std::istream& in)
{
    std::string current;
    for (;;) {
        StartInfo();
        const BlockResult result = ReadBlock(in, current);
        if (result == BlockResult::Malformed) {
            return;
        }
        if (result == BlockResult::Complete) {
            KeepInfo();
        }
        // After a block of another kind, the search for the next "{" passes
        // over the rest of it.
        if (!NextLine(in, current)) {
            return;
        }
    }
}

BlockReader::BlockResult BlockReader::ReadBlock(std::istream& in, std::string& current)
{
    if (!FindBlockStart(in, current)) {
        return BlockResult::NotThisKind;
    }
    bool firstLine = true;
    std::string line;
    for (;;) {
        if (!NextLine(in, line)) {
            return BlockResult::Malformed;
        }
        if (line == "}") {
            return BlockResult::Complete;
        }
        if (firstLine && IsOtherKind(line)) {
            return BlockResult::NotThisKind;
        }
        firstLine = false;
        switch (ApplyLine(in, line)) {
        case LineResult::Applied:
            break;
        case LineResult::BlockComplete:
            return BlockResult::Complete;
        case LineResult::Malformed:
            return BlockResult::Malformed;
        }
    }
}

BlockReader::LineResult BlockReader::ApplyLine(std::istream&, const std::string& line)
{
    std::string key;
    std::string value;
    if (IsTooLong(line) || !SplitKeyLine(line, key, value)) {
        return LineResult::Malformed;
    }
    ApplyKey(key, value);
    return LineResult::Applied;
}

}  // namespace UsecaseText
