// Where a decoded row comes from: passed by pointer, 16 bytes, the same in
// the decoder's input (a seek target) and output (one per row).
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {

struct TracePosition {
    std::uint32_t sampleNumber = 0;  // the decoded sample the row belongs to
    std::uint32_t subPosition = 0;   // within the sample; 0 for rows of decode-unit output
    std::uint32_t sampleOffset = 0;  // the row's index within its sample
    std::uint32_t reserved = 0;
};

static_assert(sizeof(TracePosition) == 16, "trace positions cross library boundaries");

// -1, 0 or 1 as a is before, at or after b: by sample number, then by
// sample offset.
inline int CompareTracePositions(const TracePosition& a, const TracePosition& b)
{
    if (a.sampleNumber != b.sampleNumber) {
        return a.sampleNumber < b.sampleNumber ? -1 : 1;
    }
    if (a.sampleOffset != b.sampleOffset) {
        return a.sampleOffset < b.sampleOffset ? -1 : 1;
    }
    return 0;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
