// The STP version 2 packaging decoder: asks the data source for the CPU's
// system trace as nibbles, decodes its packets, gathers the data packets of
// each master and channel into messages and routes every finished message to
// the decode units as a timestamp record and a message record. One
// eTraceSeekStart decodes the whole capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packaging_decoder.h"
#include "stp2_message_table.h"
#include "stp_packet_decoder.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CStm2Decoder : public CPackagingDecoderIF {
public:
    static constexpr std::uint32_t kInputBufferBytes = 0x80000;
    static constexpr std::uint32_t kDefaultOutputGrowth = 0xA000000;
    static constexpr std::uint32_t kMaxPacketsPerCall = 0x4000;
    static constexpr int kMaxEnlargements = 6;

    // outputGrowth: the extra room added to the output when a decode unit
    // finds it full.
    explicit CStm2Decoder(std::uint32_t outputGrowth = kDefaultOutputGrowth);
    ~CStm2Decoder() override;
    CStm2Decoder(const CStm2Decoder&) = delete;
    CStm2Decoder& operator=(const CStm2Decoder&) = delete;

    void SetDeviceConfigManager(CDeviceConfigManager* manager) override { configManager_ = manager; }
    void Init(CDataSourceBillow* dataSource, CpuInfo* cpuInfo, int sampleBytes) override;
    void SetRouter(CDecodeRouterIF* router) override { router_ = router; }
    void Reset() override;
    void SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned count,
                  std::uint32_t* outputSize, std::uint8_t** output, bool* outputReady, bool* endOfData) override;

    // Timestamps passed as they are instead of relative to the previous message.
    void SetGlobalTimestamp(bool global) { globalTimestamps_ = global; }
    // Masters separated by ";", read as std::stoi reads them; errors are
    // thrown to the caller.
    void SetSplitGrayMasters(const std::string& text);

    std::uint32_t AtbId() const { return atbId_; }
    const std::vector<std::uint16_t>& SplitGrayMasters() const { return splitGrayMasters_; }
    // The open messages, for the tests of its bounds.
    const Stp2MessageTable& Messages() const { return messages_; }

private:
    void ResetState();
    void ResetMessages();
    void ReadBuffer(std::uint32_t seekType, std::uint32_t seekValue);
    void WalkInput();
    void DecodeDataRecord(const std::uint8_t* nibbles, std::uint32_t count);
    // Keeps the run's nibbles from `from` on (at most the longest packet's)
    // for the next record.
    void Carry(const std::uint8_t* run, std::uint32_t count, std::uint32_t from);
    void HandlePacket(const StpPacket& packet);
    void AddData(const StpPacket& packet);
    void EndMessage(const StpPacket& packet);
    void RouteMessage(Stp2Message& message);
    void RouteControl(std::uint64_t word);
    void RouteErrorOfMaster(std::uint16_t master, std::uint8_t code);
    void RouteErrorOfAll(std::uint8_t code);
    // Routes the messages holding data of the masters as errors and resets them.
    void RouteErrorMessages(std::uint16_t firstMaster, std::uint16_t lastMaster, std::uint8_t code);
    void RouteMasterlessError(std::uint8_t code);
    void EnlargeOutput(std::uint32_t reached);
    std::uint32_t OutputRoom() const;

    CpuInfo* cpuInfo_ = nullptr;
    CDeviceConfigManager* configManager_ = nullptr;
    CDecodeRouterIF* router_ = nullptr;
    CDataSourceBillow* dataSource_ = nullptr;
    std::uint32_t atbId_ = 0;
    std::vector<std::uint8_t> input_;
    std::uint32_t inputBytes_ = 0;  // what the data source wrote into the input buffer
    std::uint32_t inputPosition_ = 0;
    bool wrapCheckArmed_ = true;
    bool endOfData_ = false;
    bool bufferWrapped_ = false;
    std::uint8_t** output_ = nullptr;
    std::uint32_t* outputSize_ = nullptr;
    std::uint32_t outputUsed_ = 0;
    std::uint32_t outputGrowth_;
    std::vector<std::uint8_t> staging_;
    StpDecoderState* stpState_ = nullptr;
    std::vector<std::uint16_t> splitGrayMasters_;
    std::vector<StpPacket> packets_;
    int resync_ = 1;
    std::uint32_t nibblePosition_ = 0;
    // The nibbles of a packet, or of an ASYNC, that a record's end cut, and
    // the next record's run with them in front.
    std::vector<std::uint8_t> carried_;
    std::vector<std::uint8_t> joined_;
    Stp2MessageTable messages_;
    std::vector<Stp2Message*> errorMessages_;  // the messages an error packet routes
    std::uint64_t timestampBase_ = 0;
    std::uint64_t lastTimestamp_ = 0;
    bool routerSaidNoOutput_ = false;
    bool globalTimestamps_ = false;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
