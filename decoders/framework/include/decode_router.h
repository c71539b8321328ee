// The decoder router: owns the ordered list of decode units of one decoder,
// numbers their columns, announces added columns to them and, for every
// routed record, picks the unit that decodes it, by the record's kind or by
// its master id. The router's own slots 0 to 14 are the unit operations;
// those that have no routing meaning do nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder_configuration.h"
#include "decoder_unit.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CDecodeRouterIF : public CDecoderUnitIF {
public:
    // 15: rebuilds the router over the units (not owned; they outlive the
    // router) with the decoder's configuration.
    virtual void SetUnits(const std::vector<CDecoderUnitIF*>& units, const DecoderConfiguration* configuration) = 0;
    // 16: the number of columns of all units.
    virtual void GetColumnCount(std::uint32_t* count) = 0;
    // 17: routes a batch of `count` records (9-byte records of kinds 4, 5
    // and 10 first, then at most one record of another kind) into output
    // records at `out`, at most `space` bytes; *written = the bytes written.
    // *noRow is set when the output is only a unit's "no row" marker.
    // `time` is the low 32 bits of the message's time stamp. Returns count.
    // A unit's DecodeError passes through.
    virtual std::uint32_t Route(std::uint32_t count, const std::uint8_t* records, std::uint32_t space,
                                std::uint8_t* out, std::uint32_t* written, bool* noRow, std::uint32_t time) = 0;

    virtual ~CDecodeRouterIF() = default;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
