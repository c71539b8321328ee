// Reads the record stream that a data source's SeekReadTraceData wrote into
// a buffer the way a decoder walks it, through the shared reader
// (data_record_stream.h): from offset 0 while bytes remain, a record whose
// head the end of the bytes cuts off is its code byte alone; a position
// record of length 8 sets the position; a data record's bytes, when its count
// is not 0, are raw trace tagged with that position; code 6 and code 7 end the
// walk; every other record is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ReceiverTesting {

// The raw trace of one data record and the position it was tagged with (0
// before the first position record).
struct RecordStreamData {
    std::uint32_t position = 0;
    std::vector<std::uint8_t> bytes;

    bool operator==(const RecordStreamData& other) const
    {
        return position == other.position && bytes == other.bytes;
    }
};

enum class RecordStreamEnd {
    kMore,        // code 6: the page is complete, more may follow with the next read
    kEnd,         // code 7: the trace data has ended
    kOutOfBytes,  // the bytes ran out before a closing record, or a record
                  // reached past them or broke its layout
};

struct RecordStream {
    std::vector<RecordStreamData> data;
    RecordStreamEnd end = RecordStreamEnd::kOutOfBytes;
    std::string error;  // with kOutOfBytes, the reader's text of where and why
};

// Walks the first bytesWritten bytes of the buffer, and never past them.
RecordStream ReadRecordStream(const std::uint8_t* buffer, std::uint32_t bytesWritten);

}  // namespace ReceiverTesting
