// The channel driver's life, options, initialisation, status and target
// synchronisation; starting and stopping capture is etb_channel_recording.cpp.
#include "etb_channel_driver.h"

#include <algorithm>

#include "device_numbers.h"
#include "etb_channel_internal.h"
#include "etb_module.h"
#include "etb_receiver.h"
#include "id_layouts.h"
#include "module_factory.h"
#include "onchip_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using QX_KEL::uLogger;

// Builds a channel from its options and device definitions, answers status queries and turns
// target run and halt events into starts and stops. SetConfiguration is the entry: it loads the
// options, applies them and calls InitializeChannel, which makes the modules the other operations
// work on. Until that has succeeded, Unusable keeps status queries and recording away from the
// buffer module. The last known status lives in stored_, while stopped_ tells a live query whether
// a capture may still be running. Target events pass through GetChannelStatus first, so a start or
// stop depends on the channel's present state.
constexpr const char* kAdapterLibrary = "EmuTgtLink";
constexpr const char* kRemoteMemory = "Remote-Memory";

}  // namespace

// Touches no hardware: the modules and the target adapter wait for InitializeChannel. A null CPU
// name becomes an empty string.
ETBChannelDriver::ETBChannelDriver(CETBReceiver* receiver, CChipIdLookup* identifier, const char* cpuName,
                                   CXmtrBase* transmitter, int channel)
    : cpuName_(cpuName != nullptr ? cpuName : ""),
      channel_(channel),
      receiver_(receiver),
      transmitter_(transmitter),
      factory_(std::make_unique<ModuleFactory>(identifier))
{
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: New ETB channel driver for %s, id: %d.", cpuName_.c_str(),
                    channel_);
}

ETBChannelDriver::~ETBChannelDriver()
{
    // A remote-memory channel is run without the transmitter and has nothing to give back. On a
    // driver that was never initialised StopRecording throws at once, so the later steps are
    // skipped and the catch keeps the exception from leaving the destructor, which would end the
    // program.
    if (!remoteMemory_) {
        // Each step needs the one before; the first failure ends the
        // sequence.
        try {
            StopRecording();
            ReleasePins();
            Transmitter().EndTrace(channel_, true);
            ResetTransmitterStatus();
            Transmitter().ShutdownPort(channel_);
            Transmitter().ReleaseChannel(channel_);
        } catch (...) {
            LogOnchipRecord(1, uLogger::kWarning, "ETB Receiver: Channel of %s released without its transmitter.",
                            cpuName_.c_str());
        }
    }
    // Reached for both channel kinds and after a broken-off sequence. The factory still exists
    // here because members are destroyed after the destructor's body.
    factory_->ReleaseModule(buffer_);
    factory_->ReleaseModule(stm_);
}

bool ETBChannelDriver::GetUserConfiguration()
{
    LogOnchipRecord(3, uLogger::kFunction, "ETB Receiver: GetUserConfiguration");
    return false;
}

const char* ETBChannelDriver::CpuName()
{
    LogOnchipRecord(3, uLogger::kFunction, "ETB Receiver: CpuName");
    // Points into the driver's own string, so the caller must not use it after the driver is gone.
    return cpuName_.c_str();
}

void ETBChannelDriver::ResumeRecording()
{
    ThrowChannelError(kChannelDriverTitle, "No resume recording supported.", Lumen::lumenToolsErrorIF::Error);
}

// Searches from the front, so with duplicate ids the earlier entry wins. An option that is missing
// and one stored with an empty value look the same to the caller.
std::string ETBChannelDriver::GetOptionValue(const char* cpuName, int id)
{
    LogOnchipRecord(1, uLogger::kMessage, "ETB Rcvr: calling GetOptionValue option ID=%d.", id);
    LogOnchipRecord(1, uLogger::kMessage, "ETB Rcvr: calling GetOptionValue total options =%d.",
                    static_cast<int>(options_.size()));
    for (const ChannelOption& option : options_) {
        if (option.id == id) {
            return option.value;
        }
    }
    LogOnchipRecord(1, uLogger::kError, "ETB Rcvr: NULL value for CPU=%s & option ID=%d.",
                    cpuName != nullptr ? cpuName : "", id);
    return "";
}

bool ETBChannelDriver::IsTargetSyncEnabled() const
{
    // Goes by position and not by option id: the second entry of the loaded list is the switch. A
    // shorter list means synchronisation is off.
    return options_.size() >= 2 && options_[1].value == "1";
}

std::string ETBChannelDriver::DeviceCharacteristic(const char* name)
{
    // Without a device definition the result is empty, so comparisons with "1" and with "0" both
    // fail and callers take their default path.
    ChipIdEntry* definition = factory_->GetBufferModuleData();
    return definition != nullptr ? definition->GetValueOf(name) : std::string();
}

bool ETBChannelDriver::IsBeckDevice()
{
    // Depends on arm_, which InitializeChannel sets; before that call a channel still counts as a
    // DSP channel.
    return !arm_ && DeviceCharacteristic("DEV_CHAR_BECK") == "1";
}

CXmtrBase& ETBChannelDriver::Transmitter()
{
    // Turns a null transmitter into an error at its first use, so a remote-memory channel can be
    // configured, started and stopped without one.
    if (transmitter_ == nullptr) {
        ThrowChannelError(kReceiverTitle, "No transmitter for the trace channel.", Lumen::lumenToolsErrorIF::Error);
    }
    return *transmitter_;
}

bool ETBChannelDriver::Unusable() const
{
    // Since initialised_ is set after the buffer module is made, a false result also guarantees
    // that buffer_ is not null.
    return !initialised_ || IsTargetNotConnected(targetState_);
}

// Works in stages and sets its ready flags at the very end, so an attempt that throws can simply
// be repeated. The lock object gives the lock back on each throw.
void ETBChannelDriver::InitializeChannel()
{
    QX_KEL::uMutexLock hold(lock_);
    if (!factory_->LoadDeviceDefinitions(cpuName_.c_str())) {
        LogOnchipRecord(1, uLogger::kError,
                        "ETB Receiver: ETB device definitions cannot be loaded. Device not supported.");
        ThrowChannelError(nullptr,
                          "\nRead device ID did not match with the device descriptions available."
                          "\nPossible reasons:"
                          "\n(1) Target is not connected."
                          "\n(2) Trace support for the device is not available in the version of the software.",
                          Lumen::lumenToolsErrorIF::Error);
    }
    // Later calls stop here. The remote or real choice, the memory address and the size are
    // therefore fixed by the options in force at the first successful call.
    if (initialised_) {
        return;
    }
    remoteMemory_ = GetOptionValue(cpuName_.c_str(), eETB_ETBTYPE) == kRemoteMemory;
    LogOnchipRecord(2, uLogger::kMessage, "%s",
                    remoteMemory_ ? "ETB Receiver: Remote Mem mapped" : "ETB Receiver: Real ETB");
    LogOnchipRecord(2, uLogger::kMessage, "ETB Receiver: Initializing Channel Driver...");

    // The function pointer is kept once found, so a repeated attempt after a later failure does
    // not load the library again.
    if (newTgtAccess_ == nullptr) {
        LogOnchipRecord(2, uLogger::kMessage, "ETB Receiver: loading DLL %s.", kAdapterLibrary);
        if (!adapterLibrary_.FindAndLoad(kAdapterLibrary, -1)) {
            LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Cannot load target adapter library. Bad installation.");
            ThrowChannelError(kTraceReceiverTitle, "Cannot load target adapter library. Bad installation.",
                              Lumen::lumenToolsErrorIF::Fatal);
        }
        LogOnchipRecord(2, uLogger::kMessage, "ETB Receiver: Target adapter DLL loaded.");
        newTgtAccess_ = adapterLibrary_.GetFunction<NewTgtAccess_t>("NewTgtAccess");
        if (newTgtAccess_ == nullptr) {
            LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Cannot get target adapter factory. Bad installation.");
            ThrowChannelError(kTraceReceiverTitle, "Cannot get target adapter factory. Bad installation.",
                              Lumen::lumenToolsErrorIF::Fatal);
        }
    }
    LogOnchipRecord(2, uLogger::kMessage, "ETB Receiver: Creating target adapter for %s.", cpuName_.c_str());
    Lumen::TargetAdapter* adapter = nullptr;
    newTgtAccess_(cpuName_.c_str(), &adapter);
    Lumen::ProcessorInfo* description = nullptr;
    if (adapter != nullptr) {
        adapter->GetDeviceInfo(&description);
    }
    // The word is copied out before the adapter is given back, so the description is not used
    // afterwards. Without an adapter or a description, 0 is used and the family test below works
    // on that.
    idWord_ = description != nullptr ? description->GetId() : 0;
    if (adapter != nullptr) {
        // Only the identification word was wanted: the claim goes back.
        if (const auto freeTgtAccess = adapterLibrary_.GetFunction<FreeTgtAccess_t>("FreeTgtAccess")) {
            freeTgtAccess(adapter);
        }
    }
    arm_ = QX_KEL::ProcessorId::kFamily.Get(idWord_) == EvxTrace::CPU_FAMILY_ARM;
    // A system-trace channel has arm_ set too, so code that treats the two Arm kinds differently
    // must test systemTrace_ as well.
    systemTrace_ = arm_ && QX_KEL::ProcessorId::kSubfamily.Get(idWord_) == EvxTrace::CPU_SUBFAMILY_SYSTRACE;

    // An earlier attempt may have made the module and then failed in GetModuleType. Clearing the
    // pointer keeps the destructor from releasing the same module twice if a step below throws.
    factory_->ReleaseModule(buffer_);
    buffer_ = nullptr;
    if (systemTrace_) {
        factory_->ReleaseModule(stm_);
        stm_ = factory_->CreateSTMModule(cpuName_.c_str());
        if (stm_ == nullptr) {
            LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Cannot initialize STM. Invalid or un-connected device.");
            ThrowChannelError(kTraceReceiverTitle, "Cannot initialize STM. Invalid or un-connected device.",
                              Lumen::lumenToolsErrorIF::Fatal);
        }
    }
    LogOnchipRecord(2, uLogger::kMessage, "ETB Receiver: Creating ETB programming module for %s.", cpuName_.c_str());
    const std::string address = GetOptionValue(cpuName_.c_str(), eETB_MEMETB_ADDRESS);
    const std::string size = GetOptionValue(cpuName_.c_str(), eETB_MEMETB_SIZE);
    buffer_ = factory_->CreateETBModule(cpuName_.c_str(), remoteMemory_, address.c_str(), size.c_str());
    if (buffer_ == nullptr) {
        LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Cannot initialize ETB. Invalid or un-connected device.");
        ThrowChannelError(kTraceReceiverTitle, "Cannot initialize ETB. Invalid or un-connected device.",
                          Lumen::lumenToolsErrorIF::Fatal);
    }
    int type = 0;
    buffer_->GetModuleType(type);
    bufferType_ = type;
    router_ = type == kRouterModuleType;
    // Set last on purpose: allocated_ opens ApplySettings and initialised_ opens recording and
    // live status, and both use buffer_ without a null check.
    allocated_ = true;
    initialised_ = true;
}

void ETBChannelDriver::SetConfiguration(const char* settingsPath)
{
    // Held over the whole change; the stop and the initialisation take it again, which needs the
    // lock to be recursive.
    QX_KEL::uMutexLock hold(lock_);
    if (settingsPath == nullptr) {
        LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Invalid (NULL) file name received for control settings.");
        ThrowChannelError(kTraceReceiverTitle, "Invalid (NULL) file name received for control settings.",
                          Lumen::lumenToolsErrorIF::Error);
    }
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Set configuration called file - %s.", settingsPath);
    if (stored_.code == ChannelStatus::kRecording) {
        StopRecording();
        LogOnchipRecord(1, uLogger::kMessage,
                        "ETB Receiver: Apply channel settings called while recording - stopping recording.");
    }
    options_ = ChannelOptionsHandler().Load(settingsPath);
    // On the first configuration this returns at once, because allocated_ is still false, and
    // StartRecording applies the options later. On a reconfiguration they reach the hardware here.
    ApplySettings();
    InitializeChannel();
}

void ETBChannelDriver::StoreStatus(int32_t code, const std::string& text)
{
    // Starts from a fresh status so that nothing of the previous one remains. The three flags set
    // below are the combination GetChannelStatus recognises as a lasting stop.
    stored_ = ChannelStatus();
    stored_.code = code;
    stored_.text = text;
    // Enabled, stopped and data readable.
    stored_.flags[0] = true;
    stored_.flags[1] = true;
    stored_.flags[4] = true;
}

void ETBChannelDriver::StoreRecording()
{
    stored_ = ChannelStatus();
    stored_.code = ChannelStatus::kRecording;
    stored_.text = "Receiver recording trace data";
    // Enabled and recording.
    stored_.flags[0] = true;
    stored_.flags[3] = true;
    // Lets GetCurrentChannelStatus report a running capture again; while stopped_ is true it does
    // not.
    stopped_ = false;
}

void ETBChannelDriver::SetStopReason(int code)
{
    // Records the reason without stopping the hardware. A stored 17 also makes StopRecording leave
    // out EndTrace while the target runs, and a stored 18 or 19 outlasts the reason a live query
    // finds.
    switch (code) {
    case ChannelStatus::kStoppedByUser:
        StoreStatus(code, kUserStopText);
        break;
    case kStoppedByTrigger:
        StoreStatus(code, "Receiver stopped due to trigger");
        break;
    case kStoppedWhileRunning:
        StoreStatus(code, kRunningStopText);
        break;
    case kJobModified:
        StoreStatus(code, "Trace job modified, recording stopped");
        break;
    default:
        break;
    }
}

void ETBChannelDriver::GetChannelStatus(ChannelStatus& status)
{
    // A stop is repeated to every caller. After a start, the first query gets the stored recording
    // status and clears it, and the next one reads the hardware; a stop found there is stored and
    // becomes lasting in turn.
    if (stored_.flags[0] && stored_.flags[1] && stored_.flags[4]) {
        status = stored_;
    } else if (stored_.code == ChannelStatus::kNothing) {
        GetCurrentChannelStatus(status);
    } else {
        status = stored_;
        stored_ = ChannelStatus();
    }
}

void ETBChannelDriver::GetCurrentChannelStatus(ChannelStatus& status)
{
    status = ChannelStatus();
    status.flags[0] = initialised_;
    // Leaves flag 0 as the single hint: set for an initialised channel whose target is
    // disconnected, clear for one not yet initialised.
    if (Unusable()) {
        return;
    }
    QX_KEL::uMutexLock hold(lock_);
    uint32_t bufferStatus = 0;
    bool enabled = false;
    buffer_->ReadStatus(bufferStatus);
    buffer_->IsETBEnable(enabled);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: get current channel status: enabled=%d, status=0x%x",
                    enabled ? 1 : 0, bufferStatus);
    // Taken once, before markStopped overwrites stored_. A stored 19 stays 19 although the buffer
    // reports a trigger, while an 18 first found in this call can still become 17 through the
    // transmitter check below.
    const bool keepStored = stored_.code == kJobModified || stored_.code == kStoppedWhileRunning;
    const auto markStopped = [&](int32_t code, const std::string& text) {
        status.flags[1] = true;
        status.flags[3] = false;
        status.flags[4] = true;
        status.code = keepStored ? stored_.code : code;
        status.text = keepStored ? stored_.text : text;
        stopped_ = true;
        stored_ = status;
    };
    // Complete alone is not enough, the buffer must be disabled too. With the buffer off, status
    // 0x6 is a trigger stop; 0x5 is a user stop with a full buffer, or code 18 if the target is
    // running.
    if ((bufferStatus & kBufferComplete) != 0 && !enabled) {
        if ((bufferStatus & kBufferTriggered) != 0) {
            markStopped(kStoppedByTrigger, "Receiver stopped due to receiver trigger");
        } else if (receiver_ != nullptr && receiver_->GetTargetState(cpuName_.c_str()) == kTargetRunning) {
            markStopped(kStoppedWhileRunning,
                        kRunningStopText);
        } else {
            markStopped(ChannelStatus::kStoppedByUser,
                        std::string(kUserStopText) +
                            ((bufferStatus & kBufferFull) != 0 ? " and trace buffer is full" : ""));
        }
    }
    if (!remoteMemory_) {
        unsigned transmitterStatus = 0;
        Transmitter().GetTraceStatus(channel_, &transmitterStatus);
        if ((transmitterStatus & kTransmitterTriggered) != 0) {
            // A query can thus change the hardware: the trigger ended the trace but the buffer is
            // still on. The flush comes before the disable so that data held in the transmitter
            // can still reach the buffer.
            if (enabled) {
                if (IsBeckDevice()) {
                    PerformBeckFlush();
                } else {
                    unsigned character = 0;
                    Transmitter().GetXmtrCharacter(channel_, &character);
                    if ((character & kFlushAfterTrace) != 0) {
                        Transmitter().FlushBuffer(channel_);
                    }
                }
                buffer_->Disable();
            }
            markStopped(kStoppedByTrigger,
                        arm_ ? "Receiver stopped due to trigger" : "Receiver stopped due to End All Trace");
        }
    }
    // stopped_ starts out true, so a channel that has not been started returns here without a
    // recording code.
    if (stopped_) {
        return;
    }
    LogOnchipRecord(2, uLogger::kMessage, "ETB Rcvr: GetCurrentChannelStatus - eRecordingID");
    status.code = ChannelStatus::kRecording;
    status.flags[0] = true;
    status.flags[3] = true;
    status.text = (bufferStatus & kBufferFull) != 0 ? "Receiver recording trace data. Trace buffer wrapped around."
                                                    : "Receiver recording trace data";
}

void ETBChannelDriver::StartByTarget()
{
    ChannelStatus status;
    GetChannelStatus(status);
    LogOnchipRecord(1, uLogger::kMessage, "ETB Rcvr: Calling Start Recording channel status = %d.", status.code);
    // A target may report pre-run and then running; the second event finds the channel recording
    // and does not start it again.
    if (status.code != ChannelStatus::kRecording) {
        StartRecording(0);
    }
}

void ETBChannelDriver::StopByTarget()
{
    ChannelStatus status;
    GetChannelStatus(status);
    LogOnchipRecord(1, uLogger::kMessage, "ETB Rcvr: Calling Stop Recording channel status = %d.", status.code);
    // A capture that has already ended, by a trigger for instance, is left alone and keeps its
    // stored reason.
    if (status.code == ChannelStatus::kRecording) {
        StopRecording();
    }
}

void ETBChannelDriver::SetTargetState(const char* cpuName, int state)
{
    // Stored before the early return because Unusable and StopRecording rely on it even when
    // synchronisation is off.
    targetState_ = state;
    if (cpuName == nullptr || !IsTargetSyncEnabled()) {
        return;
    }
    if (state == kTargetPreRun || state == kTargetRunning) {
        bool start = false;
        if (systemTrace_) {
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Status is PreRun or Running, cpuname is %s", cpuName);
            // Tested before the name is added. The list gets one entry per event, so pre-run and
            // running of one CPU add it twice and the first alone starts capture.
            start = runningCpus_.empty();
            runningCpus_.emplace_back(cpuName);
        } else {
            LogOnchipRecord(1, uLogger::kMessage,
                            "ETB receiver: Status is PreRun or Running, cpuname is: %s m_cpuName is: %s", cpuName,
                            cpuName_.c_str());
            start = cpuName_ == cpuName;
        }
        if (start) {
            StartByTarget();
        }
    } else if (state == kTargetHalted || state == kTargetHaltedToo) {
        bool stop = false;
        if (systemTrace_) {
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Status is Halt, cpuname is %s", cpuName);
            // Every run of the halted CPU ends; capture stops with the last
            // CPU that ran.
            const auto kept = std::remove(runningCpus_.begin(), runningCpus_.end(), cpuName);
            // With A, A, B in the list, a halt of A leaves B and capture goes on; a halt of B then
            // empties it and stops. A CPU that is not listed removes nothing, so its halt is
            // ignored even when the list is empty.
            stop = kept != runningCpus_.end() && kept == runningCpus_.begin();
            runningCpus_.erase(kept, runningCpus_.end());
        } else {
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Status is Halt, cpuname is: %s m_cpuName is: ",
                            cpuName);
            stop = cpuName_ == cpuName;
        }
        if (stop) {
            StopByTarget();
        }
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
