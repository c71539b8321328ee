// The emulator's external run counter, which counts the target's run time
// for a job's InitializeTimer: enabled through bits 0 and 3 of the analysis
// enable register "ANAENBL", read from "REG_RUN_COUNT" when the host
// refreshes counters after a halt. It uses the second emulation pin, which
// it shares with embedded watchpoint unit 1 through the system's
// CEmuPinMgr.
#pragma once

#include <cstdint>

#include "analysis_resource.h"
#include "emu_pin_manager.h"

namespace LumenArm {

class CTIEmuExtCounter final : public CCounterTimer {
public:
    // The pin manager is the analysis system's and outlives the counter.
    CTIEmuExtCounter(Qx::Kel::Lumen::TargetAdapter* targetAdapter, CEmuPinMgr* pinManager);

    // The job's counter: free, pin 1 given back, "ANAENBL" bit 3 cleared.
    bool ReleaseLumenTool(int jobNumber) override;
    // An allocated or programmed counter sets bits 0 and 3 of "ANAENBL";
    // kResultFailed when it cannot be read or written.
    int ProgramLumenTools() override;
    // An InitializeTimer with an option byte and no event code, while
    // "REG_ANALYSIS_RESOURCE_AVAIL" (when known) reports the counter (bit
    // 20) and pin 1 is free; kResultFailed on every refusal.
    int Allocate(CARMEntity& entity) override;
    // Free, pin 1 given back.
    void Reset() override;
    // The value from "REG_RUN_COUNT"; 0 when it is not known or cannot be
    // read.
    void RefreshValue() override;

private:
    CEmuPinMgr* const pinManager;
    uint32_t analysisEnableId = kNoRegisterId;
};

}  // namespace LumenArm
