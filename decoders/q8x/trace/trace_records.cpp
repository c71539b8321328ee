#include "trace_records.h"

#include "data_record_stream.h"
#include "decoder_errors.h"

namespace q8x {

namespace {

using namespace Qx::Kel::Trace;

// The decoder asks its data source for 8-bit samples: the raw trace bytes.
constexpr DataElementFormat kTraceBytes = DataElementFormat::ForSampleBits(8);

}  // namespace

TraceRecordsEnd ReadTraceRecords(const uint8_t* buffer, uint32_t byteCount, TraceRecordSink& sink)
{
    DataRecordReader records(buffer, byteCount, kTraceBytes);
    DataRecord record;
    for (;;) {
        switch (records.Next(record)) {
            case DataRecordReader::kRecord:
                if (record.type == DataRecordPosition) {
                    sink.OnPosition(record.position);
                } else if (record.type == DataRecordData && record.count > 0) {
                    sink.OnData(record.elements, record.count);
                }
                break;
            case DataRecordReader::kMore: return TraceRecordsEnd::kEndOfBuffer;
            case DataRecordReader::kEnd: return TraceRecordsEnd::kEndOfData;
            case DataRecordReader::kMalformed:
                // Nothing after a broken record can be trusted; the next read
                // goes on.
                LogDecoderError("Trace Decoder: %s; the rest of the read is skipped.", records.Error().c_str());
                return TraceRecordsEnd::kEndOfBuffer;
        }
    }
}

}  // namespace q8x
