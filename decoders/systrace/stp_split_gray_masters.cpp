/*
 * Turns a semicolon-separated list of decimal numbers into 16-bit masters, in text order and with
 * duplicates kept, so "3;17;3" gives {3, 17, 3}. An empty text gives an empty list before any
 * number is parsed.
 */
#include "stp_split_gray_masters.h"

namespace Qx {
namespace Kel {
namespace Trace {

std::vector<uint16_t> ParseSplitGrayMasters(const std::string& text)
{
    std::vector<uint16_t> masters;
    if (text.empty()) return masters;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type separator = text.find(';', start);
        const std::string piece =
            text.substr(start, separator == std::string::npos ? std::string::npos : separator - start);
        masters.push_back(static_cast<uint16_t>(std::stoi(piece)));
        if (separator == std::string::npos) break;
        start = separator + 1;
    }
    return masters;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
