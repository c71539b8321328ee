// The data source: how a decoder reads the raw trace of one channel, one
// buffer at a time, as a stream of tagged records. Every data source lives in
// a data-source library that exports CreateDataSource (and, where it has one,
// DestroyDataSource); decoders see it only through these interfaces.
//
// The interfaces cross library boundaries: their operations are virtual
// slots in declaration order, so never reorder, insert or remove one. Neither
// has a destructor slot; a data source is released only through its own
// library. Failures are thrown as Qx::Kel::Lumen::lumenToolsError; apart
// from GetProperty's answer no operation returns an error code.
#pragma once

#include <cstdint>
#include <string>

#include "data_record_stream.h"
#include "platform/export.h"
#include "trace_property_value.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CChannelDriver;

// Every text buffer a caller hands to a data source holds this many bytes,
// the terminating zero included.
constexpr std::uint32_t kDataSourceTextBytes = 512;

// Seek types of SeekReadTraceData (not the decoders' own seek kinds).
enum DataSeekType : std::uint32_t {
    DataSeekStart = 1,       // value 0
    DataSeekPercentage = 4,  // value: percentage of the samples, 0 to 100
    DataSeekPosition = 5,    // value: the sample of a trace position
    DataSeekNext = 6,        // value 0: the next page, and every read that completes one
    DataSeekPrevious = 7,    // value 0
};

// SeekReadTraceData writes the record stream of data_record_stream.h.

class QX_EXPORT CDataSource {
public:
    // Prepares the source for a decoder's input width (8 for byte streams);
    // the second value is the decoder's own (system-trace decoders pass the
    // CPU's trace-bus id).
    virtual void Init(std::uint32_t packetBits, std::uint32_t decoderValue) = 0;
    // True when the source answered for the name.
    virtual bool GetProperty(const std::string& name, TracePropertyValue& value) = 0;
    // Positions the read and fills the buffer with records; *bytesWritten is
    // the number of valid bytes. The read position survives between calls.
    virtual void SeekReadTraceData(std::uint32_t seekType, std::uint32_t seekValue, std::uint8_t* buffer,
                                   std::uint32_t bufferSize, std::uint32_t* bytesWritten,
                                   std::uint32_t streamSelector, std::uint32_t traceId) = 0;
    // The raw-data (receiver-status) column: its width in bits (0 when the
    // source has none), a second number decoders do not use, and three texts
    // into caller buffers of kDataSourceTextBytes each.
    virtual void GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name,
                                char* description, char* thirdText) = 0;
    // The zero-terminated text of one raw-data value, into a caller buffer of
    // kDataSourceTextBytes.
    virtual void GetRawDataText(const void* rawValue, char* text) = 0;
    // The number of samples the source can deliver.
    virtual void GetNumSamples(std::uint64_t* count) = 0;

protected:
    ~CDataSource() = default;
};

class QX_EXPORT CDataSourceBillow : public CDataSource {
public:
    // Binds the channel whose samples are read.
    virtual void SetChannelDriver(CChannelDriver* driver) = 0;
    virtual void LoadFile(std::string fileName, std::uint64_t value, std::uint32_t fileType) = 0;
    virtual void SaveFile(std::string fileName, std::uint32_t fileType) = 0;

protected:
    ~CDataSourceBillow() = default;
};

// The exports of a data-source library, bound by name. CreateDataSource takes
// a configuration file name (hosts pass an empty one) and answers null, or
// throws Qx::Kel::Lumen::lumenToolsError, when no source can be made. A
// library that exports DestroyDataSource frees its sources with it.
using CreateDataSourceFunction = CDataSourceBillow* (*)(const char* configurationFile);
using DestroyDataSourceFunction = void (*)(CDataSourceBillow* dataSource);

constexpr const char* kCreateDataSource = "CreateDataSource";
constexpr const char* kDestroyDataSource = "DestroyDataSource";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
