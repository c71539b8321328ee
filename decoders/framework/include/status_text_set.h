// The texts of a trace status word that a decoder library hands its column
// table (DecoderLibraryStatusTexts, decoder_library_hooks.h): for each field
// of kStatusWordFields its bound and the short and long texts of its values.
// The framework's standard set serves the system-trace and DSP decoders; a
// library whose CPUs read some fields differently starts from it and swaps
// those fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder_records.h"

namespace Qx {
namespace Kel {
namespace Trace {

// The texts of one field value: the short text (value texts and cells) and
// its long description.
struct StatusValueTexts {
    const char* text;
    const char* description;
};

struct StatusFieldTexts {
    // A value at or above the bound makes the whole status "Data not valid".
    std::uint32_t bound;
    // The texts of values 1 to count; a value above count and below the
    // bound is valid and has empty texts.
    const StatusValueTexts* values;
    std::size_t count;
};

template <std::size_t N>
constexpr StatusFieldTexts FieldTexts(std::uint32_t bound, const StatusValueTexts (&values)[N])
{
    return {bound, values, N};
}

// In the order of kStatusWordFields. The decoder error code field takes its
// texts from the library's error table: only its bound is read.
struct StatusTextSet {
    StatusFieldTexts fields[kStatusWordFieldCount];
};

const StatusTextSet& StandardStatusTextSet();

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
