/*
 * Serves the action that enables global breakpoints, for an entity whose condition has operator
 * word 0, with one three-bit group of a trigger register. Allocate sets bits in the image kept in
 * the shared system state, ProgramLumenTools ORs that image into the register, and
 * ReleaseLumenTool clears the group in both. The group belongs to one job at a time, and
 * programming writes nothing until Allocate has succeeded.
 */
#include "trigger_control.h"

#include <algorithm>

namespace LumenArm {

namespace {

constexpr uint32_t kGroupBits = 0x7;
// What a global breakpoint sets in the group.
constexpr uint32_t kGlobalBreakpoint = 0x3;
constexpr int kGroupWidth = 3;

}  // namespace

CTriggerControl::CTriggerControl(Qx::Kel::Lumen::TargetAdapter* targetAdapter, AnalysisSystemState& systemState)
    : CARMAnalysisResource(targetAdapter), systemState(systemState)
{
    systemState.triggerRegisterId = 0;
    CTriggerControl::Reset();
}

bool CTriggerControl::ReleaseLumenTool(int job)
{
    if (job != jobNumber) {
        return false;
    }
    // Reset forgets the job number, so the comparison above has to come first.
    Reset();
    uint32_t word = 0;
    if (targetAdapter != nullptr && targetAdapter->ReadRegister(systemState.triggerRegisterId, &word) == 0) {
        targetAdapter->WriteRegister(systemState.triggerRegisterId, word & ~GroupMask());
    }
    return true;
}

int CTriggerControl::ProgramLumenTools()
{
    if (IsFree()) {
        return kResultNotServed;
    }
    uint32_t word = 0;
    if (targetAdapter == nullptr || targetAdapter->ReadRegister(systemState.triggerRegisterId, &word) != 0 ||
        targetAdapter->WriteRegister(systemState.triggerRegisterId, word | systemState.triggerImage) != 0) {
        return kResultFailed;
    }
    // A successful write gives the same answer as a free resource; only a missing adapter or a
    // failed access gives kResultFailed.
    return kResultNotServed;
}

int CTriggerControl::Allocate(CARMEntity& entity)
{
    if (entity.condition == nullptr || !IsFree()) {
        return kResultFailed;
    }
    CIfCondition& condition = *entity.condition;
    if (condition.taken) {
        return kResultNotServed;
    }
    const auto action = std::find_if(entity.actions.begin(), entity.actions.end(), [](const CEntityAction& each) {
        return !each.taken && each.kind == kActionKindEnableGlobalBreakpoints;
    });
    // The checks all precede the first write, so a refused entity leaves image and flags
    // untouched.
    if (action == entity.actions.end() || condition.op != kOperatorWordNone) {
        return kResultFailed;
    }
    // For group 2 the shift is 6: 0x3 becomes 0xC0, within the group's mask 0x1C0.
    systemState.triggerImage |= kGlobalBreakpoint << (kGroupWidth * group);
    action->taken = true;
    action->resource = this;
    condition.taken = true;
    jobNumber = condition.jobNumber;
    state = kStateAllocated;
    return kResultNotServed;
}

void CTriggerControl::Reset()
{
    state = kStateFree;
    systemState.triggerImage &= ~GroupMask();
    jobNumber = -1;
}

uint32_t CTriggerControl::GroupMask() const
{
    return kGroupBits << (kGroupWidth * group);
}

}  // namespace LumenArm
