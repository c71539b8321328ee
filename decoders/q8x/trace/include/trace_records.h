// The record stream of one data-source read (data_record_stream.h), as the
// vector-DSP decoder takes it: position records name the position of the
// pages that follow, data records carry the raw trace bytes of one page,
// and the read ends with an end-of-buffer or an end-of-data record. Every
// other record is skipped.
#pragma once

#include <cstdint>

namespace q8x {

class TraceRecordSink {
public:
    // A position record: its position.
    virtual void OnPosition(uint32_t position) = 0;
    // The raw trace bytes of one data record (count above 0).
    virtual void OnData(const uint8_t* bytes, uint32_t count) = 0;

protected:
    ~TraceRecordSink() = default;
};

enum class TraceRecordsEnd {
    kEndOfBuffer,  // read on (also after a record that breaks the layout)
    kEndOfData,
};

// Walks the records of `buffer`, of which `byteCount` bytes were written. A
// record that breaks the layout (cut off by the end of the bytes, a data
// record whose length disagrees with its count, no closing record) ends the
// read with the reader's text as a log line; nothing beyond `byteCount` is
// read.
TraceRecordsEnd ReadTraceRecords(const uint8_t* buffer, uint32_t byteCount, TraceRecordSink& sink);

}  // namespace q8x
