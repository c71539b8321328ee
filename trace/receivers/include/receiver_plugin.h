// The receiver plug-in interface: what a receiver library exports and how the
// host drives it. The host loads the library by base name, binds CreateRcvr
// and DestroyRcvr, asks the receiver for one channel driver per traced CPU and
// configures, starts, stops and reads each channel through its driver.
//
// The classes cross library boundaries as tables of virtual operations: the
// declaration order is the slot order, so never reorder, insert or remove an
// operation. Failures are thrown as Qx::Kel::Lumen::lumenToolsError (or a
// class derived from it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Qx {
namespace Kel {
namespace Trace {

class CDataSource;
class CXmtrBase;

// One attribute answer of a channel. The value text belongs to the driver and
// stays valid until its next GetAttribute.
struct TraceAttribute {
    const char* name;
    // 0 a flag "0"/"1", 1 a flag of the serial-wire kind, 2 a decimal integer,
    // 5 a text, 6 a floating-point number.
    int32_t type;
    const char* value;
};

// The present state of a channel. A driver clears the code and the flags
// before it fills them.
struct ChannelStatus {
    // Channel-status codes (0 to 20) the receivers report.
    static constexpr int32_t kNothing = 0;
    static constexpr int32_t kNotConfigured = 1;
    static constexpr int32_t kRecording = 6;
    static constexpr int32_t kStoppedBufferFull = 8;
    static constexpr int32_t kStoppedByError = 10;
    static constexpr int32_t kStoppedByUser = 11;
    static constexpr int32_t kReadyToRecord = 16;

    // Places of the flags.
    static constexpr int kConfigured = 0;    // every state after a successful configuration
    static constexpr int kCanStart = 1;      // ready to record, and after every stop
    static constexpr int kIdle = 2;          // never set by the package's drivers
    static constexpr int kCanStop = 3;       // while recording
    static constexpr int kDataAvailable = 4; // after every stop

    int32_t code = kNothing;
    std::string text;
    bool flags[5] = {false, false, false, false, false};
};

// The target-state codes of OnTargetStateChange: two of each kind.
constexpr uint32_t kTargetNotConnected = 3;
constexpr uint32_t kTargetNotConnectedToo = 4;
constexpr uint32_t kTargetPreRun = 5;
constexpr uint32_t kTargetRunning = 6;
constexpr uint32_t kTargetHalted = 7;
constexpr uint32_t kTargetHaltedToo = 8;

constexpr bool IsTargetNotConnected(uint32_t state)
{
    return state == kTargetNotConnected || state == kTargetNotConnectedToo;
}

// The one trace-system state code of OnTraceSystemStateChange the receivers
// act on: a trace job was modified, and cannot be resumed.
constexpr uint32_t kJobModifiedDisableResume = 0;

// Notifications of the debugger about its CPUs and the trace system.
class CTargetStateNotification {
public:
    // Target-state codes: 3, 4 not connected; 5 pre-run and 6 running; 7, 8
    // halted.
    virtual void OnTargetStateChange(const char* /*cpuName*/, uint32_t /*state*/) {}
    virtual void OnTraceSystemStateChange(const char* /*cpuName*/, uint32_t /*state*/) {}
    // The program file now loaded on the CPU; receivers ignore it.
    virtual void OnProgramLoaded(const char* /*cpuName*/, const char* /*file*/) {}

protected:
    ~CTargetStateNotification() = default;
};

class CChannelDriver;

// The receiver of one plug-in library. It owns every channel driver it hands
// out; a caller gives one back only through ReleaseChannel.
// The size of each CPU-name buffer of GetAttachedCpuNames, terminator
// included.
constexpr std::size_t kReceiverCpuNameSize = 260;

class CReceiver : public CTargetStateNotification {
public:
    virtual ~CReceiver() {}
    virtual uint32_t GetNumAttachedCpus() = 0;
    // Copies each driver's CPU name into the buffer of the same index, each
    // of kReceiverCpuNameSize bytes: a longer name is cut and every name is
    // terminated. A null array only counts.
    virtual uint32_t GetAttachedCpuNames(char** names) = 0;
    // A new driver for the CPU, driving the transmitter on the given channel.
    virtual CChannelDriver* AllocateChannel(const char* cpuName, CXmtrBase* transmitter, uint32_t transmitterChannel,
                                            uint32_t reserved) = 0;
    // Deletes a driver of this receiver; null does nothing.
    virtual void ReleaseChannel(CChannelDriver* driver) = 0;
    virtual uint32_t GetNumChannels() = 0;
    virtual CDataSource* GetDataSourceForCpuName(const char* cpuName) = 0;
    virtual CChannelDriver* GetChannelDriverForCpuName(const char* cpuName) = 0;
    virtual uint32_t GetNextAvailableChannelNum() = 0;
    virtual uint32_t GetTotalNumPins(uint32_t function) = 0;
    virtual void GetPinsForFunction(uint32_t function, uint32_t* pins, uint32_t count) = 0;
    virtual CDataSource* GetFileDataSource() = 0;
};

class TraceChannelAttributes {
public:
    virtual ~TraceChannelAttributes() {}
    // Fills the record for the name; an unknown or null name is an error.
    virtual void GetAttribute(const char* name, TraceAttribute& attribute) = 0;
};

class CChannelDriverProgress {
public:
    // Sets the first integer to 1, the second to a percentage (0 to 100, -1
    // when unknown) and the text to the step.
    virtual void GetProgress(int32_t* /*kind*/, int32_t* /*percent*/, std::string& /*step*/) {}

protected:
    ~CChannelDriverProgress() = default;
};

// The driver of one trace channel: configure, record, save and read back.
class CChannelDriver : public TraceChannelAttributes, public CChannelDriverProgress {
public:
    // A recording in progress is stopped and the channel freed.
    ~CChannelDriver() override {}
    virtual bool GetUserConfiguration() = 0;
    // Reads and applies the channel's settings file; a null path is an error.
    virtual void SetConfiguration(const char* settingsPath) = 0;
    virtual void StartRecording(uint8_t flag) = 0;
    virtual void StopRecording() = 0;
    virtual void ResumeRecording() = 0;
    virtual void SaveFile(std::string fileName, int32_t fileType) = 0;
    virtual void LoadFile(std::string fileName, uint32_t reserved, int32_t fileType) = 0;
    // Copies captured 64-bit samples into the buffer and stores the count read.
    virtual void SeekReadTraceData(uint32_t firstSample, uint32_t sampleCount, uint64_t* buffer,
                                   uint32_t* samplesRead) = 0;
    virtual uint32_t GetNumSamples() = 0;
    virtual const char* CpuName() = 0;
    virtual void GetChannelStatus(ChannelStatus& status) = 0;
    virtual std::string GetTODStamp(int32_t value, uintptr_t reserved) = 0;
};

// The exports of a receiver library, bound by these exact names.
using CreateRcvrFunction = CReceiver* (*)();
using DestroyRcvrFunction = void (*)(CReceiver*);
constexpr const char kCreateRcvrExport[] = "CreateRcvr";
constexpr const char kDestroyRcvrExport[] = "DestroyRcvr";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
