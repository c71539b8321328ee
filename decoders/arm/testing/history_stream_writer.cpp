/*
 * Builds a flow-history stream for tests: the record methods append fixed-size records to one byte
 * array, and Buffers cuts that array into trace buffers. Instruction, Event and Access fill in the
 * fields that their kind of record uses and leave the byte layout to Record. They return the
 * writer, so calls can be chained in stream order.
 */
#include "arm_decoder_testing/history_stream_writer.h"

#include <algorithm>

#include "data_source.h"
#include "decoder_testing/stp_record_writer.h"
#include "flow_engine.h"

namespace ArmDecoderTesting {

namespace {

// Writes the low byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11.
void PutWord(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

HistoryStreamWriter& HistoryStreamWriter::Record(const HistoryRecordFields& fields)
{
    using namespace FlowEngine;
    const std::size_t start = history_.size();
    history_.resize(start + kHistoryRecordBytes, 0);
    // Taken after the resize, which may move the array. Bytes that no field covers stay 0.
    std::uint8_t* record = &history_[start];
    PutWord(record + kModeOffset, fields.mode);
    PutWord(record + kStampOffset, fields.stamp);
    PutWord(record + kKindOffset, fields.kind);
    PutWord(record + kAddressOffset, fields.address);
    PutWord(record + kSizeOffset, fields.size);
    PutWord(record + kValueOffset, fields.value);
    PutWord(record + kEventFlagsOffset, fields.eventFlags);
    PutWord(record + kInstructionFlagsOffset, fields.instructionFlags);
    return *this;
}

HistoryStreamWriter& HistoryStreamWriter::Instruction(std::uint32_t stamp, std::uint32_t address, std::uint32_t size,
                                                      std::uint32_t bytes, std::uint32_t flags)
{
    HistoryRecordFields fields;
    fields.mode = 5;
    fields.stamp = stamp;
    fields.address = address;
    fields.size = size;
    fields.value = bytes;
    fields.instructionFlags = flags;
    return Record(fields);
}

HistoryStreamWriter& HistoryStreamWriter::Event(std::uint32_t stamp, std::uint32_t flags, std::uint32_t cycles)
{
    HistoryRecordFields fields;
    fields.mode = 4;
    fields.stamp = stamp;
    fields.kind = FlowEngine::kEventRecordKind;
    // Cycle-count events carry their count in the size field, where ConvertEvent reads it.
    fields.size = cycles;
    fields.eventFlags = flags;
    return Record(fields);
}

HistoryStreamWriter& HistoryStreamWriter::Access(std::uint32_t stamp, std::uint32_t flags, std::uint32_t address,
                                                 std::uint64_t data, std::uint32_t kind)
{
    HistoryRecordFields fields;
    fields.mode = 4;
    fields.stamp = stamp;
    fields.kind = kind;
    fields.address = address;
    // The data is split as ConvertDataAccess joins it: 0x0000000100000002 puts 2 in the size field
    // and 1 in the value field.
    fields.size = static_cast<std::uint32_t>(data);
    fields.value = static_cast<std::uint32_t>(data >> 32);
    fields.eventFlags = flags;
    return Record(fields);
}

std::size_t HistoryStreamWriter::RecordCount() const
{
    return history_.size() / FlowEngine::kHistoryRecordBytes;
}

// Chunks are cut by bytes and may split a record. For 250 bytes, chunks of 100 and two per buffer,
// the first buffer holds 100 and 100, the second 50. Both arguments must be at least 1, or the
// offset never advances.
std::vector<std::vector<std::uint8_t>> HistoryStreamWriter::Buffers(std::size_t chunkBytes,
                                                                    std::size_t chunksPerBuffer) const
{
    std::vector<std::vector<std::uint8_t>> buffers;
    std::size_t offset = 0;
    // The body runs once even for an empty history, which yields a single buffer with just the end
    // mark.
    do {
        DecoderTesting::StpRecordWriter buffer;
        for (std::size_t chunk = 0; chunk < chunksPerBuffer && offset < history_.size(); ++chunk) {
            const std::size_t bytes = std::min(chunkBytes, history_.size() - offset);
            const std::vector<std::uint8_t> payload(history_.begin() + offset, history_.begin() + offset + bytes);
            buffer.Data(payload);
            offset += bytes;
        }
        if (offset < history_.size())
            buffer.More();
        else
            buffer.End();
        buffers.push_back(buffer.buffer());
    } while (offset < history_.size());
    return buffers;
}

}  // namespace ArmDecoderTesting
