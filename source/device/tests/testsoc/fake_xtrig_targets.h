// The cross-trigger targets of the cross-trigger test device: cores and
// trace cells that raise or receive cross-triggers, a CTI cell and a DSP
// core that provide channels. The infrastructure fakes behave as their
// targets do and record each programming, acknowledgement and state query in
// the call log as "target <name> <call>"; what they answer is scripted.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "call_log.h"
#include "target_base.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace TestSoc {

// A core (debug-capable) or a trace cell that raises or receives
// cross-triggers.
class FakeXtrigSource_t : public TargetBase_t, public XTrigger_t {
public:
    FakeXtrigSource_t(DeviceBase_t* device, const std::string& name, int32_t componentId, bool debugCapable);

    bool SupportsDebug() override { return debugCapable_; }

private:
    bool debugCapable_;
};

// What an infrastructure fake answers; read at every call, so a test may
// change it at any time.
struct FakeInfraScript {
    // Non-empty: the first connection fails with this text.
    std::string connectFailure;
    // The channel count a CTI's driver reads when it opens.
    int32_t channelsWhenConnected = 4;
    // Non-empty: counting the channels throws std::runtime_error with it.
    std::string countException;
    // Non-empty: programming fails as a driver error with this text.
    std::string programFailure;
    // Non-zero: acknowledging fails with this CTI driver code.
    int32_t ackFailureCode = 0;
    // Trigger-state reads fail.
    bool stateReadFails = false;
    // Trigger outputs that read as active.
    std::set<int32_t> activeTriggerOuts;
};

// What both infrastructure fakes share: the script, the connection count and
// the trigger lines linked to channels.
class FakeInfraTarget_t : public TargetBase_t, public XTriggerInfra_t {
public:
    FakeInfraTarget_t(DeviceBase_t* device, const std::string& name, int32_t componentId,
                      std::shared_ptr<CallLog> calls);

    void XtrigInfraDisconnect() override;

    FakeInfraScript& Script() { return script_; }
    int Connections() const { return connections_; }
    // The linked lines, as "channel <n> trigger-in <i>" or "channel <n>
    // trigger-out <o>".
    const std::set<std::string>& Links() const { return links_; }

protected:
    void Record(const std::string& call);
    // Records the call as "program on|off channel <n>" and the indexes that
    // are set.
    void RecordProgram(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut);
    // What the driver does with a valid request: the scripted failure, or
    // the line that is set linked or unlinked.
    bool DriverProgram(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut, std::string& error);
    bool Connected() const { return connections_ > 0; }

    FakeInfraScript script_;
    int connections_ = 0;

private:
    void Link(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut);

    std::shared_ptr<CallLog> calls_;
    std::set<std::string> links_;
};

// A CTI debug cell: infrastructure type 1.
class FakeCti_t : public FakeInfraTarget_t {
public:
    FakeCti_t(DeviceBase_t* device, const std::string& name, int32_t componentId, std::shared_ptr<CallLog> calls);

    int32_t GetXtrigInfraType() override { return 1; }
    bool XtrigInfraConnect(std::string& error) override;
    // 4 until connected, then what the driver read.
    int32_t GetXtrigInfraNumChannels(std::string& error) override;
    // Refuses channel 3, and any call where not exactly one index is set.
    bool XtrigInfraProgram(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut,
                           std::string& error) override;
    bool XtrigAck(int32_t channel, int32_t triggerIndex, std::string& error) override;
    bool XtrigInfraReadRegisters() override;
    bool XtrigInfraIsTrigInActive(int32_t index, bool& active) override;
    bool XtrigInfraIsTrigOutActive(int32_t index, bool& active) override;
    bool XtrigInfraIsChannelInActive(int32_t index, bool& active) override;
    bool XtrigInfraIsChannelOutActive(int32_t index, bool& active) override;

private:
    bool ReadState(const char* what, int32_t index, bool& active, bool value);
};

// A DSP core: a cross-trigger source whose global-breakpoint lines are
// infrastructure type 2 with channels 0 and 1.
class FakeDspCore_t : public FakeInfraTarget_t, public XTrigger_t {
public:
    FakeDspCore_t(DeviceBase_t* device, const std::string& name, int32_t componentId,
                  std::shared_ptr<CallLog> calls);

    bool SupportsDebug() override { return true; }

    int32_t GetXtrigInfraType() override { return 2; }
    bool XtrigInfraConnect(std::string& error) override;
    int32_t GetXtrigInfraNumChannels(std::string& error) override;
    bool XtrigInfraProgram(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut,
                           std::string& error) override;
    // The DSP core cannot acknowledge nor read trigger states.
    bool XtrigAck(int32_t channel, int32_t triggerIndex, std::string& error) override;
    bool XtrigInfraReadRegisters() override;
    bool XtrigInfraIsTrigInActive(int32_t index, bool& active) override;
    bool XtrigInfraIsTrigOutActive(int32_t index, bool& active) override;
    bool XtrigInfraIsChannelInActive(int32_t index, bool& active) override;
    bool XtrigInfraIsChannelOutActive(int32_t index, bool& active) override;

private:
    // Records the call and answers false.
    bool Refuse(const std::string& call);
};

}  // namespace TestSoc
}  // namespace EvxTrace
