// The global-breakpoint trigger control of the ARM11 kind of core: one 3-bit
// group of the processor's trigger-control register, which the host serves
// under register id 0 (never looked up by name). A job's
// EnableGlobalBreakpoints action without a comparison sets the group's two
// low bits; the register holds the groups of every trigger control of the
// analysis system, whose image is the system's (AnalysisSystemState).
#pragma once

#include "analysis_resource.h"
#include "analysis_system_state.h"

namespace LumenArm {

class CTriggerControl : public CARMAnalysisResource {
public:
    // The system's trigger-register id is set to 0, then Reset.
    CTriggerControl(Qx::Kel::Lumen::TargetAdapter* targetAdapter, AnalysisSystemState& systemState);

    // When the control serves the job: Reset, then its group cleared in the
    // register (read, cleared, written back; nothing written when the read
    // fails). Whether it served the job.
    bool ReleaseLumenTool(int jobNumber) override;
    // Free: kResultNotServed. The register read, then written with the
    // image's groups added: kResultFailed when either fails, else
    // kResultNotServed; the control stays Allocated.
    int ProgramLumenTools() override;
    // No condition, or not Free: kResultFailed; the condition taken:
    // kResultNotServed; an untaken EnableGlobalBreakpoints action and a
    // condition without comparison are needed (else kResultFailed). Then the
    // group is set in the image, the action (served by this control) and the
    // condition are taken, Allocated: kResultNotServed. The control is not
    // one of the condition's resources.
    int Allocate(CARMEntity& entity) override;
    // Free, no job, the group cleared in the image.
    void Reset() override;

private:
    uint32_t GroupMask() const;

    AnalysisSystemState& systemState;
    // The group of the register the control owns.
    const int group = 0;
};

}  // namespace LumenArm
