// The texts of a 64-bit trace status word: its fields' texts from a text set
// (status_text_set.h) joined by ", " (decoder_records.h lists the fields).
#pragma once

#include <cstdint>
#include <string>

#include "status_text_set.h"

namespace Qx {
namespace Kel {
namespace Trace {

// The status text, fields in table order: "Data not valid" as soon as one
// field is at or above its bound.
std::string StatusWordText(const StatusTextSet& set, std::uint64_t word);
// The same with the fields' long descriptions.
std::string StatusWordDescription(const StatusTextSet& set, std::uint64_t word);
// The status text of a row's cell: stall timing before PC collection, the
// other fields in table order.
std::string StatusWordCellText(const StatusTextSet& set, std::uint64_t word);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
