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

#include "analysis_resource.h"

namespace LumenArm {

constexpr int kItmPortCount = 32;
constexpr const char* kItmSettingsFile = "TraceCntrl-itm.ini";

class ITMSwMsgTrace final : public CARMAnalysisResource {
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
    // An entity without a comparison: its ITM StartTrace actions taken (the
    // others passed over) and its condition taken; always kResultDone for
    // such an entity.
    int Allocate(CARMEntity& entity) override;
    // Free, the ports forgotten: an allocation undone leaves nothing for a
    // later programming.
    void Reset() override;
    // Not used by this resource.
    virtual void SetVariant(int variant);
    virtual int MatchActions(std::list<CEntityAction>& actions);

    // The file written; empty when there is no settings folder.
    const std::string& GetSettingsPath() const { return settingsPath; }
    int GetChannelType(int port) const { return channelTypes[port]; }

private:
    int variant = 0;
    std::array<int, kItmPortCount> channelTypes{};
    std::string settingsPath;
};

}  // namespace LumenArm
