/*
 * Turns the text of a board description into a BoardText and answers lookups in it. ReadBoardFile
 * fetches the raw text, ParseBoardText runs a fresh Parser over it, and the Parser goes line by
 * line: a header chooses the current section, and the settings after it are stored there.
 * Malformed lines do not stop the parse; each adds a numbered message to errors and reading goes
 * on, so a caller has to look at errors to learn whether the text was fully understood. Setting
 * keys are compared without regard to case.
 */
#include "board_text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "uString.h"

namespace PylBoard {

namespace {

// The carriage return is included so that lines ending in CR LF lose it when trimmed, as the text
// is split at the line feed only.
constexpr const char* kBlanks = " \t\r\n";

std::string Trimmed(std::string_view text)
{
    std::string trimmed(text);
    QX_KEL::uString::TrimLeft(trimmed, kBlanks);
    return QX_KEL::uString::TrimRight(trimmed, kBlanks);
}

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 can have.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

enum class Section { kNone, kContext, kDevice, kFamily, kSim };

// Reads the lines of one file into a BoardText, noting each malformed line.
class Parser {
public:
    // Moves the board out at the end, so one Parser serves one text.
    BoardText Parse(std::string_view text)
    {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            ++lineNumber_;
            Line(Trimmed(text.substr(start, end - start)));
            start = end + 1;
        }
        return std::move(board_);
    }

private:
    void Line(const std::string& line)
    {
        // "#" opens a comment only at the start of a line; in "key = a#b" it is part of the value.
        if (line.empty() || line[0] == '#') {
            return;
        }
        if (line.front() == '[') {
            Header(line);
            return;
        }
        // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c". An empty value
        // is accepted, an empty key is not.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            Error("\"=\" missing");
            return;
        }
        const std::string key = Trimmed(line.substr(0, equals));
        const std::string value = Trimmed(line.substr(equals + 1));
        if (key.empty()) {
            Error("key missing");
            return;
        }
        Setting(key, value);
    }

    void Header(const std::string& line)
    {
        if (line.back() != ']') {
            Error("\"]\" missing");
            section_ = Section::kNone;
            return;
        }
        // The front is "[" and the back "]", so the line has at least two characters and size - 2
        // cannot wrap; "[]" gives an empty word and ends as an unknown section.
        const std::string inside = Trimmed(line.substr(1, line.size() - 2));
        const std::size_t blank = inside.find_first_of(" \t");
        const std::string word = LowerCase(inside.substr(0, blank));
        // The name is all that follows the first word, inner blanks included: "[Device Core 1]"
        // gives the word "device" and the name "Core 1".
        const std::string name = blank == std::string::npos ? std::string() : Trimmed(inside.substr(blank));
        // Cleared before the checks, so that settings under a rejected header are reported as
        // outside a section instead of landing in the previous one.
        section_ = Section::kNone;
        if (word == "context" && name.empty()) {
            section_ = Section::kContext;
        } else if (word == "sim" && name.empty()) {
            section_ = Section::kSim;
        } else if (word == "device" && !name.empty()) {
            section_ = Section::kDevice;
            board_.devices.push_back(Device{name, {}, {}});
        } else if (word == "family" && !name.empty()) {
            const std::optional<uint32_t> number = QX_KEL::uString::ToWholeNumber<uint32_t>(name.c_str(), 10);
            if (!number || *number == 0) {
                Error("family number \"" + name + "\" is no number from 1");
            } else if (board_.FindFamily(*number) != nullptr) {
                Error("family " + name + " given twice");
            } else {
                section_ = Section::kFamily;
                board_.families.push_back(Family{*number, {}, 0});
            }
        } else {
            Error("unknown section \"" + inside + "\"");
        }
    }

    // Stores a setting in the current section. Context and sim keep every entry in order with its
    // key as written; in a device or family a repeated key overwrites the earlier value.
    void Setting(const std::string& key, const std::string& value)
    {
        const std::string lowerKey = LowerCase(key);
        switch (section_) {
        case Section::kContext:
            board_.context.emplace_back(key, value);
            return;
        case Section::kSim:
            board_.sim.emplace_back(key, value);
            return;
        case Section::kDevice:
            if (lowerKey == "type") {
                // back() is valid here because Header enters this section only together with
                // adding a device; families work the same way.
                board_.devices.back().type = value;
            } else if (lowerKey == "parent") {
                board_.devices.back().parent = value;
            } else {
                Error("unknown device key \"" + key + "\"");
            }
            return;
        case Section::kFamily:
            if (lowerKey == "name") {
                board_.families.back().name = value;
            } else if (lowerKey == "type") {
                const std::optional<uint32_t> type = QX_KEL::uString::ToWholeNumber<uint32_t>(value.c_str(), 10);
                if (type) {
                    board_.families.back().type = *type;
                } else {
                    Error("family type \"" + value + "\" is no decimal number");
                }
            } else {
                Error("unknown family key \"" + key + "\"");
            }
            return;
        case Section::kNone:
            Error("setting outside a section");
            return;
        }
    }

    void Error(const std::string& what)
    {
        board_.errors.push_back("line " + std::to_string(lineNumber_) + ": " + what);
    }

    BoardText board_;
    Section section_ = Section::kNone;
    int lineNumber_ = 0;
};

}  // namespace

bool SameKey(std::string_view one, std::string_view other)
{
    return LowerCase(one) == LowerCase(other);
}

// The first match wins: with "a=1" before "A=2", looking up "A" gives "1".
std::optional<std::string> FindSetting(const Settings& settings, std::string_view key)
{
    for (const auto& [name, value] : settings) {
        if (SameKey(name, key)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> BoardText::ContextValue(std::string_view key) const
{
    return FindSetting(context, key);
}

std::optional<std::string> BoardText::SimValue(std::string_view key) const
{
    return FindSetting(sim, key);
}

// The result points into families, so it must not be used after the BoardText is gone; null means
// no such number.
const Family* BoardText::FindFamily(uint32_t number) const
{
    for (const Family& family : families) {
        if (family.number == number) {
            return &family;
        }
    }
    return nullptr;
}

BoardText ParseBoardText(std::string_view text)
{
    return Parser().Parse(text);
}

std::optional<std::string> ReadBoardFile(const std::string& path)
{
    std::error_code ignored;
    // The error_code overload reports a failed status query as false instead of throwing, so a
    // missing path and a directory both give no value.
    if (!std::filesystem::is_regular_file(path, ignored)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // An empty file gives an empty string, which differs from the nullopt of a file that could not
    // be opened.
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace PylBoard
