// Builds what the flow-history engine stand-ins read from a trace data
// source: 272-byte history records (outside/FlowEngine/include/flow_engine.h)
// joined into the payloads of data records, cut into buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ArmDecoderTesting {

// The fields a history record carries; the rest of its bytes are 0.
struct HistoryRecordFields {
    std::uint32_t mode = 0;
    std::uint32_t stamp = 0;
    std::uint32_t kind = 0;        // offset 8
    std::uint32_t address = 0;     // offset 12
    std::uint32_t size = 0;        // offset 20
    std::uint32_t value = 0;       // offset 24
    std::uint32_t eventFlags = 0;  // offset 28
    std::uint32_t instructionFlags = 0;  // offset 56
};

class HistoryStreamWriter {
public:
    HistoryStreamWriter& Record(const HistoryRecordFields& fields);
    // Mode 5 with instruction bytes of the size (0 for none).
    HistoryStreamWriter& Instruction(std::uint32_t stamp, std::uint32_t address, std::uint32_t size,
                                     std::uint32_t bytes, std::uint32_t flags = 0);
    // Mode 4, kind 0xFFFF: the flags (event code in bits 0-7) and cycles.
    HistoryStreamWriter& Event(std::uint32_t stamp, std::uint32_t flags, std::uint32_t cycles = 0);
    // Mode 4: a data access (flag bit 0 read, bit 1 write).
    HistoryStreamWriter& Access(std::uint32_t stamp, std::uint32_t flags, std::uint32_t address,
                                std::uint64_t data, std::uint32_t kind = 1);

    std::size_t RecordCount() const;
    // The records joined, as an engine reads them out of the data records:
    // also a raw trace file whose blocks a file data source serves as such.
    const std::vector<std::uint8_t>& Bytes() const { return history_; }
    // The records as data records of up to chunkBytes of history each (so a
    // record may span two), chunksPerBuffer of them a buffer; each buffer
    // ends with a continuation record, the last with the end record.
    std::vector<std::vector<std::uint8_t>> Buffers(std::size_t chunkBytes = 1000, std::size_t chunksPerBuffer = 4) const;

private:
    std::vector<std::uint8_t> history_;
};

}  // namespace ArmDecoderTesting
