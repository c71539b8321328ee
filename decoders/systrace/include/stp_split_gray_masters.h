// The split-Gray master list of the STP version 2 decoder, as the device
// configuration gives it: masters separated by ";".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {

// Reads each piece as std::stoi does (leading blanks, digits up to the first
// other character) and keeps its low 16 bits. An empty text gives an empty
// list; an empty or non-numeric piece throws std::invalid_argument, a number
// outside int std::out_of_range.
std::vector<uint16_t> ParseSplitGrayMasters(const std::string& text);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
