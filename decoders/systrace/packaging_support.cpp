/*
 * Builds a timestamp record and a message record back to back in a reusable staging buffer, and
 * grows a caller's raw output array. Multi-byte numbers are written least significant byte first,
 * whatever the host's order. A failed allocation is raised as kErrorMemory.
 */
#include "packaging_support.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "cpu_info.h"
#include "decoder_errors.h"
#include "decoder_records.h"

namespace Qx {
namespace Kel {
namespace Trace {

std::uint32_t ReadAtbId(const CpuInfo* cpuInfo)
{
    return cpuInfo ? FindAtbId(*cpuInfo).value_or(0) : 0;
}

// The result points into staging, so it holds only until staging is next resized.
std::uint8_t* StageMessageRecords(std::vector<std::uint8_t>& staging, const MessageRecordFields& fields,
                                  const std::vector<std::uint8_t>& data)
{
    constexpr std::size_t kGrowth = 0x700000;
    // Covers the timestamp record and the message head of at most 9 bytes in front of the data.
    constexpr std::size_t kSlack = 0x1000;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(data.size());
    try {
        while (staging.size() < data.size() + kSlack) staging.resize(staging.size() + kGrowth);
    } catch (const std::bad_alloc&) {
        RaiseDecoderError(kErrorMemory);
    }
    std::uint8_t* records = staging.data();
    // Only the type byte is set here; the rest of this record keeps staging's old bytes.
    records[0] = kRecordTimestamp;
    std::uint8_t* out = records + kWordRecordBytes;
    *out++ = fields.masterValid ? (fields.error ? kRecordFlaggedMessage : kRecordMessage)
                                : (fields.error ? kRecordFlaggedMessageNoMaster : kRecordMessageNoMaster);
    *out++ = fields.masterByte;
    // Present only in flagged records, where it moves all later fields by one byte.
    if (fields.error) *out++ = fields.errorCode;
    *out++ = fields.channelValid ? static_cast<std::uint8_t>(fields.channel) : kMasterNone;
    *out++ = fields.timestampByte;
    for (int i = 0; i < 4; ++i) *out++ = static_cast<std::uint8_t>(dataBytes >> (8 * i));
    std::copy(data.begin(), data.end(), out);
    return records;
}

void WriteU64(std::uint8_t* bytes, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The old array must come from new[], and pointers into it die here.
void EnlargeOutputBuffer(std::uint8_t** output, std::uint32_t* outputSize, std::uint32_t used, std::uint64_t extra)
{
    // Added in 64 bits so that 0xFFFFFFFF + 1 fails the limit test instead of wrapping to 0.
    const std::uint64_t newSize = static_cast<std::uint64_t>(*outputSize) + extra;
    if (newSize > std::numeric_limits<std::uint32_t>::max()) RaiseDecoderError(kErrorMemory);
    std::uint8_t* larger = new (std::nothrow) std::uint8_t[newSize];
    if (!larger) RaiseDecoderError(kErrorMemory);
    std::memcpy(larger, *output, used);
    delete[] * output;
    *output = larger;
    *outputSize = static_cast<std::uint32_t>(newSize);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
