// What the pre-processing unit reads of a software message that the target
// program writes into the system trace: the text of a PutMSG message cut
// into segments, and the fields of the meta data in a segment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {

// The message kind whose body is text.
constexpr std::uint32_t kPutMessageKind = 0x81;

// The text segments of the message record's data (the items after the
// record's 8-byte head): a segment ends after LF or CR preceded by "}" and
// is cut at its first NUL. A message that cannot be read further (an item
// size other than 1, 2 or 4, a header word of mixed sizes, an item past the
// announced length) ends quietly: the segments completed so far stand.
std::vector<std::string> MessageSegments(const std::uint8_t* record);

// The value of the key's first occurrence in the segment: after the key and
// one separator character, up to the first "," or "}" from the key on; ""
// when the key does not occur. Throws std::out_of_range when the value
// would start past the end of the segment (the key ends it).
std::string FieldValue(const std::string& segment, const std::string& key);

// Leading blanks, a sign and decimal digits, as far as they go; 0 without
// digits. Clamped to the 32-bit range.
std::int32_t FieldNumber(const std::string& value);

// The statistics-collector segment as lines for the configuration manager's
// reader: "{", each non-empty field that ends with a comma ("/$" and "$/"
// on lines of their own), "}". Empty when the segment does not start with
// "{" or holds no "}".
std::string StatisticsLines(const std::string& segment);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
