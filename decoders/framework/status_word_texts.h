// The texts of a 64-bit trace status word: its fields' texts joined by ", "
// (decoder_records.h lists the fields and their limits).
#pragma once

#include <cstdint>
#include <string>

namespace Qx {
namespace Kel {
namespace Trace {

// The status text, fields in table order: "Data not valid" as soon as one
// field is at or above its limit.
std::string StatusWordText(std::uint64_t word);
// The same with the fields' long descriptions.
std::string StatusWordDescription(std::uint64_t word);
// The status text of a row's cell: stall timing before PC collection, the
// other fields in table order.
std::string StatusWordCellText(std::uint64_t word);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
