#include "receiver_testing/record_stream.h"

#include "data_record_stream.h"

namespace ReceiverTesting {

using namespace Qx::Kel::Trace;

RecordStream ReadRecordStream(const std::uint8_t* buffer, std::uint32_t bytesWritten)
{
    RecordStream stream;
    // Raw trace is a byte stream: a data record's elements are its bytes.
    DataRecordReader reader(buffer, bytesWritten, DataElementFormat(DataElementFormat::kBytes));
    reader.TakeCutHeadsAsTypeBytes();
    std::uint32_t position = 0;
    for (;;) {
        DataRecord record;
        switch (reader.Next(record)) {
            case DataRecordReader::kRecord:
                if (record.type == DataRecordPosition && record.length == kPositionPayloadBytes) {
                    position = record.position;
                } else if (record.type == DataRecordData && record.count != 0) {
                    stream.data.push_back({position, {record.elements, record.elements + record.count}});
                }
                break;
            case DataRecordReader::kMore: stream.end = RecordStreamEnd::kMore; return stream;
            case DataRecordReader::kEnd: stream.end = RecordStreamEnd::kEnd; return stream;
            case DataRecordReader::kMalformed: stream.error = reader.Error(); return stream;
        }
    }
}

}  // namespace ReceiverTesting
