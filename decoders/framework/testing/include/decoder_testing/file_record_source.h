// A data source over a file (or bytes) of raw trace, as a fixed-mode
// decoder's tests and decoder_rows read it: each read serves one block of
// the bytes as a position record (the block's byte offset), one data record
// (the block's bytes, at most the block size and the caller's room, as the
// elements of the sample width given to Init: data_record_stream.h) and an
// end-of-block record; the read that holds the last bytes ends with an
// end-of-data record instead, and a read past them is that record alone.
// Seek types: 1 the first block, 4 the block holding the percentage of the
// bytes given, 5 the block holding the byte offset given, 6 the next block,
// 7 the block before the last one served. Init and SeekReadTraceData are
// recorded ("Init 8 26", "SeekReadTraceData 5 4096").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data_source.h"
#include "decoder_testing/call_journal.h"

namespace DecoderTesting {

class FileRecordSource : public Qx::Kel::Trace::CDataSourceBillow, public JournalingFake {
public:
    static constexpr std::uint32_t kDefaultBlockBytes = 4096;

    explicit FileRecordSource(std::vector<std::uint8_t> bytes, std::uint32_t blockBytes = kDefaultBlockBytes);
    // Throws std::runtime_error when the file cannot be read.
    static std::vector<std::uint8_t> ReadFile(const std::string& path);

    void Init(std::uint32_t packetBits, std::uint32_t traceId) override;
    bool GetProperty(const std::string&, TracePropertyValue&) override { return false; }
    void SeekReadTraceData(std::uint32_t seekType, std::uint32_t seekValue, std::uint8_t* buffer,
                           std::uint32_t bufferSize, std::uint32_t* bytesWritten, std::uint32_t streamSelector,
                           std::uint32_t traceId) override;
    void GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name, char* description,
                        char* thirdText) override;
    void GetRawDataText(const void*, char* text) override { text[0] = '\0'; }
    void GetNumSamples(std::uint64_t* count) override { *count = bytes_.size(); }
    void SetChannelDriver(Qx::Kel::Trace::CChannelDriver*) override {}
    void LoadFile(std::string, std::uint64_t, std::uint32_t) override {}
    void SaveFile(std::string, std::uint32_t) override {}

private:
    std::uint64_t BlockOffset(std::uint32_t seekType, std::uint32_t seekValue) const;

    std::vector<std::uint8_t> bytes_;
    std::uint32_t blockBytes_;
    std::uint64_t lastOffset_ = 0;  // of the block served last
    std::uint64_t nextOffset_ = 0;
    Qx::Kel::Trace::DataElementFormat format_{Qx::Kel::Trace::DataElementFormat::kBytes};
};

}  // namespace DecoderTesting
