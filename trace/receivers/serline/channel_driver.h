// The channel driver of one CPU's serial-wire trace: the target's TPIU sends
// ITM/DWT trace out on its serial-wire output pin, and the debug probe's
// auxiliary COM port delivers it to the host. The driver holds the channel's
// receiver options (serline_channel_options.h) and what they set, the
// recording state, the transmitter through which the trace port is
// programmed (not owned) and the ITM channel map, and answers the
// attributes that decoders ask of the channel. Recording programs the TPIU
// for serial-wire output and runs the collector (uart_data_collector.h) on
// a thread of its own, which copies the probe's COM port into the raw trace
// file until recording stops.
//
// One re-entrant lock per driver serialises configuration, recording, the
// status and the attributes: the host's thread, the trace route's status
// thread and the decoders call the driver at once. An attribute's value text
// stays valid until the calling thread's next GetAttribute on the driver:
// each thread has a text of its own, which no other thread rewrites.
//
// Failures are thrown as lumenToolsError with severity Error.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EmuTgtLink.h"
#include "chip_id_lookup.h"
#include "receiver_plugin.h"
#include "serline_channel_options.h"
#include "uMutex.h"
#include "uThread.h"
#include "uart_data_collector.h"
#include "xmtr_base.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

class Receiver;

// The number of ITM stimulus channels.
constexpr int kItmChannelCount = 32;
// The DWT comparator registers DWT_COMPn, 16 bytes apart.
constexpr uint32_t kDwtComp0Address = 0xE0001020;

class ChannelDriver : public CChannelDriver {
public:
    enum class RecordingState { ReadyToCalibrate, ReadyToRecord, Recording, StoppedByUser };

    // The receiver, the CPU name and the transmitter must be given; the last
    // argument is accepted and not used.
    ChannelDriver(Receiver* receiver, const char* cpuName, CXmtrBase* transmitter, uint32_t transmitterChannel,
                  uint32_t reserved);
    ChannelDriver(const ChannelDriver&) = delete;
    ChannelDriver& operator=(const ChannelDriver&) = delete;
    // Stops recording, shuts the port down and gives the transmitter channel
    // back; nothing that fails on the way leaves the destructor.
    ~ChannelDriver() override;

    void GetAttribute(const char* name, TraceAttribute& attribute) override;
    bool GetUserConfiguration() override;
    // Reads the options file (the defaults for "") and applies it; the
    // channel is then ready to record.
    void SetConfiguration(const char* settingsPath) override;
    // Programs the trace port and starts the collector once the target is
    // connected and the channel configured; a failure leaves no collector
    // and the state as it was. The flag is not used.
    void StartRecording(uint8_t flag) override;
    // Stops the port and the collector; refused while the target runs.
    void StopRecording() override;
    void ResumeRecording() override;
    void SaveFile(std::string fileName, int32_t fileType) override;
    void LoadFile(std::string fileName, uint32_t reserved, int32_t fileType) override;
    void SeekReadTraceData(uint32_t firstSample, uint32_t sampleCount, uint64_t* buffer,
                           uint32_t* samplesRead) override;
    uint32_t GetNumSamples() override;
    const char* CpuName() override;
    // Leaves the record as it is while the target is not connected.
    void GetChannelStatus(ChannelStatus& status) override;
    std::string GetTODStamp(int32_t value, uintptr_t reserved) override;
    void GetProgress(int32_t* kind, int32_t* percent, std::string& step) override;

    virtual void NotifySystemStateChange(uint32_t state);
    // Stores the host's target-state code (3, 4 not connected; 5, 6 running;
    // 7, 8 halted).
    virtual void SetTargetState(uint32_t state);
    // The halt list of the CPUs the receiver reports; nothing else in the
    // driver reads it. Not locked: the receiver's notifications, which keep
    // it, never run at once on one driver.
    virtual void RegisterCpuHalt(const char* cpuName, bool halted);
    virtual void UnregisterCPU(const char* cpuName);

    struct CpuHaltState {
        std::string cpuName;
        bool halted;
    };
    const std::vector<CpuHaltState>& CpuHaltStates() const { return cpuHaltStates_; }

    // Set by the receiver right after construction. The adapter may be null.
    void SetChipIdLookup(CChipIdLookup* chipIdLookup) { chipIdLookup_ = chipIdLookup; }
    void SetAdapter(Lumen::TargetAdapter* adapter) { adapter_ = adapter; }
    void SetProbeKind(uint32_t probeKind) { probeKind_ = probeKind; }

    // What the last configuration set.
    struct Settings {
        uint32_t firmwareVersion = 0;  // a.b.c.d as (a << 24) | (b << 16) | (c << 8) | d
        uint32_t pinProtocol = 2;      // the UART (NRZ) form of the serial-wire output
        double traceClock = 0;         // Hz
        uint32_t prescaler = 0;        // serial bit rate = traceClock / (prescaler + 1)
        uint32_t comPort = 0;
        uint32_t timestampPrescaler = 1;
        bool autoPrescaler = false;
        bool autoTraceClock = false;
    };
    Settings CurrentSettings();
    const std::string& FileTag() const { return fileTag_; }
    const std::string& TraceFilePath() const { return traceFilePath_; }

    // Forgets the ITM channel map; the next ITMChannelType_ attribute reads
    // the map file again.
    void ResetChannelMap();

private:
    void ApplyOptions();
    std::string GetOptionValue(uint32_t id) const;
    // The ITM channel map from "TraceCntrl-itm.ini" in the trace settings
    // folder, or the legacy mapping without the file. Under the lock.
    void LoadItmChannelMap();
    // The ITMChannelType_<n> attribute's kind and value: "1" for a channel
    // of type 1. Under the lock.
    int32_t ItmChannelTypeAttribute(const char* name, std::string& value);
    uint32_t ReadDwtComparator(uint32_t index);
    // Under the lock.
    void StartCollector();
    // The system clock of the target's device kind, the first of the family
    // table (device_ids.h) that the device identifier matches.
    double DetectTraceClock();
    // Asks the collector to stop and waits for its thread to end; then
    // neither is left.
    void StopCollector();
    // Reports and clears a trace export status other than 0.
    void CheckTransmitterStatus();
    bool IsVodaziDevice() const;

    Receiver* receiver_;
    CXmtrBase* transmitter_;
    std::string cpuName_;
    uint32_t transmitterChannel_;
    QX_KEL::uMutex lock_;
    // The collector before its thread, so that the thread, which runs it,
    // goes first.
    std::unique_ptr<UARTDataCollector> collector_;
    std::unique_ptr<QX_KEL::uThread> collectorThread_;
    // The thread was started and not yet waited for.
    bool collectorRunning_ = false;
    std::atomic<uint32_t> targetState_{0};
    RecordingState recordingState_ = RecordingState::ReadyToCalibrate;
    ChannelOptionsList options_;
    Settings settings_;
    std::string fileTag_;
    std::string traceFilePath_;
    std::vector<CpuHaltState> cpuHaltStates_;
    // The value text of the last attribute each thread read.
    std::map<std::thread::id, std::string> attributeValues_;
    CChipIdLookup* chipIdLookup_ = nullptr;
    Lumen::TargetAdapter* adapter_ = nullptr;
    uint32_t probeKind_ = kSwoProbeKindNeither;
    std::string exceptionMapName_ = "MOD_EXCEPTIONMAP";
    int32_t itmChannelTypes_[kItmChannelCount];
    bool itmChannelMapLoaded_ = false;
};

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
