// How the managers read a setting's value text from their files and from
// the channel attributes of the live receiver.
#pragma once

#include <cstdint>
#include <string>

namespace Qx {
namespace Kel {
namespace Trace {

// "Integer text": leading blanks, a sign, decimal digits up to the first
// other character (0 when there are none), held within 32 bits.
std::int32_t IntegerText(const std::string& text);
// "Number text": a decimal floating-point number up to the first character
// that does not fit (0 when nothing is readable), truncated toward zero and
// held within 32 bits; not-a-number gives 0.
std::int32_t NumberText(const std::string& text);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
