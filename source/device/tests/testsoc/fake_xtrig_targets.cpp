#include "fake_xtrig_targets.h"

#include <stdexcept>
#include <utility>

namespace EvxTrace {
namespace TestSoc {

namespace {

constexpr int32_t kCtiChannelsBeforeConnection = 4;
constexpr int32_t kDspChannels = 2;

bool IsSet(int32_t index)
{
    return index != kXTriggerUnset;
}

}  // namespace

FakeXtrigSource_t::FakeXtrigSource_t(DeviceBase_t* device, const std::string& name, int32_t componentId,
                                     bool debugCapable)
    : TargetBase_t(device, name), XTrigger_t(componentId), debugCapable_(debugCapable)
{
}

// ---------------------------------------------------------------------------
// What both infrastructure fakes share

FakeInfraTarget_t::FakeInfraTarget_t(DeviceBase_t* device, const std::string& name, int32_t componentId,
                                     std::shared_ptr<CallLog> calls)
    : TargetBase_t(device, name), XTriggerInfra_t(componentId, name), calls_(std::move(calls))
{
}

void FakeInfraTarget_t::Record(const std::string& call)
{
    calls_->Record("target " + Name() + " " + call);
}

void FakeInfraTarget_t::RecordProgram(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut)
{
    std::string call = std::string("program ") + (enable ? "on" : "off") + " channel " + std::to_string(channel);
    if (IsSet(triggerIn)) {
        call += " trigger-in " + std::to_string(triggerIn);
    }
    if (IsSet(triggerOut)) {
        call += " trigger-out " + std::to_string(triggerOut);
    }
    Record(call);
}

bool FakeInfraTarget_t::DriverProgram(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut,
                                      std::string& error)
{
    if (!script_.programFailure.empty()) {
        error = script_.programFailure;
        return false;
    }
    Link(enable, channel, triggerIn, triggerOut);
    return true;
}

void FakeInfraTarget_t::Link(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut)
{
    const std::string line = "channel " + std::to_string(channel) +
                             (IsSet(triggerIn) ? " trigger-in " + std::to_string(triggerIn)
                                               : " trigger-out " + std::to_string(triggerOut));
    if (enable) {
        links_.insert(line);
    } else {
        links_.erase(line);
    }
}

void FakeInfraTarget_t::XtrigInfraDisconnect()
{
    Record("disconnect");
    if (connections_ > 0) {
        --connections_;
    }
}

// ---------------------------------------------------------------------------
// CTI cell

FakeCti_t::FakeCti_t(DeviceBase_t* device, const std::string& name, int32_t componentId,
                     std::shared_ptr<CallLog> calls)
    : FakeInfraTarget_t(device, name, componentId, std::move(calls))
{
}

bool FakeCti_t::XtrigInfraConnect(std::string& error)
{
    Record("connect");
    if (!Connected() && !script_.connectFailure.empty()) {
        error = script_.connectFailure;
        return false;
    }
    ++connections_;
    return true;
}

int32_t FakeCti_t::GetXtrigInfraNumChannels(std::string&)
{
    if (!script_.countException.empty()) {
        throw std::runtime_error(script_.countException);
    }
    return Connected() ? script_.channelsWhenConnected : kCtiChannelsBeforeConnection;
}

bool FakeCti_t::XtrigInfraProgram(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut,
                                  std::string& error)
{
    RecordProgram(enable, channel, triggerIn, triggerOut);
    if (!Connected() && !XtrigInfraConnect(error)) {
        return false;
    }
    if (IsSet(triggerIn) == IsSet(triggerOut)) {
        error = "Invalid trigger index.";
        return false;
    }
    if (channel == 3) {
        error = "Channel 3 reserved for A53 execution.";
        return false;
    }
    return DriverProgram(enable, channel, triggerIn, triggerOut, error);
}

bool FakeCti_t::XtrigAck(int32_t channel, int32_t triggerIndex, std::string& error)
{
    Record("ack channel " + std::to_string(channel) + " trigger " + std::to_string(triggerIndex));
    if (!Connected()) {
        error = "CsCti not connected";
        return false;
    }
    if (script_.ackFailureCode != 0) {
        error = "Error clearing CTIINTACK (CSCTI driver error = " + std::to_string(script_.ackFailureCode) + ").";
        return false;
    }
    script_.activeTriggerOuts.erase(triggerIndex);
    return true;
}

bool FakeCti_t::XtrigInfraReadRegisters()
{
    Record("read registers");
    return Connected();
}

bool FakeCti_t::ReadState(const char* what, int32_t index, bool& active, bool value)
{
    Record(std::string(what) + " state " + std::to_string(index));
    if (!Connected() || script_.stateReadFails) {
        return false;
    }
    active = value;
    return true;
}

bool FakeCti_t::XtrigInfraIsTrigInActive(int32_t index, bool& active)
{
    return ReadState("trigger-in", index, active, false);
}

bool FakeCti_t::XtrigInfraIsTrigOutActive(int32_t index, bool& active)
{
    return ReadState("trigger-out", index, active, script_.activeTriggerOuts.count(index) != 0);
}

bool FakeCti_t::XtrigInfraIsChannelInActive(int32_t index, bool& active)
{
    return ReadState("channel-in", index, active, false);
}

bool FakeCti_t::XtrigInfraIsChannelOutActive(int32_t index, bool& active)
{
    return ReadState("channel-out", index, active, false);
}

// ---------------------------------------------------------------------------
// DSP core

FakeDspCore_t::FakeDspCore_t(DeviceBase_t* device, const std::string& name, int32_t componentId,
                             std::shared_ptr<CallLog> calls)
    : FakeInfraTarget_t(device, name, componentId, std::move(calls)), XTrigger_t(componentId)
{
}

bool FakeDspCore_t::XtrigInfraConnect(std::string&)
{
    Record("connect");
    ++connections_;
    return true;
}

int32_t FakeDspCore_t::GetXtrigInfraNumChannels(std::string&)
{
    return kDspChannels;
}

bool FakeDspCore_t::XtrigInfraProgram(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut,
                                      std::string& error)
{
    RecordProgram(enable, channel, triggerIn, triggerOut);
    if (!Connected()) {
        XtrigInfraConnect(error);
    }
    // The DSP core reports a bad channel only in its log.
    if (channel < 0 || channel >= kDspChannels) {
        return false;
    }
    return DriverProgram(enable, channel, triggerIn, triggerOut, error);
}

bool FakeDspCore_t::Refuse(const std::string& call)
{
    Record(call);
    return false;
}

bool FakeDspCore_t::XtrigAck(int32_t channel, int32_t triggerIndex, std::string&)
{
    return Refuse("ack channel " + std::to_string(channel) + " trigger " + std::to_string(triggerIndex));
}

bool FakeDspCore_t::XtrigInfraReadRegisters()
{
    return Refuse("read registers");
}

bool FakeDspCore_t::XtrigInfraIsTrigInActive(int32_t index, bool&)
{
    return Refuse("trigger-in state " + std::to_string(index));
}

bool FakeDspCore_t::XtrigInfraIsTrigOutActive(int32_t index, bool&)
{
    return Refuse("trigger-out state " + std::to_string(index));
}

bool FakeDspCore_t::XtrigInfraIsChannelInActive(int32_t index, bool&)
{
    return Refuse("channel-in state " + std::to_string(index));
}

bool FakeDspCore_t::XtrigInfraIsChannelOutActive(int32_t index, bool&)
{
    return Refuse("channel-out state " + std::to_string(index));
}

}  // namespace TestSoc
}  // namespace EvxTrace
