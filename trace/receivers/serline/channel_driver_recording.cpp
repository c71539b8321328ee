// Recording of the serial-wire channel: the trace port programmed through
// the transmitter, the collector started on a thread of its own and stopped
// again, and the target-state operations.
#include <algorithm>
#include <new>

#include "channel_driver.h"
#include "channel_driver_internal.h"
#include "device_clock.h"
#include "device_ids.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

namespace {

using DriverInternal::Fail;
using DriverInternal::kComponent;
using DriverInternal::kMidRangeProbe;
using DriverInternal::Log;
using QX_KEL::uLogger;

constexpr const char* kNoAutomaticClock =
    "Could not determine the System clock frequency automatically. Please set it manually in the receiver "
    "properties.";
constexpr const char* kCollectorNotCreated = "Internal error creating UART data collection object";
constexpr const char* kThreadNotCreated = "Internal error creating UART data collection thread";
// The first firmware of the mid-range probes that takes a break at the end
// of a recording.
constexpr uint32_t kFirstBreakFirmware = 0x01000008;

// A transmitter step that answers other than 0 is logged and fails.
void Require(eResult result, const char* message, const char* failure)
{
    if (result != XMTR_OK) {
        Log().PrintLine(uLogger::kMessage, "%s: %s", kComponent, message);
        Fail(failure);
    }
}

}  // namespace

void ChannelDriver::StartRecording(uint8_t /*flag*/)
{
    if (IsTargetNotConnected(targetState_.load())) {
        Log().PrintLine(uLogger::kMessage, "%s: Cannot start recording unless target is connected", kComponent);
        return;
    }
    const QX_KEL::uMutexLock hold(lock_);
    if (recordingState_ == RecordingState::Recording) {
        Log().PrintLine(uLogger::kMessage, "%s: Cannot start recording since recording is already in progress",
                        kComponent);
        return;
    }
    if (recordingState_ == RecordingState::ReadyToCalibrate) {
        Log().PrintLine(uLogger::kMessage, "%s: Cannot start recording unless caltibration is complete", kComponent);
        return;
    }
    const int channel = static_cast<int>(transmitterChannel_);
    try {
        transmitter_->FlushBuffer(channel);
        transmitter_->ShutdownPort(channel);
        CheckTransmitterStatus();
        // With the automatic prescaler the collector leaves its choice in
        // the settings.
        StartCollector();
        Require(transmitter_->SetFCKDivideFactorEx(channel, static_cast<int>(settings_.prescaler)),
                "Failed to setup TPIU prescalar", "Invalid Prescalar Value");
        Require(transmitter_->SetPinProtocol(channel, static_cast<int>(settings_.pinProtocol)),
                "Failed to setup TPIU pin protocol", "Invalid Pin Protocol");
        Require(transmitter_->SetTimestampPrescale(channel, settings_.timestampPrescaler),
                "Failed to setup timestamping resolution", "Failed to configure timestamping resolution");
        Require(transmitter_->ProgramChannel(channel), "Failed to program TPIU", "Failed to program TPIU");
        Require(transmitter_->EnablePort(channel), "Failed to enable TPIU for tracing",
                "Failed to Enable TPIU for SWO trace");
    } catch (...) {
        StopCollector();
        throw;
    }
    recordingState_ = RecordingState::Recording;
}

void ChannelDriver::StartCollector()
{
    if (collector_ != nullptr) {
        StopCollector();
    }
    if (settings_.autoTraceClock) {
        settings_.traceClock = DetectTraceClock();
        Log().PrintLine(uLogger::kError, "%s: Auto Trace Clock Frequency is %lf", kComponent, settings_.traceClock);
    } else {
        Log().PrintLine(uLogger::kError, "%s: Requested Trace Clock Frequency is %lf", kComponent,
                        settings_.traceClock);
    }
    // Also a clock that is not a number ("nan" in the options).
    if (!(settings_.traceClock > 0)) {
        Fail("Invalid trace clock frequency");
    }
    if (IsVodaziDevice()) {
        exceptionMapName_ = VodaziDevice(chipIdLookup_, adapter_, cpuName_).GetExceptionMapName();
    }
    const bool sendBreakOnStop = probeKind_ == kMidRangeProbe && settings_.firmwareVersion >= kFirstBreakFirmware;

    try {
        collector_ = std::make_unique<UARTDataCollector>(settings_.comPort, settings_.traceClock,
                                                         settings_.autoPrescaler, settings_.prescaler,
                                                         traceFilePath_, sendBreakOnStop);
    } catch (const std::bad_alloc&) {
        Log().PrintLine(uLogger::kError, "%s: %s", kComponent, kCollectorNotCreated);
        Fail(kCollectorNotCreated);
    }
    try {
        collectorThread_ = std::make_unique<QX_KEL::uThread>(collector_.get(), 0, 0);
    } catch (const std::bad_alloc&) {
        collector_.reset();
        Log().PrintLine(uLogger::kError, "%s: %s", kComponent, kThreadNotCreated);
        Fail(kThreadNotCreated);
    }
    // A thread that does not start would leave StopCollector waiting for a
    // collector that never runs.
    if (!collectorThread_->Start()) {
        collectorThread_.reset();
        collector_.reset();
        Log().PrintLine(uLogger::kError, "%s: %s", kComponent, kThreadNotCreated);
        Fail(kThreadNotCreated);
    }
    collectorRunning_ = true;
}

bool ChannelDriver::IsVodaziDevice() const
{
    return chipIdLookup_ != nullptr && chipIdLookup_->MatchDeviceId(kVodaziMarker, kVodaziMarkerMask);
}

double ChannelDriver::DetectTraceClock()
{
    // Without a device identifier no family matches.
    const DeviceIdRow* const end = std::end(kSwoDeviceFamilies);
    const DeviceIdRow* const row =
        chipIdLookup_ == nullptr ? end : std::find_if(std::begin(kSwoDeviceFamilies), end, [this](const DeviceIdRow& r) {
            return chipIdLookup_->MatchDeviceId(r.id, r.mask);
        });
    if (row == end) {
        Fail(kNoAutomaticClock);
    }
    switch (row->family) {
    case DeviceFamily::kVodazi:
        return VodaziDevice(chipIdLookup_, adapter_, cpuName_).GetSystemClock();
    case DeviceFamily::kFernhi:
        return FernhiDevice(chipIdLookup_, adapter_, cpuName_).GetSystemClock();
    case DeviceFamily::kSenseDot:
        return SenseDotDevice(chipIdLookup_, adapter_, cpuName_).GetSystemClock();
    }
    Fail(kNoAutomaticClock);
}

void ChannelDriver::StopCollector()
{
    if (collector_ != nullptr) {
        collector_->Stop();
    }
    if (collectorRunning_) {
        // The collector sees the stop within one read; joining waits for it
        // without spinning.
        collectorThread_->Wait();
        collectorRunning_ = false;
    }
    collectorThread_.reset();
    collector_.reset();
}

void ChannelDriver::CheckTransmitterStatus()
{
    const QX_KEL::uMutexLock hold(lock_);
    unsigned status = 0;
    transmitter_->GetTraceStatus(static_cast<int>(transmitterChannel_), &status);
    if (status != 0) {
        Log().PrintLine(uLogger::kMessage, "%s: Trace export (xmtr) status 0x%x.", kComponent, status);
        transmitter_->ResetTraceStatus(static_cast<int>(transmitterChannel_), status);
    }
}

void ChannelDriver::StopRecording()
{
    const uint32_t targetState = targetState_.load();
    if (IsTargetNotConnected(targetState)) {
        Log().PrintLine(uLogger::kMessage, "%s: Cannot stop recording unless target is connected", kComponent);
        return;
    }
    const QX_KEL::uMutexLock hold(lock_);
    if (recordingState_ != RecordingState::Recording) {
        Log().PrintLine(uLogger::kMessage, "%s: Cannot stop recording as recording has not started yet", kComponent);
        return;
    }
    if (targetState == kTargetRunning) {
        Log().PrintLine(uLogger::kMessage, "%s: Trace cannot be stopped while target is running.", kComponent);
        Fail("Trace cannot be stopped while target is running. Please halt the target.");
    }
    const int channel = static_cast<int>(transmitterChannel_);
    transmitter_->ShutdownPort(channel);
    StopCollector();
    transmitter_->FlushBuffer(channel);
    recordingState_ = RecordingState::StoppedByUser;
    ResetChannelMap();
}

void ChannelDriver::NotifySystemStateChange(uint32_t state)
{
    if (state == kJobModifiedDisableResume) {
        Log().PrintLine(uLogger::kMessage, "%s: state changed to eJOB_MODIFIED_DISABLE_RESUME", kComponent);
    }
}

void ChannelDriver::RegisterCpuHalt(const char* cpuName, bool halted)
{
    if (cpuName == nullptr) {
        return;
    }
    const auto entry = std::find_if(cpuHaltStates_.begin(), cpuHaltStates_.end(),
                                    [cpuName](const CpuHaltState& state) { return state.cpuName == cpuName; });
    if (entry == cpuHaltStates_.end()) {
        cpuHaltStates_.push_back({cpuName, halted});
        return;
    }
    entry->halted = halted;
    if (Log().Level() >= 2) {
        Log().PrintLine(uLogger::kMessage, "%s: modified halt state for %s to %d", kComponent, cpuName,
                        halted ? 1 : 0);
    }
}

void ChannelDriver::UnregisterCPU(const char* cpuName)
{
    if (cpuName == nullptr) {
        return;
    }
    const auto entry = std::find_if(cpuHaltStates_.begin(), cpuHaltStates_.end(),
                                    [cpuName](const CpuHaltState& state) { return state.cpuName == cpuName; });
    if (entry == cpuHaltStates_.end()) {
        return;
    }
    if (Log().Level() >= 2) {
        Log().PrintLine(uLogger::kMessage, "%s: CPU unregistered.", kComponent);
    }
    cpuHaltStates_.erase(entry);
}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
