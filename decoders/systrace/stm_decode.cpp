#include "stm_decode.h"

#include <new>
#include <string>

#include "cpu_info.h"
#include "data_source.h"
#include "decode_router.h"
#include "decoder_errors.h"
#include "decoder_records.h"
#include "device_config_manager.h"
#include "lumenToolsError.h"
#include "packaging_support.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr int kErrorNoRouter = 23;
constexpr std::uint32_t kBufferBytes = 0x10000;
// A raw sample record is built in the staging buffer: its type byte, then
// the sample.
constexpr std::uint32_t kMaxSampleBytes = kBufferBytes - 1;
// Nibble samples of the plain stream; sideband captures deliver 16-bit
// words of four nibbles.
constexpr std::uint32_t kNibbleSampleBits = 4;
constexpr std::uint32_t kSidebandSampleBits = 0;
// NULL nibbles in a row that synchronise a plain stream.
constexpr std::uint32_t kSyncNullRun = 15;

// The low byte of a known number; 0 when the source does not answer.
std::uint32_t FlagOf(bool known, const TracePropertyValue& value)
{
    return known ? (value.number & 0xFF) : 0;
}

}  // namespace

CStmDecode::CStmDecode(std::uint32_t outputGrowth)
    : outputGrowth_(outputGrowth)
{
    try {
        staging_.resize(kBufferBytes);
        controlBuffer_.resize(kBufferBytes);
        sidebandBuffer_.resize(kBufferBytes);
    } catch (const std::bad_alloc&) {
        RaiseDecoderError(kErrorMemory);
    }
    ClearState();
}

CStmDecode::~CStmDecode() = default;

void CStmDecode::SetDeviceConfigManager(CDeviceConfigManager* manager)
{
    configManager_ = manager;
    settingsRead_ = false;
}

void CStmDecode::Init(CDataSourceBillow* dataSource, CpuInfo* cpuInfo, int sampleBytes)
{
    if (sampleBytes > 0 && static_cast<std::uint32_t>(sampleBytes) > kMaxSampleBytes) {
        const std::string text = "Trace Decoder: A sample of " + std::to_string(sampleBytes) +
                                 " bytes does not fit a raw sample record (at most " +
                                 std::to_string(kMaxSampleBytes) + " bytes).";
        LogDecoderError("%s", text.c_str());
        throw Lumen::lumenToolsError(text, Lumen::lumenToolsErrorIF::Error);
    }
    dataSource_ = dataSource;
    cpuInfo_ = cpuInfo;
    sampleBytes_ = sampleBytes > 0 ? static_cast<std::uint32_t>(sampleBytes) : 0;
    atbId_ = ReadAtbId(cpuInfo_);
    Reset();
}

void CStmDecode::Reset()
{
    resetPending_ = true;
    ClearState();
    if (reader_) reader_->Reset();
}

void CStmDecode::ClearState()
{
    ended_ = false;
    synchronised_ = false;
    outputUsed_ = 0;

    queue_.clear();
    open_ = nullptr;
    mastersSeen_.clear();
    masterValid_ = false;
    masterId_ = 0;
    channelValid_ = false;
    channelId_ = 0;
    nibbleCounter_ = 0;
    previousPosition_ = 0;
    carryTime_ = 0;
    rawWordLatch_ = false;
    payload_ = nullptr;

    sidebandOffset_ = 0;
    sidebandBytes_ = 0;
    sidebandWord_ = 0;
    bitIndex_ = 0;
    receiverTime_ = 0;
    lastSidebandTimestamp_ = 0;
    samplesAccounted_ = 0;
    unpairedMarkers_ = 0;
    droppedTime_ = 0;
}

bool CStmDecode::ReadConfigNumber(const char* key, std::uint32_t* value) const
{
    TracePropertyValue property;
    if (!configManager_ || !configManager_->GetProperty(key, property)) return false;
    *value = property.number;
    return true;
}

// Chooses the mode and makes the readers of it.
void CStmDecode::ReadSettings()
{
    LogDecoderMessage("Trace Decoder: SeekRead: DCM setup incomplete");
    settingsRead_ = true;
    router_->Reset();
    std::uint32_t dataFlip = 0;
    if (ReadConfigNumber("STM_data_flip", &dataFlip)) dataFlip &= 0xFF;
    TracePropertyValue sideband;
    const bool sidebandKnown = dataSource_ && dataSource_->GetProperty("STM_has_sideband", sideband);
    const bool hasSideband = FlagOf(sidebandKnown, sideband) == 1;
    mode_ = dataFlip == 1 ? kModeDataFlip : hasSideband ? kModeSideband : kModePlain;

    reader_ = nullptr;
    flipper_.reset();
    packetManager_.reset(new (std::nothrow) PacketManager);
    if (!packetManager_) RaiseDecoderError(kErrorMemory);
    packetManager_->Init(dataSource_, sampleBytes_, hasSideband ? kSidebandSampleBits : kNibbleSampleBits, atbId_);
    const std::uint32_t runValue = 0;
    packetManager_->SetRunValues(1, &runValue);
    reader_ = packetManager_.get();
    if (mode_ == kModeDataFlip) {
        flipper_.reset(new (std::nothrow) CDataFlipper);
        if (!flipper_) RaiseDecoderError(kErrorMemory);
        flipper_->ReadCaptureHead(configManager_);
        flipper_->Bind(packetManager_.get());
        reader_ = flipper_.get();
    }
}

void CStmDecode::ReadRunSettings()
{
    resetPending_ = false;
    std::uint32_t wrapped = 1;  // unknown counts as wrapped
    ReadConfigNumber("STM_Buffer_Wrapped", &wrapped);
    bufferWrapped_ = wrapped == 1;
    if (mode_ != kModeSideband) return;
    struct SidebandSetting {
        const char* key;
        std::uint32_t* value;
        const char* missing;
    };
    const SidebandSetting settings[] = {
        {"STM_RIVO_target_clock_hz", &targetClockHz_,
         "Trace Decoder: Device config manager reported it could not determine Ftarget value."},
        {"STM_RIVO_fprocess_clock_hz", &processClockHz_,
         "Trace Decoder: Device config manager reported it could not determine fprocess value."},
        {"STM_RIVO_target_pins", &targetPins_,
         "Trace Decoder: Device config manager reported it could not determine the RIVO num pins value."},
    };
    for (const SidebandSetting& setting : settings) {
        if (!ReadConfigNumber(setting.key, setting.value)) {
            LogDecoderError("%s", setting.missing);
            RaiseDecoderError(kErrorNotConfigured);
        }
    }
}

void CStmDecode::SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned,
                          std::uint32_t* outputSize, std::uint8_t** output, bool* outputReady, bool* endOfData)
{
    *outputReady = false;
    *endOfData = false;
    if (!router_) RaiseDecoderError(kErrorNoRouter);
    output_ = output;
    outputSize_ = outputSize;
    outputUsed_ = 0;
    if (!settingsRead_) ReadSettings();
    if (resetPending_) ReadRunSettings();

    bool restart = false;
    switch (seekKind) {
        case eTraceSeekStart:
            restart = true;
            ClearState();
            reader_->Seek(DataSeekStart, 0);
            break;
        case eTraceSeekPercentage:
            restart = seekValue == 0;
            ClearState();
            reader_->Seek(DataSeekPercentage, seekValue);
            break;
        case eTraceSeekTPos:
            restart = position.sampleNumber == 0 && position.subPosition == 0;
            ClearState();
            reader_->Seek(DataSeekPosition, position.sampleNumber);
            break;
        case eTraceSeekNextPage:
            if (ended_) {
                *endOfData = true;
                return;
            }
            if (!synchronised_) {
                restart = true;
                ClearState();
                reader_->Seek(DataSeekStart, 0);
            }
            break;
        default: break;
    }
    if (restart) {
        SendControl(kControlStart);
        *outputReady = true;
    }
    if (!synchronised_) {
        if (!Synchronise()) *outputReady = true;
    }
    if (synchronised_) {
        bool parseEnded = false;
        ParsePackets(kMessagesPerCall, &parseEnded);
        if (parseEnded) ended_ = true;
        *outputReady = true;
    }
    if (ended_) {
        SendControl(kControlEnd);
        *outputReady = true;
        *endOfData = true;
    }
    (*output_)[outputUsed_] = kOutputEndOfData;
}

// False when the data ended or was damaged before synchronisation: that is
// reported and the decoding ends.
bool CStmDecode::Synchronise()
{
    int code = 0;
    if (mode_ == kModeDataFlip) {
        synchronised_ = true;
        return true;
    }
    if (mode_ == kModeSideband) {
        code = AlignSideband();
        if (code == 0) nibbleCounter_ = 0;
    } else {
        std::uint32_t nulls = 0;
        while (nulls < kSyncNullRun) {
            std::uint32_t nibble = 0;
            code = ReadSample(&nibble);
            if (code != 0) break;
            nulls = nibble == 0 ? nulls + 1 : 0;
            Advance();
        }
    }
    if (code == 0) {
        synchronised_ = true;
        return true;
    }
    SendControl(code == kCodeEndOfData ? kControlEndedUnsynchronised : kControlDamagedUnsynchronised);
    ended_ = true;
    return false;
}

std::uint32_t CStmDecode::OutputRoom() const
{
    // One byte stays free for the end mark.
    return *outputSize_ > outputUsed_ ? *outputSize_ - outputUsed_ - 1 : 0;
}

void CStmDecode::RouteOnce(std::uint32_t count, const std::uint8_t* records, bool* noRow, std::uint32_t time)
{
    std::uint32_t written = 0;
    router_->Route(count, records, OutputRoom(), *output_ + outputUsed_, &written, noRow, time);
    outputUsed_ += written;
}

void CStmDecode::Route(std::uint32_t count, const std::uint8_t* records, bool* noRow, std::uint32_t time)
{
    for (int retries = 0;; ++retries) {
        try {
            RouteOnce(count, records, noRow, time);
            return;
        } catch (const DecodeError& failure) {
            if (retries == kMaxRouteRetries) break;
            if (failure.code == kDecodeErrorNoRoom)
                EnlargeOutputBuffer(output_, outputSize_, outputUsed_,
                                    static_cast<std::uint64_t>(failure.value) + outputGrowth_);
        } catch (const Lumen::lumenToolsError& failure) {
            LogDecoderError("STM Decoder, caught error: %s ", failure.GetErrorText());
            throw;
        } catch (...) {
            break;
        }
    }
    // The record is given up. The notice goes once: a router that refuses it
    // too leaves nothing more to report.
    std::uint8_t record[kWordRecordBytes];
    record[0] = kRecordStatusWord;
    WriteU64(record + 1, kControlNotRouted);
    bool ignored = false;
    try {
        RouteOnce(1, record, &ignored, 0);
    } catch (const Lumen::lumenToolsError&) {
        throw;
    } catch (...) {
    }
}

void CStmDecode::SendControl(std::uint64_t word)
{
    controlBuffer_[0] = kRecordStatusWord;
    WriteU64(&controlBuffer_[1], word);
    bool noRow = false;
    Route(1, controlBuffer_.data(), &noRow, 0);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
