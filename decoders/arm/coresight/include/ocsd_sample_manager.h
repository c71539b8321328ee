// The sample manager of CoresightDecoder: decodes one ETMv3, PTM or ETMv4
// instruction-trace stream with an OpenCSD decode tree (C API) that runs in
// a worker process (OcsdRemoteTree), reading raw trace block by block from
// the data source and handing the samples its elements make to the column
// table. A worker lost in a block (OpenCSD faulted or hung on it) gives an
// error row at the block's position, and a new worker decodes on from the
// next block.
//
// A block is fed to the tree only as far as the read needs: once the rows
// the read still wants (and the one held back) are buffered, the element
// callback answers OCSD_RESP_WAIT, the tree pauses, and the next read goes
// on from there (a flush, then the rest of the data). So the buffer stays
// near the size of a read whatever the size of the block.
#pragma once

#include <opencsd/c_api/ocsd_c_api_types.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "data_record_stream.h"
#include "dcm_endian_decorator.h"
#include "ocsd_callbacks.h"
#include "ocsd_remote_tree.h"
#include "ocsd_sample_builder.h"
#include "sample_manager.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CProgramDataSourceCoffIF;

class OCSDSampleManager : public Decoder {
public:
    // Block parse result once the data has ended; a block's result is set
    // once its records are all fed.
    static constexpr std::uint32_t kEndOfData = 71;
    // Raw bytes offered to each data-source read.
    static constexpr std::uint32_t kReadBytes = 0x10000;

    OCSDSampleManager();
    ~OCSDSampleManager() override;
    OCSDSampleManager(const OCSDSampleManager&) = delete;
    OCSDSampleManager& operator=(const OCSDSampleManager&) = delete;

    void SetProgramData(DecoderIsaInfo* isaInfo, CProgramDataSource* programData) override;
    void SetDeviceConfigManager(CDeviceConfigManager* manager) override;
    void Init(CDecodeRouterIF* decodeRouter, CDecodeRouterIF* preprocessRouter, CDataSourceBillow* dataSource,
              CBinFmtr* columnTable, DecoderConfiguration* configuration, CpuInfo* cpuInfo,
              int sampleBytes) override;
    void Preprocess(std::uint64_t* firstTimeStamp, std::uint64_t* lastTimeStamp) override;
    CFileCompanion* GetFileCompanion() override { return nullptr; }
    void Reset() override;
    bool SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned count) override;
    void GetInfoText(std::string& text) override;
    bool GetParameter(const std::string& name, TracePropertyValue& value) override;
    CDecodeRouterIF* GetDecodeRouter() override { return nullptr; }

    // Goes on with the records of the last read (the bytes in the raw
    // buffer) from where they stopped, until the builder's row target is
    // ready or the block is used up.
    void ParseDataBlock();
    // Whether the last read's records are not all fed yet.
    bool BlockOpen() const { return blockOpen_; }

    OcsdSampleBuilder& Samples() { return builder_; }
    std::uint32_t TraceId() const { return traceId_; }
    std::uint32_t LastBlockResult() const { return lastBlockResult_; }
    // The decorator around the last configuration manager; null before one.
    CDeviceConfigManager* ConfigManager() const { return configManager_.get(); }

private:
    std::uint32_t Property(const char* key);
    template <typename Config>
    Config EtmV3StyleConfig(ocsd_core_profile_t profile);
    void BuildDecoder(std::uint32_t protocol);
    void ReadBlock(std::uint32_t dataSeekType, std::uint32_t seekValue);
    // The block in hand may still end the trace.
    bool TraceEnded() const { return !blockOpen_ && lastBlockResult_ == kEndOfData; }
    // Feeds the rest of the data record in hand: false when the tree paused.
    bool FeedRecord();
    void CloseBlock(std::uint32_t result);
    // The worker was lost in the block: its error row, and the block ends.
    void LoseBlock();
    std::uint64_t FormatBufferedSamples(std::uint64_t count);

    CProgramDataSourceCoffIF* programData_ = nullptr;
    CDataSourceBillow* dataSource_ = nullptr;
    std::unique_ptr<DCMWithEndianDecorator> configManager_;
    CBinFmtr* columnTable_ = nullptr;
    CpuInfo* cpuInfo_ = nullptr;
    OcsdSampleBuilder builder_;
    std::uint32_t traceId_ = 0;
    OcsdCallbackContext context_;
    OcsdRemoteTree tree_{context_};
    std::vector<std::uint8_t> raw_;
    std::uint32_t bytesRead_ = 0;
    std::uint32_t lastBlockResult_ = 0;
    // The data source's position of the block in hand.
    std::uint32_t blockPosition_ = 0;
    // Where feeding the last read stopped: its records, and the data record
    // in hand with the bytes of it the tree has taken.
    DataRecordReader records_;
    bool blockOpen_ = false;
    const std::uint8_t* recordBytes_ = nullptr;
    std::uint32_t recordSize_ = 0;
    std::uint32_t recordFed_ = 0;
    // The tree answered a wait: it is flushed before it takes more data.
    bool treeWaiting_ = false;
    bool decoderBuilt_ = false;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
