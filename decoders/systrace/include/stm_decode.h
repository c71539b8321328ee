// The packaging decoder of pin-sampled system trace (STP version 1): reads
// the capture nibble by nibble through the packet manager (or the data
// flipper for byte-flipped captures), synchronises, gathers the packets of
// each master and channel into messages, times them (nibble counts, the
// packets' own timestamps or the receiver's sideband) and routes each
// finished message to the decode units. Runs only inside its caller's calls.
//
// The class is split over three files: stm_decode.cpp (set-up, seeks,
// routing), stm_decode_parser.cpp (packets and messages) and
// stm_decode_sideband.cpp (sideband timing and alignment).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "data_flipper.h"
#include "packaging_decoder.h"
#include "packet_manager.h"

namespace Qx {
namespace Kel {
namespace Trace {

// One message being assembled from a master's packets.
struct StpMessage {
    bool masterValid = false;
    std::uint32_t masterId = 0;
    bool channelValid = false;
    std::uint32_t channelId = 0;
    bool error = false;
    std::uint8_t errorCode = 0;
    std::uint32_t timestampValue = 0;  // the closing packet's 8-bit timestamp
    bool complete = false;
    bool hasTimestampScale = false;
    std::uint32_t timestampScale = 0;
    std::uint64_t position = 0;  // nibble count at the packet that opened it
    // Items, one per data packet: a size byte, then the value, least
    // significant byte first.
    std::vector<std::uint8_t> data;
};

class CStmDecode : public CPackagingDecoderIF {
public:
    enum Mode { kModePlain = 0, kModeDataFlip = 1, kModeSideband = 2 };

    static constexpr std::uint32_t kDefaultOutputGrowth = 0xA000000;
    static constexpr std::uint32_t kMessagesPerCall = 2000;
    static constexpr std::size_t kMaxQueuedMessages = 21;
    static constexpr int kMaxRouteRetries = 11;

    // Control words routed as trace status records.
    static constexpr std::uint64_t kControlStart = 0x4000;
    static constexpr std::uint64_t kControlEnd = 0xC000;
    static constexpr std::uint64_t kControlEndedUnsynchronised = 0x3600000000;
    static constexpr std::uint64_t kControlDamagedUnsynchronised = 0x3800000000;
    static constexpr std::uint64_t kControlNotRouted = 0x200000000;
    static constexpr std::uint64_t kControlUnknownOpcode = 0x70200000000;
    static constexpr std::uint64_t kControlFrontEndFault = 0x70000000000;
    static constexpr std::uint64_t kControlClockEdge = 0xE4000000000;
    static constexpr std::uint64_t kControlDataTransition = 0xE8000000000;

    // Decoder error codes that end a parse (71: the end of the data).
    static constexpr int kCodeCorrupted = 25;
    static constexpr int kCodeBadSequence = 28;
    static constexpr int kCodeNoTiming = 32;
    static constexpr int kCodeMissingEndMarker = 47;
    static constexpr int kCodeAlignmentLost = 48;
    static constexpr int kCodeEndOfData = 71;

    // outputGrowth: the extra room added to the output, beyond what a
    // decode unit reports missing, when the unit finds it full.
    explicit CStmDecode(std::uint32_t outputGrowth = kDefaultOutputGrowth);
    ~CStmDecode() override;
    CStmDecode(const CStmDecode&) = delete;
    CStmDecode& operator=(const CStmDecode&) = delete;

    void SetDeviceConfigManager(CDeviceConfigManager* manager) override;
    void Init(CDataSourceBillow* dataSource, CpuInfo* cpuInfo, int sampleBytes) override;
    void SetRouter(CDecodeRouterIF* router) override { router_ = router; }
    void Reset() override;
    void SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned count,
                  std::uint32_t* outputSize, std::uint8_t** output, bool* outputReady, bool* endOfData) override;

    int DecodeMode() const { return mode_; }
    std::uint32_t AtbId() const { return atbId_; }

private:
    // Driver (stm_decode.cpp).
    void ClearState();
    void ReadSettings();
    void ReadRunSettings();
    bool ReadConfigNumber(const char* key, std::uint32_t* value) const;
    bool Synchronise();
    void Route(std::uint32_t count, const std::uint8_t* records, bool* noRow, std::uint32_t time);
    void SendControl(std::uint64_t word);
    void RouteOnce(std::uint32_t count, const std::uint8_t* records, bool* noRow, std::uint32_t time);
    std::uint32_t OutputRoom() const;

    // Parser (stm_decode_parser.cpp). Functions answering int give a
    // decoder error code, 0 when all went well, kCodeEndOfData at the end.
    int ReadSample(std::uint32_t* value);
    void Advance();
    int ReadNibbles(bool markerCheck, std::uint32_t count, std::uint64_t* value);
    int SkipNullRun(std::uint32_t run, std::uint32_t* genuine);
    void OpenMessage(bool channelValid, std::uint64_t position);
    int SelectMaster(std::uint64_t position);
    int SelectChannel(std::uint64_t position);
    int MasterError(std::uint64_t position);
    int DataPacket(std::uint32_t opcode, std::uint64_t position, bool* closed);
    void AppendData(std::uint32_t bytes, std::uint64_t value, std::uint64_t position);
    int EmitMessages();
    int SendMessage(StpMessage& message);
    int DropOldest();
    void RouteRawRecord(std::uint32_t marker);
    int ParsePackets(std::uint32_t limit, bool* ended);

    // Sideband (stm_decode_sideband.cpp).
    int ReadSidebandWord(std::uint16_t* word);
    int ReadSidebandTimestamp(std::uint64_t* timestamp);
    int FindSidebandTimestamp(std::uint32_t* id);
    int FindAlignmentMarker(std::uint32_t minimumRun, std::uint32_t* id);
    int AlignSideband();
    int MessageTime(const StpMessage& message, std::uint64_t* ticks);
    int CountSidebandTicks(std::uint64_t samples, std::uint64_t* ticks);

    CpuInfo* cpuInfo_ = nullptr;
    CDeviceConfigManager* configManager_ = nullptr;
    CDecodeRouterIF* router_ = nullptr;
    CDataSourceBillow* dataSource_ = nullptr;
    std::uint32_t sampleBytes_ = 0;
    bool settingsRead_ = false;
    std::uint32_t targetClockHz_ = 0;
    std::uint32_t processClockHz_ = 0;
    std::uint32_t targetPins_ = 0;
    std::uint32_t atbId_ = 0;
    int mode_ = kModePlain;
    std::unique_ptr<CDataFlipper> flipper_;
    std::unique_ptr<PacketManager> packetManager_;
    PacketManagerDataAccessIF* reader_ = nullptr;
    bool resetPending_ = true;
    bool ended_ = false;
    bool synchronised_ = false;
    bool bufferWrapped_ = true;
    std::uint8_t** output_ = nullptr;
    std::uint32_t* outputSize_ = nullptr;
    std::uint32_t outputUsed_ = 0;
    std::uint32_t outputGrowth_;
    std::vector<std::uint8_t> staging_;
    std::vector<std::uint8_t> controlBuffer_;
    std::vector<std::uint8_t> sidebandBuffer_;

    // Parser state.
    std::deque<std::unique_ptr<StpMessage>> queue_;
    StpMessage* open_ = nullptr;
    std::set<std::uint32_t> mastersSeen_;
    bool masterValid_ = false;
    std::uint32_t masterId_ = 0;
    bool channelValid_ = false;
    std::uint32_t channelId_ = 0;
    std::uint64_t nibbleCounter_ = 0;
    std::uint64_t previousPosition_ = 0;
    std::uint64_t carryTime_ = 0;
    bool rawWordLatch_ = false;
    const std::uint8_t* payload_ = nullptr;  // of the reader's current item

    // Sideband state.
    std::uint32_t sidebandOffset_ = 0;
    std::uint32_t sidebandBytes_ = 0;
    std::uint16_t sidebandWord_ = 0;
    std::uint32_t bitIndex_ = 0;
    std::uint64_t receiverTime_ = 0;
    std::uint64_t lastSidebandTimestamp_ = 0;
    std::uint64_t samplesAccounted_ = 0;
    std::uint32_t unpairedMarkers_ = 0;
    std::uint64_t droppedTime_ = 0;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
