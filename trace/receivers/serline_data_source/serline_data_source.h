// The serial-wire receiver's data source: hands the 8-byte samples of the
// bound channel driver's raw trace file to a decoder unchanged, one data
// record per read in the record stream of data_record_stream.h, through a
// chunk buffer of 0xE0000 bytes allocated once. It decodes nothing and keeps
// no copy of the trace beyond one read.
//
// Used by one decoder at a time, without a lock; the channel driver
// serialises its own file access. Failures are thrown as lumenToolsError
// with the title "SerlineDataSource" and severity Error; the channel
// driver's pass on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data_source.h"

namespace Qx {
namespace Kel {
namespace Trace {

class SerlineDataSource : public CDataSourceBillow {
public:
    static constexpr std::uint32_t kChunkBytes = 0xE0000;

    // Fails with "Memory allocation error." when the chunk cannot be had.
    SerlineDataSource();
    virtual ~SerlineDataSource();
    SerlineDataSource(const SerlineDataSource&) = delete;
    SerlineDataSource& operator=(const SerlineDataSource&) = delete;

    // Only 8-bit packets.
    void Init(std::uint32_t packetBits, std::uint32_t decoderValue) override;
    // True with kind 0 for every name: the source has no properties.
    bool GetProperty(const std::string& name, TracePropertyValue& value) override;
    // Seek types 1 (start), 4 (percentage), 5 (position, after a successful
    // Init) and 6 (next); the buffer must hold at least 19 bytes. Reads at
    // most min(0xE0000, bufferSize - 18) bytes of samples and writes their
    // data record and a closing record (7 at the end of the recorded data,
    // else 6) and one zero byte: L + 15 bytes for L bytes of samples.
    void SeekReadTraceData(std::uint32_t seekType, std::uint32_t seekValue, std::uint8_t* buffer,
                           std::uint32_t bufferSize, std::uint32_t* bytesWritten, std::uint32_t streamSelector,
                           std::uint32_t traceId) override;
    // No raw-data column: width 0 and empty texts (null pointers are skipped).
    void GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name, char* description,
                        char* thirdText) override;
    void GetRawDataText(const void*, char*) override {}
    void GetNumSamples(std::uint64_t* count) override;
    // Null is refused; a later driver replaces an earlier one.
    void SetChannelDriver(CChannelDriver* driver) override;
    void LoadFile(std::string fileName, std::uint64_t value, std::uint32_t fileType) override;
    void SaveFile(std::string fileName, std::uint32_t fileType) override;

private:
    // The bound driver; fails before SetChannelDriver.
    CChannelDriver& Driver() const;
    // Reads the chunk at readPosition_ of at most capacity bytes and tells
    // whether the recorded data ended.
    void ReadChunk(std::uint32_t capacity);

    std::uint32_t packetSizeInBits_ = 0;
    std::uint32_t packetBits_ = 0;
    std::unique_ptr<std::uint64_t[]> chunkBuffer_;  // kChunkBytes of samples
    std::uint32_t chunkCapacity_ = kChunkBytes;
    std::uint32_t chunkLength_ = 0;
    std::uint32_t readPosition_ = 0;
    bool endOfData_ = false;
    std::uint32_t deliveredBytes_ = 0;
    CChannelDriver* channelDriver_ = nullptr;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
