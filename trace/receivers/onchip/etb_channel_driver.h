// The channel driver of one CPU's on-chip trace buffer. It joins the
// transmitter that exports the CPU's trace into the buffer (handed in by the
// caller of AllocateChannel and not owned), the buffer module and, for a
// system-trace CPU, the system trace source module (made by its own module
// factory from the device definitions), and the channel options of an
// options file. It applies the options, starts and stops capture, keeps the
// channel status and follows the CPU's target state.
//
// A channel is a DSP channel unless the CPU's identification word names the
// Arm core family (an Arm channel) or that family's system-trace CPU (a
// system-trace channel, an Arm channel too). A DSP device whose definitions
// set DEV_CHAR_BECK takes its own programming and flush sequences. With the
// ETBTYPE option "Remote-Memory" the buffer is read from memory or a remote
// receiver and the transmitter is not used.
//
// One recursive lock per driver serialises the hardware operations; every
// failure releases it before it leaves. Failures are thrown as
// lumenToolsError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "chip_id_lookup.h"
#include "etb_options.h"
#include "receiver_plugin.h"
#include "uDll.h"
#include "uMutex.h"
#include "xmtr_base.h"

namespace Qx {
namespace Kel {
namespace Trace {

class BaseModule;
class CETBReceiver;
class ETBModule;
class ModuleFactory;

class ETBChannelDriver : public CChannelDriver {
public:
    // Stop-status codes beside ChannelStatus's own.
    static constexpr int32_t kStoppedByTrigger = 17;
    static constexpr int32_t kStoppedWhileRunning = 18;
    static constexpr int32_t kJobModified = 19;

    // The receiver (may be null) answers the CPU's target state; the
    // identifier (may be null) gives the device definitions; both outlive
    // the driver.
    ETBChannelDriver(CETBReceiver* receiver, CChipIdLookup* identifier, const char* cpuName, CXmtrBase* transmitter,
                     int channel);
    ETBChannelDriver(const ETBChannelDriver&) = delete;
    ETBChannelDriver& operator=(const ETBChannelDriver&) = delete;
    // Stops a recording channel and gives the transmitter channel back
    // (errors end that sequence silently), then releases the modules.
    /* 0 */ ~ETBChannelDriver() override;

    /* 1 */ void GetAttribute(const char* name, TraceAttribute& attribute) override;
    /* 2 */ bool GetUserConfiguration() override;
    // Loads the options file ("" for the default options), stopping a
    // channel that records first, applies the options and initialises the
    // channel. A null path throws and changes nothing.
    /* 3 */ void SetConfiguration(const char* settingsPath) override;
    /* 4 */ void StartRecording(uint8_t flag) override;
    /* 5 */ void StopRecording() override;
    // Always throws: a capture cannot be resumed.
    /* 6 */ void ResumeRecording() override;
    /* 7 */ void SaveFile(std::string fileName, int32_t fileType) override;
    /* 8 */ void LoadFile(std::string fileName, uint32_t reserved, int32_t fileType) override;
    /* 9 */ void SeekReadTraceData(uint32_t firstSample, uint32_t sampleCount, uint64_t* buffer,
                                   uint32_t* samplesRead) override;
    /* 10 */ uint32_t GetNumSamples() override;
    /* 11 */ const char* CpuName() override;
    // A stop status until the next start; the status a start leaves once;
    // otherwise the live status.
    /* 12 */ void GetChannelStatus(ChannelStatus& status) override;
    /* 13 */ std::string GetTODStamp(int32_t value, uintptr_t reserved) override;
    // Loads the CPU's device definitions (on every call); the first
    // successful call also reads the CPU's identification word through the
    // target adapter and makes the modules.
    /* 14 */ virtual void InitializeChannel();
    // Stores a stop status of code 11, 17, 18 or 19; any other code does
    // nothing.
    /* 15 */ virtual void SetStopReason(int code);
    void GetProgress(int32_t* kind, int32_t* percent, std::string& step) override;

    // Follows the debugger's target state: a run of the channel's CPU (for
    // a system-trace channel, the first CPU to run) starts capture, its halt
    // (the halt that leaves no CPU running) stops it, when target
    // synchronisation is on. Errors of the start or stop reach the caller.
    void SetTargetState(const char* cpuName, int state);
    // The value of the first option of the id; "" when there is none. The
    // CPU name serves the log only.
    std::string GetOptionValue(const char* cpuName, int id);
    // The status read from the buffer module and the transmitter, storing a
    // stop it finds.
    void GetCurrentChannelStatus(ChannelStatus& status);

private:
    // Options to the transmitter and the buffer module, by channel kind.
    void ApplySettings();
    void ApplyArmSettings();
    void ApplyDspSettings();
    // The sync period of the frame-size option value.
    void ApplyFrameSize(const std::string& value, bool logPeriod);
    // Port width (Arm) or the DSP pins of the pin manager.
    void AllocatePins();
    void ReleasePins();
    void ResetTransmitterStatus();
    // Selects the divide factor 3.0 when the transmitter offers it; the
    // index selected, -1 when none. setDivider false only searches. Any
    // failure throws the export-clock error.
    int SetExportClock(bool setDivider);
    void ProgramBeckChannel();
    void PerformBeckFlush();
    void ProgramChannel();
    // Runs the step of a start; on failure releases the pins and rethrows.
    template <typename Step>
    void StartStep(Step step);
    void ReadHeadPointers();
    bool IsBeckDevice();
    bool IsTargetSyncEnabled() const;
    // The characteristic of the buffer's device definition; "" when not
    // given.
    std::string DeviceCharacteristic(const char* name);
    CXmtrBase& Transmitter();
    bool Unusable() const;
    void StoreStatus(int32_t code, const std::string& text);
    void StoreRecording();
    void StartByTarget();
    void StopByTarget();
    // The value of a numeric attribute, formatted into attributeText_.
    const char* AttributeNumber(uint32_t value);
    // The module's value of the query, 0 without a module or on failure.
    template <typename Query>
    uint32_t ModuleValue(Query query);

    int targetState_ = 2;
    bool allocated_ = false;
    bool initialised_ = false;
    std::string cpuName_;
    int channel_;
    bool arm_ = false;
    bool systemTrace_ = false;
    bool circular_ = true;
    ChannelStatus stored_;
    int bufferType_ = 0;
    CETBReceiver* receiver_;
    CXmtrBase* transmitter_;
    std::unique_ptr<ModuleFactory> factory_;
    ETBModule* buffer_ = nullptr;
    BaseModule* stm_ = nullptr;
    QX_KEL::uMutex lock_;
    QX_KEL::uDll adapterLibrary_;
    NewTgtAccess_t newTgtAccess_ = nullptr;
    int dataPinCount_ = -1;
    int clockPinCount_ = -1;
    int primaryClockPin_ = -1;
    int secondaryClockPin_ = -1;
    bool reverseDataOrder_ = false;
    bool pinsAllocated_ = false;
    bool stopped_ = true;
    bool programmedOnce_ = false;
    ChannelOptionList options_;
    uint32_t idWord_ = 0;
    int traceMode_ = 0;
    std::vector<std::string> runningCpus_;
    int headPresent_[2] = {0, 0};
    int headPointer_[2] = {0, 0};
    bool remoteMemory_ = false;
    bool router_ = false;
    // The samples of the last read from the start of the buffer; emptied by
    // every start of capture.
    std::vector<uint64_t> samples_;
    // A numeric attribute's value, valid until the next GetAttribute.
    char attributeText_[36] = {};
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
