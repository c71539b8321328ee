// What the packaging decoders share: the CPU's trace-bus id from its chip
// description, the 64-bit fields of their records and the enlargement of the
// caller's output buffer when a decode unit finds it full.
#pragma once

#include <cstdint>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {

struct CpuInfo;

// "DEV_CHAR_ATB_ID" of the CPU's chip description, read as hexadecimal; 0
// when the CPU has no description or the text does not parse.
std::uint32_t ReadAtbId(const CpuInfo* cpuInfo);

// What a message record says of one message.
struct MessageRecordFields {
    bool masterValid = false;
    bool error = false;
    std::uint8_t masterByte = 0;  // written as it is: the caller decides what a message without master shows
    std::uint8_t errorCode = 0;
    bool channelValid = false;
    std::uint32_t channel = 0;
    std::uint8_t timestampByte = 0;
};

// Lays a timestamp record (its value left for the caller, at byte 1) and the
// message record after it (at kWordRecordBytes) into the staging buffer,
// which grows in steps of 0x700000 bytes until the data and 4 KiB of slack
// fit (decoder error 5 when it cannot). Answers the start of the records.
std::uint8_t* StageMessageRecords(std::vector<std::uint8_t>& staging, const MessageRecordFields& fields,
                                  const std::vector<std::uint8_t>& data);

void WriteU64(std::uint8_t* bytes, std::uint64_t value);

// Replaces *output (a new[] buffer of *outputSize bytes, `used` of them
// kept) with one `extra` bytes larger; decoder error 5 when it cannot.
void EnlargeOutputBuffer(std::uint8_t** output, std::uint32_t* outputSize, std::uint32_t used, std::uint64_t extra);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
