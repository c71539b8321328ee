// The channel driver's configuration and recording, and the target state and
// halt list that the receiver keeps to record together with the target.
#include <algorithm>

#include "channel_driver.h"
#include "channel_driver_internal.h"
#include "front_end.h"
#include "uEnvironment.h"
#include "uString.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {

namespace {

using namespace DriverInternal;
using QX_KEL::uLogger;

}  // namespace

// Carries a channel from settings file to recording, and keeps the target state and halt list that
// decide whether it may proceed. SetConfiguration writes a properties file, applies it and
// calibrates; StartRecording and StopRecording then drive the channel unless the target is not
// connected. RegisterCpuHalt and UnregisterCPU maintain the list that AreAllCpusHalted sums up for
// SetConfiguration. Configuration, start and stop hold lock_, while the target state, the halt
// list and the notifications are handled without it.
std::string ChannelDriver::PropertiesFilePath(const char* settingsPath)
{
    // Only the file name of the host's path counts, whichever separator it
    // uses: the properties file stays in the trace data folder.
    std::string name = settingsPath;
    // Both separators are searched for, so "C:\cfg\run.xml" and "/cfg/run.xml" each leave
    // "run.xml", which becomes "run.cfg".
    const std::string::size_type separator = name.find_last_of("/\\");
    if (separator != std::string::npos) {
        name.erase(0, separator + 1);
    }
    QX_KEL::uString::Replace(name, ".xml", ".cfg");
    // A path ending in a separator leaves an empty name. That and the two dot names would point at
    // a folder, not a file.
    if (name.empty() || name == "." || name == "..") {
        throw Error(kChannelDriverSource, __LINE__, Error::kFile, name.c_str());
    }
    std::string path;
    QX_KEL::uEnvironment::GetTraceDataDirectory(path);
    QX_KEL::uEnvironment::AppendPath(path, name.c_str());
    return path;
}

// The steps build on each other: the conversion writes the file that propsFile names,
// applySettings loads it into the channel, and calibrate works with what was applied. A throw at
// any step skips the rest.
void ChannelDriver::SetConfiguration(const char* settingsPath)
{
    QX_RIVO_DRIVER_ENTRY("SetConfiguration");
    if (settingsPath == nullptr) {
        throw Error(kChannelDriverSource, __LINE__, Error::kNullParameter, nullptr);
    }
    QX_KEL::uMutexLock hold(lock_);
    Handled("SetConfiguration", [&] {
        const char* maxChannelsText = nullptr;
        frontEnd_->getProperty("maxChnls", &maxChannelsText);
        const int32_t maxChannels = QX_KEL::uString::ToNumber<int32_t>(maxChannelsText);
        // The sign is tested first because -1 cast to unsigned would be 4294967295 and pass the
        // comparison. Having exactly as many channels as the limit is accepted.
        if (maxChannels < 0 || static_cast<uint32_t>(maxChannels) < frontEnd_->numChannels()) {
            const std::string text = "only " + std::to_string(maxChannels) + " channel(s) may be active at one time";
            throw Error(kChannelDriverSource, __LINE__, Error::kFailed, text.c_str());
        }
        const std::string propsPath = PropertiesFilePath(settingsPath);
        ConvertXmlToFrontEndPropsFile(settingsPath, propsPath.c_str());
        // The conversion has just replaced settings_, so this tests the newly chosen transmitter.
        // With "pti" the CPUs may keep running. A refusal comes after the properties file is
        // written but before the channel is touched.
        if (settings_.drmXmtr != "pti" && !AreAllCpusHalted()) {
            throw Error(kChannelDriverSource, __LINE__, Error::kFailed, "the cpu must be halted first");
        }
        channel_->setProperty("propsFile", propsPath.c_str());
        LogStep("SetConfiguration", "calling applySettings");
        channel_->applySettings();
        // Read after the settings are applied, so that the path belongs to this configuration. A
        // "file" property of "run" gives "run.bin".
        captureFilePath_ = ChannelProperty("file") + ".bin";
        LogStep("SetConfiguration", "calling calibrate");
        channel_->calibrate();
        // GetChannelStatus divides by this size to show how full the buffer is. If an earlier step
        // throws, the previous size stays.
        bufferSize_ = QX_KEL::uString::ToNumber<uint32_t>(ChannelProperty("rivoBufSize").c_str());
    });
    LogStep("SetConfiguration", "success");
}

void ChannelDriver::StartRecording(uint8_t /*flag*/)
{
    QX_RIVO_DRIVER_ENTRY("StartRecording");
    // The target state is the only condition tested here; whether the channel has been configured
    // is left to the channel's own start.
    if (IsTargetNotConnected(targetState_)) {
        throw Error(kChannelDriverSource, __LINE__, Error::kTargetState, "StartRecording bad state - disconnected");
    }
    // The next read opens the new capture.
    captureReader_.close();
    QX_KEL::uMutexLock hold(lock_);
    Handled("StartRecording", [&] {
        LogStep("StartRecording", "calling FE start");
        channel_->start();
        LogStep("StartRecording", "done calling FE start");
    });
    LogStep("StartRecording", "success");
}

void ChannelDriver::StopRecording()
{
    QX_RIVO_DRIVER_ENTRY("StopRecording");
    if (IsTargetNotConnected(targetState_)) {
        throw Error(kChannelDriverSource, __LINE__, Error::kTargetState, "StopRecording bad state - disconnected");
    }
    QX_KEL::uMutexLock hold(lock_);
    Handled("StopRecording", [&] { channel_->stop(); });
    LogStep("StopRecording", "success");
}

void ChannelDriver::NotifySystemStateChange(uint32_t state)
{
    QX_RIVO_DRIVER_ENTRY("NotifySystemStateChange");
    if (state != kJobModifiedDisableResume) {
        return;
    }
    ChannelStatus status;
    GetChannelStatus(status);
    // The code is kRecording also for a stopped channel whose upload is unfinished, so the
    // transmission is ended in that case too, before the restart below.
    if (status.code == ChannelStatus::kRecording) {
        ApplyTraceEnd(1);
    }
    Log(1, uLogger::kMessage, "RivoRcvr::ChannelDriver NotifySystemStateChange eJOB_MODIFIED_DISABLE_RESUME");
    // Stopping comes before starting so that the new capture does not begin on top of one still
    // running.
    channel_->stop();
    channel_->start();
}

// Stores the code without checking it. StartRecording and StopRecording refuse, and
// GetChannelStatus leaves its record alone, when the code means not connected.
void ChannelDriver::SetTargetState(uint32_t state)
{
    QX_RIVO_DRIVER_ENTRY("SetTargetState");
    targetState_ = state;
}

void ChannelDriver::ApplyTraceEnd(uint32_t flag)
{
    QX_RIVO_DRIVER_ENTRY("ApplyTraceEnd");
    // Only the low byte counts: 0x100 passes false, 0x101 passes true.
    channel_->endTransmission((flag & 0xFF) != 0);
}

// A single running CPU makes the answer false, which blocks SetConfiguration for transmitters
// other than "pti".
bool ChannelDriver::AreAllCpusHalted()
{
    QX_RIVO_DRIVER_ENTRY("AreAllCpusHalted");
    return std::all_of(cpuHaltStates_.begin(), cpuHaltStates_.end(),
                       [](const CpuHaltState& entry) { return entry.halted; });
}

void ChannelDriver::RegisterCpuHalt(const char* cpuName, uint32_t halted)
{
    QX_RIVO_DRIVER_ENTRY("RegisterCpuHalt");
    if (cpuName == nullptr) {
        return;
    }
    const bool isHalted = (halted & 0xFF) != 0;
    // Updating an existing entry in place keeps names unique, which lets UnregisterCPU stop at the
    // first match.
    for (CpuHaltState& entry : cpuHaltStates_) {
        if (entry.cpuName == cpuName) {
            entry.halted = isHalted;
            Log(1, uLogger::kMessage, "%s : %s modified halt state for %s to %d", kComponent, "RegisterCpuHalt",
                cpuName, isHalted ? 1 : 0);
            return;
        }
    }
    cpuHaltStates_.push_back({cpuName, isHalted});
    Log(1, uLogger::kMessage, "%s : %s registered for %s for halt state %d", kComponent, "RegisterCpuHalt", cpuName,
        isHalted ? 1 : 0);
}

void ChannelDriver::UnregisterCPU(const char* cpuName)
{
    QX_RIVO_DRIVER_ENTRY("UnregisterCPU");
    if (cpuName == nullptr) {
        return;
    }
    const auto entry = std::find_if(cpuHaltStates_.begin(), cpuHaltStates_.end(),
                                    [cpuName](const CpuHaltState& state) { return state.cpuName == cpuName; });
    // An unknown name is ignored, so unregistering the same CPU twice does no harm.
    if (entry == cpuHaltStates_.end()) {
        return;
    }
    cpuHaltStates_.erase(entry);
    Log(1, uLogger::kMessage, "%s : %s unregistered %s ", kComponent, "UnregisterCPU", cpuName);
}

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
