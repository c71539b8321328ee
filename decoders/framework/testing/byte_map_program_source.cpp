/*
 * Serves program bytes to decoder tests from an address-ordered map of ranges. The setters return
 * the object so that a test can chain them, and both read methods end in ReadProgramMemory, which
 * logs the call before it can fail.
 */
#include "decoder_testing/byte_map_program_source.h"

#include <algorithm>
#include <cstring>

namespace DecoderTesting {

ByteMapProgramSource& ByteMapProgramSource::Map(uint64_t address, const std::vector<uint8_t>& bytes)
{
    // Mapping the same start address again replaces the earlier bytes.
    ranges_[address] = bytes;
    return *this;
}

ByteMapProgramSource& ByteMapProgramSource::SetLoadOffset(uint64_t offset)
{
    loadOffset_ = offset;
    return *this;
}

ByteMapProgramSource& ByteMapProgramSource::SetFailing(bool failing)
{
    failing_ = failing;
    return *this;
}

ByteMapProgramSource& ByteMapProgramSource::SetCallLog(bool keep)
{
    keepCalls_ = keep;
    return *this;
}

ByteMapProgramSource& ByteMapProgramSource::SetEndianness(std::optional<uint8_t> byte)
{
    endianness_ = byte;
    return *this;
}

bool ByteMapProgramSource::ReadProgramMemory(uint64_t address, uint32_t byteCount, uint32_t, uint32_t,
                                             uint32_t* status, uint64_t* loadAddress, uint32_t* bytesRead,
                                             uint8_t* buffer)
{
    if (keepCalls_) {
        calls_.push_back(Call{address, byteCount});
    }
    if (status != nullptr) {
        *status = 0;
    }
    if (failing_) {
        return false;
    }
    // upper_bound gives the first range that starts after the address, so the one before it is the
    // only candidate. With ranges at 0x100 and 0x200, address 0x1F0 tries the first at offset
    // 0xF0.
    auto range = ranges_.upper_bound(address);
    if (range == ranges_.begin()) {
        return false;
    }
    --range;
    const uint64_t offset = address - range->first;
    if (offset >= range->second.size()) {
        return false;
    }
    // Asking for 8 bytes at offset 6 of a 10-byte range yields 4.
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(byteCount, range->second.size() - offset));
    std::memcpy(buffer, range->second.data() + offset, count);
    *bytesRead = count;
    *loadAddress = address + loadOffset_;
    return true;
}

bool ByteMapProgramSource::ReadMemory(uint64_t address, uint32_t byteCount, uint32_t* bytesRead, uint8_t* buffer)
{
    uint32_t status = 0;
    uint64_t loadAddress = 0;
    return ReadProgramMemory(address, byteCount, 0, 0, &status, &loadAddress, bytesRead, buffer);
}

}  // namespace DecoderTesting
