// The channel driver of one CPU whose trace the high-speed capture probe
// records. A capture channel of the process's front end does the capture;
// the driver turns the receiver interface into calls on it and adds the
// named attributes, the status and progress texts, the capture-client
// properties file written from the receiver's channel settings file (with
// the probe pins chosen by the trace pin mapper when the settings name
// none), the target state and halt list the receiver keeps for recording
// together with the target, and the captured samples read back from the
// channel's capture file.
//
// The traced core's kind, which the capture channel is given, comes from the
// identification word of the CPU as the target adapter (EmuTgtLink) reports
// it: 3 for a Cortex-M core, 2 for any other Arm core, 1 for a DSP core, 0
// otherwise.
//
// One re-entrant lock per driver: the attributes, the status, configuration
// and the start and stop hold it. The samples, the progress, the halt list
// and the notifications take none. Failures are thrown as the receiver's
// Error, or a lumenToolsError of the outside libraries passed on.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "channel_settings.h"
#include "receiver_plugin.h"
#include "uMutex.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {
class FrontEnd;
class FrontEndChannel;
}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {

class ReceiverAccess;

class ChannelDriver : public CChannelDriver {
public:
    struct CpuHaltState {
        std::string cpuName;
        bool halted;
    };

    // Makes the capture channel on the front end for the CPU's transmitter.
    // A null receiver, front end or CPU name throws code 3.
    ChannelDriver(ReceiverAccess* receiver, QX_KEL::RIVO::CLIENT::FrontEnd* frontEnd, const char* cpuName,
                  CXmtrBase* transmitter, int32_t transmitterChannel, int32_t allocationValue);
    ChannelDriver(const ChannelDriver&) = delete;
    ChannelDriver& operator=(const ChannelDriver&) = delete;
    // Gives the capture channel back; a failure on the way is swallowed.
    /* 0 */ ~ChannelDriver() override;

    /* 1 */ void GetAttribute(const char* name, TraceAttribute& attribute) override;
    /* 2 */ bool GetUserConfiguration() override;
    // Writes the properties file from the settings file, applies it to the
    // channel and calibrates it.
    /* 3 */ void SetConfiguration(const char* settingsPath) override;
    /* 4 */ void StartRecording(uint8_t flag) override;
    /* 5 */ void StopRecording() override;
    /* 6 */ void ResumeRecording() override;
    // Type 2 a raw file of the samples; 1 and 3 refused; any other type a
    // "BinTraceData" section appended to the caller's trace data file.
    /* 7 */ void SaveFile(std::string fileName, int32_t fileType) override;
    /* 8 */ void LoadFile(std::string fileName, uint32_t reserved, int32_t fileType) override;
    // Waits, in steps of 100 ms, while the upload goes on and the file grows.
    /* 9 */ void SeekReadTraceData(uint32_t firstSample, uint32_t sampleCount, uint64_t* buffer,
                                   uint32_t* samplesRead) override;
    /* 10 */ uint32_t GetNumSamples() override;
    /* 11 */ const char* CpuName() override;
    // Leaves the record as it is while the target is not connected.
    /* 12 */ void GetChannelStatus(ChannelStatus& status) override;
    /* 13 */ std::string GetTODStamp(int32_t value, uintptr_t reserved) override;
    // State 0 restarts the capture, ending the transmission first while the
    // channel records or uploads; any other state does nothing.
    /* 14 */ virtual void NotifySystemStateChange(uint32_t state);
    // Target-state codes: 3, 4 not connected; 5, 6 running; 7, 8 halted.
    /* 15 */ virtual void SetTargetState(uint32_t state);
    // The lowest byte is the flag.
    /* 16 */ virtual void ApplyTraceEnd(uint32_t flag);
    // True also for an empty halt list.
    /* 17 */ virtual bool AreAllCpusHalted();
    // The lowest byte of halted, non-zero meaning halted; one entry per name.
    /* 18 */ virtual void RegisterCpuHalt(const char* cpuName, uint32_t halted);
    /* 19 */ virtual void UnregisterCPU(const char* cpuName);
    /* 20 */ virtual QX_KEL::RIVO::CLIENT::FrontEndChannel* GetFrontEndChannel();
    // Writes the channel's section of the properties file (channel 0 also
    // the global section), keeping the file's other sections; settings
    // takes the record read only when the whole conversion succeeds.
    /* 21 */ virtual void ConvertXmlToFrontEndPropsFile(const char* settingsPath, const char* propsPath);
    void GetProgress(int32_t* kind, int32_t* percent, std::string& step) override;

    const std::string& ShortCpuName() const { return shortCpuName_; }
    int32_t CpuKind() const { return cpuKind_; }
    const std::string& CaptureFilePath() const { return captureFilePath_; }
    uint32_t BufferSize() const { return bufferSize_; }
    const ChannelSettings& Settings() const { return settings_; }
    const std::vector<CpuHaltState>& CpuHaltStates() const { return cpuHaltStates_; }

private:
    static int32_t DetectCpuKind(const std::string& cpuName);
    // "ETB Data Flip Needed": "1" when a tpiu channel's device entries carry
    // the ATB-STP characteristic 1.
    std::string DataFlipNeeded();
    std::string ChannelProperty(const char* name);
    // The properties file in the per-user trace data folder for the settings
    // file; code 6 for a name that is no file name.
    static std::string PropertiesFilePath(const char* settingsPath);
    // The channel's place on the front end, which names its section.
    unsigned ChannelIndex();
    // The "[Global]" section's lines: the probe's data-server address.
    std::string GlobalSection();
    // The pin map of the settings, chosen by the pin mapper when they name
    // none, or checked against the device.
    void ResolvePinMap(ChannelSettings& settings, const std::string& traceType);
    // Up to count samples from the first into the buffer; available is the
    // number of samples in the file.
    uint32_t ReadSamples(uint64_t first, uint32_t count, uint64_t* buffer, uint64_t& available);

    uint32_t targetState_ = 0;
    QX_KEL::uMutex lock_;
    ReceiverAccess* receiver_ = nullptr;
    QX_KEL::RIVO::CLIENT::FrontEnd* frontEnd_ = nullptr;
    QX_KEL::RIVO::CLIENT::FrontEndChannel* channel_ = nullptr;
    std::string cpuName_;
    std::string shortCpuName_;
    std::string attributeValue_;
    std::string captureFilePath_;
    std::vector<CpuHaltState> cpuHaltStates_;
    uint32_t bufferSize_ = 0;
    ChannelSettings settings_;
    CXmtrBase* transmitter_;
    int32_t allocationValue_;
    std::ifstream captureReader_;
    int32_t cpuKind_ = 0;
};

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
