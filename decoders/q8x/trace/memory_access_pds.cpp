#include "memory_access_pds.h"

#include <new>

#include "program_data_source.h"

namespace q8x {

bool MemoryAccessPds_t::AddSource(Qx::Kel::Trace::CProgramDataSourceCoffIF* source, int32_t vmid,
                                  int32_t context) noexcept
{
    if (source == nullptr) {
        return false;
    }
    try {
        entries_.push_back(Entry{vmid, context, source});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool MemoryAccessPds_t::Read(uint64_t address, uint32_t vmid, uint32_t context, uint32_t size,
                             uint64_t* imageLocation, uint64_t* byteCount, uint8_t* buffer)
{
    if (buffer == nullptr) {
        return false;
    }
    for (const Entry& entry : entries_) {
        // The keys are compared as the same 32 bits, whatever their sign.
        if (static_cast<uint32_t>(entry.vmid) != vmid || static_cast<uint32_t>(entry.context) != context) {
            continue;
        }
        uint32_t status = 0;
        uint32_t bytesRead = 0;
        bool read = false;
        try {
            read = entry.source->ReadProgramMemory(address, size, 0, 0, &status, imageLocation, &bytesRead, buffer);
        } catch (...) {
            // A source that fails by throwing fails like one answering false.
            read = false;
        }
        if (read) {
            if (byteCount != nullptr) {
                *byteCount = bytesRead;
            }
            return true;
        }
    }
    return false;
}

}  // namespace q8x
