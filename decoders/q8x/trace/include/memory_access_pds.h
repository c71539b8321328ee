// The program memory the trace decoder reads through: program data sources
// of the session, each registered for an address space (a VMID and a
// context id). A read goes to the sources registered for its address space,
// in registration order, until one reads the bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "memory_access.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CProgramDataSourceCoffIF;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace q8x {

class MemoryAccessPds_t : public MemoryAccess_t {
public:
    // Registers `source` (borrowed) for the address space (vmid, context);
    // several sources may share one. False for a null source or when the
    // entry cannot be made.
    bool AddSource(Qx::Kel::Trace::CProgramDataSourceCoffIF* source, int32_t vmid, int32_t context) noexcept;

    // False for a null buffer (no source is asked), for an address space
    // without a source and when every source of it fails; the out values
    // then keep what the sources left in them. Never throws.
    bool Read(uint64_t address, uint32_t vmid, uint32_t context, uint32_t size, uint64_t* imageLocation,
              uint64_t* byteCount, uint8_t* buffer) override;

private:
    struct Entry {
        int32_t vmid;
        int32_t context;
        Qx::Kel::Trace::CProgramDataSourceCoffIF* source;
    };

    std::vector<Entry> entries_;
};

}  // namespace q8x
