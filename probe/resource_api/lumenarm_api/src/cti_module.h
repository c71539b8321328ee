// The core's local cross-trigger interface (CTI) as the resource that serves
// a job's global breakpoint: programmed, it routes trigger input 0 and
// trigger output 0 to channel 0 and enables the CTI. Its registers are those
// of the CoreSight CTI, reached by 4-byte memory accesses of the host's
// adapter on the CTI's page.
#pragma once

#include <cstdint>

#include "analysis_resource.h"

namespace LumenArm {

class CTIModule : public CARMAnalysisResource {
public:
    // Where the CTI lies is set by SetLocation.
    explicit CTIModule(Qx::Kel::Lumen::TargetAdapter* targetAdapter);

    // The CTI's base address in the core's memory map, and the page (its
    // low 16 bits) of every access.
    void SetLocation(uint32_t base, uint32_t page);

    // When the module serves the job: Reset, then Initialise (its result not
    // looked at), true.
    bool ReleaseLumenTool(int jobNumber) override;
    // Free: kResultDone without an access. Otherwise Initialise, then the
    // routing and the enable: kResultDone, or kResultFailed at the first
    // failure. The module stays Allocated, so that each programming of the
    // system writes the whole sequence.
    int ProgramLumenTools() override;
    // kResultNotServed: the module serves entities only in the first
    // allocation pass.
    int Allocate(CARMEntity& entity) override;
    // -1: the CTI never tells which job stopped the CPU. An allocated
    // module initialises the CTI again, as after every halt; a free one
    // makes no access.
    int GetStopCpuJobNumber(int unused) override;
    // Free and with an untaken EnableGlobalBreakpoints action (the action's
    // code in the low 16 bits of its kind): that action is taken by the
    // module, which takes the entity's job: kResultDone. The condition is
    // left as it is. Otherwise kResultNotServed.
    int AllocateUnconditional(CARMEntity& entity) override;

    // Admits the CTI's 4 KiB window to the memory map, unlocks the CTI and
    // clears it: every trigger output acknowledged, the application triggers
    // of channels 0 to 3 cleared, the CTI disabled. kResultDone, or
    // kResultFailed at the first failure, logged as an error record.
    int Initialise();

private:
    // Writes the word to the register at the offset; false when the adapter
    // refuses, logged as an error record.
    bool WriteCtiRegister(uint32_t offset, uint32_t word);

    uint32_t base = 0;
    uint32_t page = 0;
};

}  // namespace LumenArm
