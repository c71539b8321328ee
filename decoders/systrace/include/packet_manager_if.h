// The packet manager's own face: set-up over a data source and the run
// values whose uniform runs are reported whole.
#pragma once

#include <cstdint>

#include "data_source.h"
#include "packet_manager_data_access_if.h"

namespace Qx {
namespace Kel {
namespace Trace {

class PacketManagerIF : public PacketManagerDataAccessIF {
public:
    virtual std::uint32_t Init(CDataSource* source, std::uint32_t headerBytes, std::uint32_t sampleBits,
                               std::uint32_t atbId) = 0;
    // Keeps at most 16 values; answers how many were kept.
    virtual std::uint32_t SetRunValues(std::uint32_t count, const std::uint32_t* values) = 0;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
