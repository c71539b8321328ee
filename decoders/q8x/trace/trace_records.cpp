#include "trace_records.h"

#include "data_source.h"
#include "decoder_errors.h"

namespace q8x {

namespace {

using namespace Qx::Kel::Trace;

constexpr uint32_t kRecordHeadBytes = 5;  // type byte and 32-bit payload length
constexpr uint32_t kPositionPayloadBytes = 8;
constexpr uint32_t kCountBytes = 4;

uint32_t Word(const uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

TraceRecordsEnd ReadTraceRecords(const uint8_t* buffer, uint32_t byteCount, TraceRecordSink& sink)
{
    uint32_t at = 0;
    while (at < byteCount) {
        const uint8_t type = buffer[at];
        if (type == DataRecordMore) {
            return TraceRecordsEnd::kEndOfBuffer;
        }
        if (type == DataRecordEnd) {
            return TraceRecordsEnd::kEndOfData;
        }
        const uint32_t left = byteCount - at;
        if (left < kRecordHeadBytes) {
            // A record that starts in the last bytes is its type byte alone.
            ++at;
            continue;
        }
        const uint32_t length = Word(buffer + at + 1);
        const uint8_t* payload = buffer + at + kRecordHeadBytes;
        const uint32_t payloadRoom = left - kRecordHeadBytes;
        if (type == DataRecordPosition && length == kPositionPayloadBytes && payloadRoom >= kPositionPayloadBytes) {
            sink.OnPosition(Word(payload));
        } else if (type == DataRecordData && length >= kCountBytes && payloadRoom >= kCountBytes) {
            const uint32_t count = Word(payload);
            const uint32_t bytesAfterCount = (length < payloadRoom ? length : payloadRoom) - kCountBytes;
            if (count > bytesAfterCount) {
                LogDecoderError("Trace Decoder: a data record of %u bytes runs past its %u bytes of payload "
                                "or of the read; skipped.",
                                count, bytesAfterCount);
            } else if (count > 0) {
                sink.OnData(payload + kCountBytes, count);
            }
        }
        if (length > payloadRoom) {
            // The rest of the read belongs to this record: nothing follows.
            return TraceRecordsEnd::kEndOfBuffer;
        }
        at += kRecordHeadBytes + length;
    }
    return TraceRecordsEnd::kEndOfBuffer;
}

}  // namespace q8x
