// A counter of the CPU's trace macrocell, as a job's counter: it serves the
// job's InitializeCounter and owns the counter's reload-value register,
// whose value an event comparing the counter sets; its enable and reload
// events (etm_event_kinds.h) serve the job's IncrementCounter, and its
// value register is read at a halt.
#pragma once

#include <cstdint>
#include <string>

#include "analysis_resource.h"
#include "etm_event_kinds.h"
#include "etm_register_file.h"

namespace LumenArm {

class CETMCounter : public CCounterTimer {
public:
    // Counter index + 1 of the register file's set, its unit number. The
    // register file is the analysis system's and outlives the counter.
    CETMCounter(CETMRegFile* registerFile, Qx::Kel::Lumen::TargetAdapter* target, int index);

    // For its job, not free: freed, its reload value cleared and released;
    // false when that fails. True otherwise.
    bool ReleaseLumenTool(int jobNumber) override;
    // Allocated or programmed: the reload value written (kResultDone, or
    // kResultFailed). Otherwise the reload value register cleared and
    // released: kResultNotServed when either fails, else kResultDone.
    int ProgramLumenTools() override;
    // Serves the entity's first untaken InitializeCounter that no input
    // drives: kResultDone, with the counter and its events taking the
    // action's counter id; kResultFailed otherwise.
    int Allocate(CARMEntity& entity) override;
    // Free, no job; the reload value register cleared and released.
    void Reset() override;
    // The value register read into the value (0 when the read fails).
    void RefreshValue() override;

    void SetEnableEvent(CETMCounterEnableEvent* event) { enableEvent = event; }
    void SetReloadEvent(CETMCounterReloadEvent* event) { reloadEvent = event; }
    // The value loaded into the counter, set by an event that compares it.
    void SetReloadValue(uint16_t value) { reloadValue = value; }
    uint16_t GetReloadValue() const { return reloadValue; }
    const std::string& GetReloadValueName() const { return reloadValueName; }
    const std::string& GetValueName() const { return valueName; }
    int GetIndex() const { return index; }

private:
    const std::string reloadValueName;
    const std::string valueName;
    const int index;
    uint16_t reloadValue = 0;
    CETMRegFile* const registerFile;
    CETMCounterEnableEvent* enableEvent = nullptr;
    CETMCounterReloadEvent* reloadEvent = nullptr;
};

}  // namespace LumenArm
