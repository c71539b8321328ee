/*
 * Runs one trace macrocell counter for a job by claiming, writing and giving back its reload-value
 * register. Allocate claims the register and passes the counter id to the two events; the reload
 * value arrives separately through SetReloadValue, and ProgramLumenTools writes it. The state
 * decides whether ProgramLumenTools writes or clears, so it has to be set before that call.
 */
#include "etm_counter.h"

#include <algorithm>

namespace LumenArm {

// Index 0 gives unit number 1 and register names numbered 1. The names are built from the
// constructor's parameter, since the registerFile member is declared after them and is not yet
// set.
CETMCounter::CETMCounter(CETMRegFile* registerFile, Qx::Kel::Lumen::TargetAdapter* target, int index)
    : CCounterTimer(target, index + 1),
      reloadValueName(registerFile->NumberedName(registerFile->IsPtm() ? "REG_PTM_CNTR_RELOAD_VAL" : "ETM_INIT_CNT",
                                                 index + 1)),
      valueName(registerFile->NumberedName(registerFile->IsPtm() ? "REG_PTM_CNTR_VALUE" : "ETM_CNT_VAL", index + 1)),
      index(index),
      registerFile(registerFile)
{
}

bool CETMCounter::ReleaseLumenTool(int job)
{
    if (job != jobNumber || IsFree()) {
        return true;
    }
    // Set before the call below, which clears and releases the register only when the state is
    // neither allocated nor programmed.
    state = kStateFree;
    jobNumber = -1;
    return ProgramLumenTools() == kResultDone;
}

int CETMCounter::ProgramLumenTools()
{
    if (state == kStateProgrammed || state == kStateAllocated) {
        if (!registerFile->WriteNamed(reloadValueName.c_str(), reloadValue, this)) {
            return kResultFailed;
        }
        state = kStateProgrammed;
        return kResultDone;
    }
    // Both steps run before their results are combined, so a failed clear still goes on to the
    // release.
    const bool cleared = registerFile->ClearNamed(reloadValueName.c_str(), this, 0);
    const bool released = registerFile->ReleaseNamed(reloadValueName.c_str(), this);
    return cleared && released ? kResultDone : kResultNotServed;
}

int CETMCounter::Allocate(CARMEntity& entity)
{
    if (!IsFree()) {
        return kResultFailed;
    }
    Reset();
    if (entity.condition == nullptr || entity.condition->taken) {
        return kResultFailed;
    }
    const auto action = std::find_if(entity.actions.begin(), entity.actions.end(), [](const CEntityAction& each) {
        return !each.taken && each.kind == kActionKindInitializeCounter;
    });
    if (action == entity.actions.end() || action->eventCode != 0 || action->option != 0) {
        return kResultFailed;
    }
    if (!registerFile->ClaimNamed(reloadValueName.c_str(), this)) {
        return kResultFailed;
    }
    counterId = action->targetId;
    // The casts give the list one element type; either event may be unset.
    for (CETMCounterEvent* event : {static_cast<CETMCounterEvent*>(enableEvent),
                                    static_cast<CETMCounterEvent*>(reloadEvent)}) {
        if (event != nullptr) {
            event->SetCounterId(counterId);
        }
    }
    Bind(*entity.condition, entity.actions, *action);
    return kResultDone;
}

void CETMCounter::Reset()
{
    state = kStateFree;
    jobNumber = -1;
    registerFile->ClearNamed(reloadValueName.c_str(), this, 0);
    registerFile->ReleaseNamed(reloadValueName.c_str(), this);
}

void CETMCounter::RefreshValue()
{
    uint32_t read = 0;
    if (!registerFile->ReadNamed(valueName.c_str(), read)) {
        read = 0;
    }
    value = read;
}

}  // namespace LumenArm
