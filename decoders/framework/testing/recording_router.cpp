#include "decoder_testing/recording_router.h"

#include <algorithm>

#include "decoder_records.h"
#include "little_endian.h"

namespace DecoderTesting {

namespace {

using Qx::Kel::Trace::ReadU64;

// A message record's length: kind, master, [error code], channel, timestamp
// byte, 32-bit data length, data.
std::size_t MessageRecordBytes(const std::uint8_t* record)
{
    const std::size_t header = (record[0] == Qx::Kel::Trace::kRecordFlaggedMessage ||
                                record[0] == Qx::Kel::Trace::kRecordFlaggedMessageNoMaster)
                                   ? 5
                                   : 4;
    const std::uint8_t* length = record + header;
    const std::uint32_t dataBytes = length[0] | (length[1] << 8) | (length[2] << 16) | (length[3] << 24);
    return header + 4 + dataBytes;
}

}  // namespace

std::uint32_t RecordingRouter::Route(std::uint32_t count, const std::uint8_t* records, std::uint32_t space,
                                     std::uint8_t* out, std::uint32_t* written, bool* noRow, std::uint32_t time)
{
    *written = 0;
    *noRow = false;
    std::size_t bytes = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t type = records[bytes];
        if (type == Qx::Kel::Trace::kRecordStatusWord || type == Qx::Kel::Trace::kRecordTimestamp)
            bytes += Qx::Kel::Trace::kWordRecordBytes;
        else if (type == Qx::Kel::Trace::kRecordSpecial3)
            bytes += 1 + rawRecordBytes_;
        else
            bytes += MessageRecordBytes(records + bytes);
    }
    const bool message = records[0] == Qx::Kel::Trace::kRecordTimestamp;
    if (message && noRoomThrows_ > 0) {
        --noRoomThrows_;
        throw Qx::Kel::Trace::DecodeError{Qx::Kel::Trace::kDecodeErrorNoRoom, noRoomReached_};
    }
    if (message && thrower_) thrower_();
    ++routed_;
    if (keepBatches_) batches_.push_back({count, std::vector<std::uint8_t>(records, records + bytes), space, time});
    const std::uint32_t output = std::min(outputBytes_, space);
    if (output > 0) {
        std::fill(out, out + output, 0x11);
        out[output - 1] = Qx::Kel::Trace::kOutputEndOfRow;
    }
    *written = output;
    *noRow = message && noRow_;
    return count;
}

std::vector<std::uint64_t> RecordingRouter::ControlWords() const
{
    std::vector<std::uint64_t> words;
    for (const Batch& batch : batches_) {
        if (batch.records[0] == Qx::Kel::Trace::kRecordStatusWord) words.push_back(ReadU64(&batch.records[1]));
    }
    return words;
}

std::vector<RecordingRouter::Message> RecordingRouter::Messages() const
{
    std::vector<Message> messages;
    for (const Batch& batch : batches_) {
        if (batch.records[0] != Qx::Kel::Trace::kRecordTimestamp) continue;
        messages.push_back(
            {ReadU64(&batch.records[1]),
             std::vector<std::uint8_t>(batch.records.begin() + Qx::Kel::Trace::kWordRecordBytes, batch.records.end())});
    }
    return messages;
}

}  // namespace DecoderTesting
