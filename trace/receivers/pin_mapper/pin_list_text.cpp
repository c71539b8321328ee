/*
 * Converts between comma-separated pin text and number vectors; both functions append to the
 * caller's object and leave what it already holds.
 */
#include <string>
#include <vector>

#include "trace_pin_mapper.h"
#include "uString.h"

namespace QX_KEL {
namespace uString {

void SplitToUInts(const std::string& text, std::vector<uint32_t>& numbers)
{
    std::vector<std::string> pieces;
    Split(pieces, text.c_str(), ",");
    for (const std::string& piece : pieces) {
        // An empty piece between two commas throws here, with the earlier numbers already
        // appended.
        numbers.push_back(ToNumber<uint32_t>(piece.c_str()));
    }
}

std::string& JoinInts(std::string& text, const std::vector<uint32_t>& numbers)
{
    const char* separator = "";
    for (const uint32_t number : numbers) {
        text += separator;
        AppendNumber(text, number);
        separator = ",";
    }
    return text;
}

}  // namespace uString
}  // namespace QX_KEL
