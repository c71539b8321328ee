// The ITM software-message trace of a Cortex-M core: which of the 32 ITM
// stimulus ports a job's StartTrace actions name (targets 10200 to 10231).
// It never touches the target: programming writes the choice into the
// per-user settings file "TraceCntrl-itm.ini" of QX_TRACE_SETTINGS_DIR, from
// which the serial-wire trace receiver and the ITM decode learn how to treat
// each port.
#pragma once

#include <array>
#include <list>
#include <string>

#include "cortex_m_trace.h"

namespace LumenArm {

constexpr int kItmPortCount = 32;
constexpr const char* kItmSettingsFile = "TraceCntrl-itm.ini";

class ITMSwMsgTrace final : public CCortexMTraceResource {
public:
    // The settings path from QX_TRACE_SETTINGS_DIR, read now; empty when the
    // variable is unset or empty.
    explicit ITMSwMsgTrace(Qx::Kel::Lumen::TargetAdapter* targetAdapter);

    // Forgets the ports chosen, whatever the job; the file stays as it is.
    bool ReleaseLumenTool(int jobNumber) override;
    // An allocated resource writes the file: 32 lines
    // "ITMChannelType_<port>=<0|1>", port 0 first; kResultFailed, still
    // allocated, when there is no settings folder or the file cannot be
    // written. kResultNotServed when free or programmed.
    int ProgramLumenTools() override;
    // Free, the ports forgotten: an allocation undone leaves nothing for a
    // later programming.
    void Reset() override;
    // Its ITM StartTrace actions taken, the others passed over: always
    // kResultDone, so that an entity without a comparison is taken. The
    // variant is not looked at.
    int MatchActions(std::list<CEntityAction>& actions) override;

    // The file written; empty when there is no settings folder.
    const std::string& GetSettingsPath() const { return settingsPath; }
    int GetChannelType(int port) const { return channelTypes[port]; }

private:
    std::array<int, kItmPortCount> channelTypes{};
    std::string settingsPath;
};

}  // namespace LumenArm
