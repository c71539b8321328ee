// The channel driver's capture: the options applied to the transmitter and
// the buffer module, the pins and the export clock, and the start and stop
// sequences of the channel kinds.
#include <cstdlib>
#include <exception>

#include "base_module.h"
#include "etb_channel_driver.h"
#include "etb_channel_internal.h"
#include "etb_module.h"
#include "etb_receiver.h"
#include "module_factory.h"
#include "onchip_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using Lumen::lumenToolsErrorIF;
using QX_KEL::uLogger;

// Carries a capture from options to hardware and back. A start applies the options, prepares pins
// and transmitter, sets up and enables the buffer, and opens the transmitter port last; a stop
// ends the trace, flushes, shuts the port and then disables the buffer. The first start allocates
// pins and programs the clock, and programmedOnce_ makes later ones flush and shut the port
// instead. StartStep wraps the hardware steps of a start and gives the pins back when one fails. A
// remote-memory channel skips all transmitter work and switches just the buffer module.
constexpr const char* kExportClockFailure = "Unable to set trace export clock.";

// Pin usages and function modes passed to the transmitter.
constexpr ePinUsage kDataPin = static_cast<ePinUsage>(1);
constexpr ePinUsage kPrimaryClockPin = static_cast<ePinUsage>(9);
constexpr ePinUsage kSecondaryClockPin = static_cast<ePinUsage>(10);
// Modes 1 and 3 belong to DSP channels. An ordinary one chooses by the kExportClockMode3 bit of
// the transmitter character, a Beck one by its trace mode characteristic.
constexpr _eTraceMode kFunctionMode1 = static_cast<_eTraceMode>(1);
constexpr _eTraceMode kFunctionMode3 = static_cast<_eTraceMode>(3);
constexpr _eTraceMode kSystemTraceFunctionMode = static_cast<_eTraceMode>(8);
// The two operations bracket the flush in PerformBeckFlush; the one that begins has the higher
// number, so the order cannot be read from the values.
constexpr _eDtfOperation kDtfFlushBegin = static_cast<_eDtfOperation>(4);
constexpr _eDtfOperation kDtfFlushEnd = static_cast<_eDtfOperation>(3);

// Transmitter results 0 to 2 count as success.
bool Failed(eResult result)
{
    // A transmitter that does not provide a call therefore does not make a start fail.
    return result != XMTR_OK && result != XMTR_OK_ALSO && result != XMTR_NOT_PROVIDED;
}

// 1 for "1", 0 for any other value.
int OnOff(const std::string& value)
{
    return value == "1" ? 1 : 0;
}

int Decimal(const std::string& text)
{
    // Reads up to the first character that is not a digit and gives 0 when there is no number:
    // "16" gives 16 and "none" gives 0. For a pin count, 0 makes AllocatePins leave the pins
    // alone.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

void ETBChannelDriver::ApplySettings()
{
    // Before initialisation there is no buffer module to set, and a remote-memory channel takes
    // none of these options.
    if (!allocated_ || remoteMemory_) {
        return;
    }
    const std::string circular = GetOptionValue(cpuName_.c_str(), eETB_CIRCULARBUFFER);
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Setting eETB_CIRCULARBUFFER = %s.", circular.c_str());
    // A missing option means circular. Otherwise the text must contain the word with this capital
    // letter.
    circular_ = circular.empty() || circular.find("Circular") != std::string::npos;
    buffer_->SetCircularMode(circular_);
    // A system-trace channel matches neither branch: of the options, just the circular mode
    // applies to it.
    if (arm_ && !systemTrace_) {
        ApplyArmSettings();
    } else if (!arm_) {
        ApplyDspSettings();
    }
}

void ETBChannelDriver::ApplyArmSettings()
{
    CXmtrBase& transmitter = Transmitter();
    const char* cpu = cpuName_.c_str();
    // Unlike the DSP options, a missing option is written here as off, because OnOff turns an
    // empty text into 0.
    transmitter.StallEnable(channel_, OnOff(GetOptionValue(cpu, eETB_ARM_STALLCPU)));
    transmitter.SetETMTraceCPRT(channel_, OnOff(GetOptionValue(cpu, eETB_ARM_MONITORCPRT)) != 0);
    transmitter.SuppressETMDataOnFIFOFull(channel_, OnOff(GetOptionValue(cpu, eETB_ARM_NODATATRACEONFIFOFULL)) != 0);
    transmitter.SetETMCycleAccurateTracing(channel_, OnOff(GetOptionValue(cpu, eETB_ARM_CYCLEACCURATETRACE)) != 0);
    ApplyFrameSize(GetOptionValue(cpu, eETB_ARM_EXPORTFRAMESIZE), false);
    buffer_->SetTriggerPosition(GetOptionValue(cpu, eETB_ARM_TRACECOLLECTION).c_str());
}

void ETBChannelDriver::ApplyDspSettings()
{
    CXmtrBase& transmitter = Transmitter();
    // "1" switches a feature on, another value off; an empty value leaves
    // the transmitter as it is.
    const auto apply = [&](int id, const char* format, auto&& call) {
        const std::string value = GetOptionValue(cpuName_.c_str(), id);
        // Each format must hold exactly one %s, since the option's value is the sole argument
        // passed with it.
        LogOnchipRecord(1, uLogger::kMessage, format, value.c_str());
        if (!value.empty()) {
            call(OnOff(value));
        }
    };
    apply(eETB_DSP_STALLCPU, "ETB Receiver: Setting eETB_DSP_STALLCPU = %s.",
          [&](int on) { transmitter.StallEnable(channel_, on); });
    // One option drives both stall settings, so the two change together.
    apply(eETB_DSP_DBGMHPISTALLS, "ETB Receiver: Setting eETB_DSP_DBGMHPISTALLS = %s.", [&](int on) {
        transmitter.AllowDBGStall(channel_, on);
        transmitter.AllowHPIStall(channel_, on);
    });
    apply(eETB_DSP_TRACERTI, "ETB Receiver: Setting eETB_DSP_TRACERTI = %s.",
          [&](int on) { transmitter.TraceHPI(channel_, on); });
    apply(eETB_DSP_TRACEEMUHALTS, "ETB Receiver: Setting eETB_DSP_TRACEEMUHALTS= %s.",
          [&](int on) { transmitter.TraceEmulationTiming(channel_, on); });
    const std::string frameSize = GetOptionValue(cpuName_.c_str(), eETB_DSP_EXPORTFRAMESIZE);
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Setting eETB_DSP_EXPORTFRAMESIZE= %s.", frameSize.c_str());
    ApplyFrameSize(frameSize, true);
    apply(eETB_DSP_ENABLEPC, "ETB Receiver: Setting eETB_DSP_ENABLEPC= %s.",
          [&](int on) { transmitter.EnablePCTrace(channel_, on); });
    apply(eETB_DSP_ENABLEREAD, "ETB Receiver: Setting eETB_DSP_ENABLEREAD= %s.",
          [&](int on) { transmitter.EnableMemoryReadTrace(channel_, on); });
    apply(eETB_DSP_ENABLETIME, "ETB Receiver: Setting eETB_DSP_ENABLETIME= %s.",
          [&](int on) { transmitter.EnablePipelineTiming(channel_, on); });
    apply(eETB_DSP_ENABLEWRITE, "ETB Receiver: Setting eETB_DSP_ENABLEWRITE= %s.",
          [&](int on) { transmitter.EnableMemoryWriteTrace(channel_, on); });
}

void ETBChannelDriver::ApplyFrameSize(const std::string& value, bool logPeriod)
{
    const int* periods = nullptr;
    int count = 0;
    Transmitter().GetFrameSyncArray(channel_, &periods, &count);
    // The null pointer and the zero count set above also cover a transmitter that fills in
    // nothing. Any value but the two names leaves the sync period as it is.
    if (periods == nullptr || count <= 0 || (value != "Low" && value != "High")) {
        return;
    }
    // With four periods, "Low" takes entry 3 and "High" entry 0. The count check above keeps the
    // index from becoming -1.
    const int period = value == "Low" ? periods[count - 1] : periods[0];
    if (logPeriod) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Setting SetSyncPeriod = 0x%x.",
                        static_cast<unsigned>(period));
    }
    Transmitter().SetSyncPeriod(channel_, static_cast<unsigned>(period));
}

void ETBChannelDriver::AllocatePins()
{
    CXmtrBase& transmitter = Transmitter();
    // Arm channels get a port width but no pins, so pinsAllocated_ stays false and ReleasePins has
    // nothing to do for them.
    if (arm_) {
        transmitter.SetPortWidth(channel_, systemTrace_ ? 4 : 8);
        return;
    }
    if (pinsAllocated_) {
        return;
    }
    if (factory_->GetBufferModuleData() != nullptr) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Setting flow characteristics.");
        const std::string traceMode = DeviceCharacteristic("DEV_CHAR_TRACEMODE");
        if (!traceMode.empty()) {
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Setting DEV_CHAR_TRACEMODE %s.", traceMode.c_str());
            // Kept in the member because ProgramBeckChannel later compares it with 3 to choose the
            // final function mode.
            traceMode_ = Decimal(traceMode);
            transmitter.SetFunctionMode(channel_, static_cast<_eTraceMode>(traceMode_));
        }
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Setting pin manager.");
        const std::string pinManager = DeviceCharacteristic("DEV_CHAR_PINMANAGER");
        if (pinManager == "1") {
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: DEV_CHAR_PINMANAGER - %s", pinManager.c_str());
            // The entries are const but hold references, so writing through target still changes
            // the driver's own pin members.
            const struct {
                const char* name;
                const char* format;
                int& target;
            } counts[] = {
                {"DEV_CHAR_DATAPINCOUNT", "ETB receiver: DEV_CHAR_DATAPINCOUNT- %s", dataPinCount_},
                {"DEV_CHAR_CLOCKPINCOUNT", "ETB receiver: DEV_CHAR_CLOCKPINCOUNT- %s", clockPinCount_},
                {"DEV_CHAR_PRIMARYCLOCK", "ETB receiver: DEV_CHAR_PRIMARYCLOCK- %s", primaryClockPin_},
                {"DEV_CHAR_SECONDARYCLOCK", "ETB receiver: DEV_CHAR_SECONDARYCLOCK- %s", secondaryClockPin_},
            };
            for (const auto& count : counts) {
                const std::string value = DeviceCharacteristic(count.name);
                // A characteristic that is not given leaves its member alone; the members start at
                // -1.
                if (!value.empty()) {
                    LogOnchipRecord(1, uLogger::kMessage, count.format, value.c_str());
                    count.target = Decimal(value);
                }
            }
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Set Pin manager - Data Pins: %d Clocks: %d.",
                            dataPinCount_, clockPinCount_);
            const std::string order = DeviceCharacteristic("DEV_CHAR_TRACEDATAORDER");
            if (!order.empty()) {
                LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: DEV_CHAR_TRACEDATAORDER- %s", order.c_str());
                reverseDataOrder_ = order == "reverse";
            }
        }
    }
    // Ends here when the device has no pin manager, as the counts are then still -1, and when a
    // count was read as 0. Neither pins nor port width are touched.
    if (dataPinCount_ <= 0 || clockPinCount_ <= 0) {
        return;
    }
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Allocating primary clock pin %d.", primaryClockPin_);
    // If this first pin fails, pinsAllocated_ is still false and no release is tried.
    transmitter.AllocatePin(channel_, kPrimaryClockPin, 0, primaryClockPin_, RECEIVER_TYPE_ON_CHIP);
    // From here on a failed start gives back what was taken.
    pinsAllocated_ = true;
    if (clockPinCount_ == 2) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Allocating secondary clock pin %d.", secondaryClockPin_);
        transmitter.AllocatePin(channel_, kSecondaryClockPin, 0, secondaryClockPin_, RECEIVER_TYPE_ON_CHIP);
    }
    for (int pin = 0; pin < dataPinCount_; ++pin) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Allocating data pin %d.", pin);
        // With four data pins in reverse order, pins 0, 1, 2 and 3 carry bits 3, 2, 1 and 0.
        const int bit = reverseDataOrder_ ? dataPinCount_ - 1 - pin : pin;
        transmitter.AllocatePin(channel_, kDataPin, bit, pin, RECEIVER_TYPE_ON_CHIP);
    }
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Pins allocated.");
    transmitter.SetPortWidth(channel_, dataPinCount_);
}

void ETBChannelDriver::ReleasePins()
{
    // Makes a repeated call harmless, for example from the destructor after a failed start has
    // already released the pins.
    if (!pinsAllocated_) {
        return;
    }
    CXmtrBase& transmitter = Transmitter();
    transmitter.ReleasePin(channel_, primaryClockPin_, RECEIVER_TYPE_ON_CHIP);
    if (clockPinCount_ == 2) {
        transmitter.ReleasePin(channel_, secondaryClockPin_, RECEIVER_TYPE_ON_CHIP);
    }
    for (int pin = 0; pin < dataPinCount_; ++pin) {
        transmitter.ReleasePin(channel_, pin, RECEIVER_TYPE_ON_CHIP);
    }
    // Cleared after the last release, so a release that throws leaves the flag set; StartStep
    // clears it itself in that case.
    pinsAllocated_ = false;
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Pins released.");
}

void ETBChannelDriver::ResetTransmitterStatus()
{
    QX_KEL::uMutexLock hold(lock_);
    unsigned status = 0;
    Transmitter().GetTraceStatus(channel_, &status);
    // Hands back exactly the bits that were read. A trigger bit left from the last capture would
    // make the next live status query report a trigger stop.
    if (status != 0) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Trace export (xmtr) status 0x%x.", status);
        Transmitter().ResetTraceStatus(channel_, status);
    }
}

// Goes through the transmitter's divide factors until it meets 3.0; for 1.0, 2.0, 3.0 it selects
// index 2. Finding none is no error: the caller sees -1 and leaves the function mode alone.
int ETBChannelDriver::SetExportClock(bool setDivider)
{
    int selected = -1;
    eResult result = XMTR_OK;
    try {
        const float* factors = nullptr;
        int count = 0;
        result = Transmitter().GetDivideFactorArray(channel_, &factors, &count);
        // A failed query keeps the loop from running and is reported by the check after the try
        // block.
        for (int index = 0; factors != nullptr && index < count && !Failed(result); ++index) {
            if (factors[index] == 3.0f) {
                selected = index;
                if (setDivider) {
                    // This result replaces that of the query, so a setting that fails is caught by
                    // the same check below.
                    result = Transmitter().SetFCKDivideFactorEx(channel_, index);
                    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: SetFCKDivideFactorEx %d", index);
                }
                break;
            }
        }
    } catch (const lumenToolsErrorIF& error) {
        // The transmitter's own failure of the query or the setting.
        LogOnchipRecord(1, uLogger::kError, "ETB Receiver: %s", error.GetErrorText());
        // Callers see one text for each clock failure; the transmitter's own words go to the log.
        ThrowChannelError(kTraceReceiverTitle, kExportClockFailure, lumenToolsErrorIF::Error);
    }
    if (Failed(result)) {
        LogOnchipRecord(1, uLogger::kError, "ETB Receiver: %s", kExportClockFailure);
        ThrowChannelError(kTraceReceiverTitle, kExportClockFailure, lumenToolsErrorIF::Error);
    }
    return selected;
}

void ETBChannelDriver::ProgramChannel()
{
    // Turns the result code into an exception, which is what StartStep needs to see in order to
    // clean up.
    if (Failed(Transmitter().ProgramChannel(channel_))) {
        ThrowChannelError(kReceiverTitle, "Unable to program trace channel.", lumenToolsErrorIF::Error);
    }
}

// Catches lumenToolsErrorIF and no other type, so another exception passes without the pins being
// released. The final bare throw passes on the step's own error, not one raised while releasing.
template <typename Step>
void ETBChannelDriver::StartStep(Step step)
{
    try {
        step();
    } catch (const lumenToolsErrorIF& error) {
        // A channel without pins, such as an Arm one, keeps programmedOnce_ as it was.
        if (pinsAllocated_) {
            try {
                ReleasePins();
            } catch (const lumenToolsErrorIF& releaseError) {
                LogOnchipRecord(1, uLogger::kError, "ETB receiver: start recording error- %s",
                                releaseError.GetErrorText());
            }
            // The pins are gone: the next start allocates and programs the
            // channel as the first did.
            pinsAllocated_ = false;
            programmedOnce_ = false;
        }
        LogOnchipRecord(1, uLogger::kError, "ETB receiver: start recording error- %s", error.GetErrorText());
        throw;
    }
}

// Takes the lock twice: briefly to drop the cached samples, then for the whole transmitter
// sequence. The recording status is stored at the end, so a start that throws does not report a
// running capture.
void ETBChannelDriver::StartRecording(uint8_t)
{
    if (Unusable()) {
        ThrowChannelError(nullptr, kUnusableText, lumenToolsErrorIF::Error);
    }
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: Begin StartRecording()");
    {
        QX_KEL::uMutexLock hold(lock_);
        // They belong to the previous capture and would be wrong once the buffer fills again.
        samples_.clear();
    }
    if (remoteMemory_) {
        buffer_->Enable();
        StoreRecording();
        return;
    }
    QX_KEL::uMutexLock hold(lock_);
    if (IsBeckDevice()) {
        ProgramBeckChannel();
    } else {
        try {
            LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Apply Settings");
            // Done at every start, since options loaded before the first initialisation have not
            // reached the hardware yet.
            ApplySettings();
            // The export clock is set at the first start of a DSP channel and then kept. System
            // trace needs its function mode set each time.
            if (arm_ || programmedOnce_) {
                if (systemTrace_) {
                    Transmitter().SetFunctionMode(channel_, kSystemTraceFunctionMode);
                }
            } else if (SetExportClock(true) >= 0) {
                unsigned character = 0;
                Transmitter().GetXmtrCharacter(channel_, &character);
                Transmitter().SetFunctionMode(channel_,
                                              (character & kExportClockMode3) != 0 ? kFunctionMode3 : kFunctionMode1);
            }
        } catch (const lumenToolsErrorIF& error) {
            LogOnchipRecord(1, uLogger::kError, "ETB receiver: start recording error when applying settings - %s",
                            error.GetErrorText());
            // Thrown outside StartStep, so pins held from an earlier start stay allocated and
            // programmedOnce_ is unchanged.
            throw;
        }
        StartStep([&] {
            // After the first start the pins are still held, so the channel is emptied and its
            // port shut before it is programmed again.
            if (programmedOnce_) {
                LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Flush transmitter");
                Transmitter().FlushBuffer(channel_);
                LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Shutdown port");
                Transmitter().ShutdownPort(channel_);
            } else {
                LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Allocate pins");
                AllocatePins();
            }
            ResetTransmitterStatus();
            LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Program channel");
            ProgramChannel();
        });
    }
    StartStep([&] {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Disable ETB");
        // The buffer must not be capturing while it is being set up.
        buffer_->Disable();
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Setup ETB");
        buffer_->SetupETB();
    });
    StartStep([&] {
        try {
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: reset and enable ETB");
            buffer_->Reset();
            // The buffer is on before the port opens, so the first exported data finds it ready.
            buffer_->Enable();
            // Set before the port is enabled. If that fails, StartStep takes it back for a channel
            // with pins; without pins, the next start begins with a flush and a port shutdown.
            programmedOnce_ = true;
            if (Failed(Transmitter().EnablePort(channel_))) {
                ThrowChannelError(kTraceReceiverTitle, "Unable to enable trace channel.", lumenToolsErrorIF::Error);
            }
        } catch (const lumenToolsErrorIF&) {
            try {
                // Keeps a failed start from leaving the buffer enabled. An error here is merely
                // logged, so the original one reaches StartStep.
                buffer_->Disable();
            } catch (const lumenToolsErrorIF& disableError) {
                LogOnchipRecord(1, uLogger::kError, "ETB receiver: start recording error- %s",
                                disableError.GetErrorText());
            }
            throw;
        }
    });
    StoreRecording();
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: End StartRecording()");
}

void ETBChannelDriver::ProgramBeckChannel()
{
    ApplySettings();
    StartStep([&] {
        // StartRecording sets programmedOnce_ after the buffer is enabled, so it is still false
        // throughout the first start.
        if (programmedOnce_) {
            Transmitter().FlushBuffer(channel_);
            Transmitter().ShutdownPort(channel_);
        } else {
            AllocatePins();
        }
        ResetTransmitterStatus();
        // The channel is programmed in mode 1 first. It moves to mode 3 below if the divide factor
        // 3.0 is offered and the device's trace mode is 3.
        Transmitter().SetFunctionMode(channel_, kFunctionMode1);
        ProgramChannel();
        // The divider is written at the first start; later starts just look whether the factor is
        // there, because the mode still depends on it.
        if (SetExportClock(!programmedOnce_) >= 0 && traceMode_ == 3) {
            Transmitter().SetFunctionMode(channel_, kFunctionMode3);
        }
        if (programmedOnce_) {
            Transmitter().EndTrace(channel_, true);
        }
    });
}

void ETBChannelDriver::PerformBeckFlush()
{
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Perform Beck flush");
    // Runs on a stop and on a trigger found by a status query. It leaves the channel in mode 1,
    // and ProgramBeckChannel chooses the mode anew at the next start.
    Transmitter().SetFunctionMode(channel_, kFunctionMode1);
    ProgramChannel();
    Transmitter().DtfOperation(channel_, kDtfFlushBegin);
    unsigned character = 0;
    Transmitter().GetXmtrCharacter(channel_, &character);
    if ((character & kFlushAfterTrace) != 0) {
        Transmitter().FlushBuffer(channel_);
    }
    Transmitter().DtfOperation(channel_, kDtfFlushEnd);
}

void ETBChannelDriver::StopRecording()
{
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: Begin StopRecording()");
    if (Unusable()) {
        ThrowChannelError(nullptr, kUnusableText, lumenToolsErrorIF::Error);
    }
    // Receives a status nobody reads: GetCurrentChannelStatus is called for what it stores in the
    // driver.
    ChannelStatus scratch;
    if (remoteMemory_) {
        buffer_->Disable();
        stopped_ = true;
        if (systemTrace_) {
            ReadHeadPointers();
        }
        GetCurrentChannelStatus(scratch);
        return;
    }
    QX_KEL::uMutexLock hold(lock_);
    // A trace already ended by a trigger needs no second end while the target runs. With code 17
    // stored and the target halted, EndTrace is still sent.
    if (!(targetState_ == kTargetRunning && stored_.code == kStoppedByTrigger)) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: User stopped recording, applying trace end");
        Transmitter().EndTrace(channel_, false);
    }
    if (IsBeckDevice() && !systemTrace_) {
        PerformBeckFlush();
    } else {
        unsigned character = 0;
        Transmitter().GetXmtrCharacter(channel_, &character);
        if ((character & kFlushAfterTrace) != 0) {
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Flush Xmtr if required");
            Transmitter().FlushBuffer(channel_);
        }
        // System trace is flushed here whatever the transmitter character says.
        if (systemTrace_) {
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Flush Xmtr if STM");
            Transmitter().FlushBuffer(channel_);
        }
        // Needs an explicit "0". A device that does not give the characteristic returns an empty
        // text, and its buffer is not flushed.
        if (DeviceCharacteristic("DEV_CHAR_FFCRDISABLE") == "0") {
            LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Flush ETB");
            buffer_->Flush();
        }
    }
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Shutdown Xmtr port");
    // The port is shut before the buffer is disabled, so the buffer can take data until the
    // transmitter has finished.
    Transmitter().ShutdownPort(channel_);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Disable ETB");
    buffer_->Disable();
    if (receiver_ != nullptr && receiver_->GetTargetState(cpuName_.c_str()) == kTargetRunning) {
        // Code 18 survives the status query below, while the user stop in the other branch can
        // still be refined, for example to a trigger stop or a text saying the buffer is full.
        StoreStatus(kStoppedWhileRunning, kRunningStopText);
    } else {
        StoreStatus(ChannelStatus::kStoppedByUser, kUserStopText);
    }
    // Must come before the query, which would otherwise report recording if the buffer had not yet
    // set its complete bit.
    stopped_ = true;
    GetCurrentChannelStatus(scratch);
    if (systemTrace_) {
        ReadHeadPointers();
    }
    LogOnchipRecord(3, uLogger::kMessage, "ETB receiver: End StopRecording()");
}

void ETBChannelDriver::ReadHeadPointers()
{
    if (!systemTrace_ || stm_ == nullptr) {
        return;
    }
    uint32_t pointer = 0;
    try {
        stm_->ReadRegister("ATB_POINTER", &pointer);
    } catch (const lumenToolsErrorIF&) {
        // A register that cannot be read does not fail the stop; both heads then count as not
        // present.
        pointer = 0;
    }
    // Each head has four bits, a three-bit pointer with its present bit above. For 0x00D90000 the
    // lower group is 9, so head 0 is present with pointer 1; the upper is D, so head 1 is present
    // with pointer 5.
    headPresent_[0] = static_cast<int>((pointer >> 19) & 1);
    headPointer_[0] = static_cast<int>((pointer >> 16) & 7);
    headPresent_[1] = static_cast<int>((pointer >> 23) & 1);
    headPointer_[1] = static_cast<int>((pointer >> 20) & 7);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
