// The record stream of one data-source read, as the vector-DSP decoder
// takes it: position records name the position of the pages that follow,
// data records carry the raw trace bytes of one page, and the read ends
// with an end-of-buffer or an end-of-data record. Every other record is
// skipped by its length.
#pragma once

#include <cstdint>

namespace q8x {

class TraceRecordSink {
public:
    // A position record of 8 bytes: its first word.
    virtual void OnPosition(uint32_t position) = 0;
    // The raw trace bytes of one data record (count above 0).
    virtual void OnData(const uint8_t* bytes, uint32_t count) = 0;

protected:
    ~TraceRecordSink() = default;
};

enum class TraceRecordsEnd {
    kEndOfBuffer,  // read on (also when the records stop short of an end record)
    kEndOfData,
};

// Walks the records of `buffer`, of which `byteCount` bytes were written. A
// data record whose byte count runs past its payload or past the bytes
// written is skipped with a log line; nothing beyond `byteCount` is read.
TraceRecordsEnd ReadTraceRecords(const uint8_t* buffer, uint32_t byteCount, TraceRecordSink& sink);

}  // namespace q8x
