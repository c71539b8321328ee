/*
 * Serves a job's timer action with the emulator's run counter and reads the count back. Allocate
 * makes all its checks before it claims the shared pin, so a refusal leaves the pin unheld.
 * ProgramLumenTools and ReleaseLumenTool then change their own bits of the analysis enable
 * register by read, modify and write, so its other bits keep their values.
 */
#include "cti_emu_ext_counter.h"

#include <algorithm>
#include <optional>

namespace LumenArm {

namespace {

constexpr uint32_t kRunCounterAvailable = 1u << 20;
// "ANAENBL": the analysis enable and the run counter's enable.
constexpr uint32_t kRunCounterEnable = 0x9;
constexpr uint32_t kRunCounterBit = 1u << 3;

}  // namespace

CTIEmuExtCounter::CTIEmuExtCounter(Qx::Kel::Lumen::TargetAdapter* targetAdapter, CEmuPinMgr* pinManager)
    : CCounterTimer(targetAdapter, 0), pinManager(pinManager)
{
    analysisEnableId = FindRegister("ANAENBL").value_or(kNoRegisterId);
}

int CTIEmuExtCounter::Allocate(CARMEntity& entity)
{
    // A register the adapter does not know skips this check; one that is known but cannot be read
    // refuses the entity.
    if (const std::optional<uint32_t> available = FindRegister("REG_ANALYSIS_RESOURCE_AVAIL")) {
        uint32_t bits = 0;
        if (targetAdapter->ReadRegister(*available, &bits) != 0 || (bits & kRunCounterAvailable) == 0) {
            return kResultFailed;
        }
    }
    CIfCondition* root = entity.condition.get();
    if (!IsFree() || root == nullptr || root->taken) {
        return kResultFailed;
    }
    const auto timer = std::find_if(entity.actions.begin(), entity.actions.end(), [](const CEntityAction& action) {
        return !action.taken && action.kind == kActionKindInitializeTimer;
    });
    if (timer == entity.actions.end() || timer->eventCode != 0 || timer->option == 0) {
        return kResultFailed;
    }
    if (pinManager == nullptr || !pinManager->ClaimPin1(this)) {
        return kResultFailed;
    }
    counterId = timer->targetId;
    timer->resource = this;
    timer->taken = true;
    // With other actions still untaken the condition stays open, although this counter is already
    // among its resources.
    if (AllActionsTaken(entity.actions)) {
        root->taken = true;
    }
    root->resources.push_back(this);
    jobNumber = root->jobNumber;
    state = kStateAllocated;
    return kResultDone;
}

int CTIEmuExtCounter::ProgramLumenTools()
{
    if (state != kStateAllocated && state != kStateProgrammed) {
        return kResultDone;
    }
    uint32_t enables = 0;
    // For example, 0x2 read becomes 0xB here; the release then turns 0xB into 0x3, so bit 0 stays
    // set.
    if (targetAdapter->ReadRegister(analysisEnableId, &enables) != 0 ||
        targetAdapter->WriteRegister(analysisEnableId, enables | kRunCounterEnable) != 0) {
        return kResultFailed;
    }
    state = kStateProgrammed;
    return kResultDone;
}

bool CTIEmuExtCounter::ReleaseLumenTool(int job)
{
    if (job != jobNumber || IsFree()) {
        return true;
    }
    // Reset comes first, so the pin is given back even when the register access below fails.
    Reset();
    uint32_t enables = 0;
    if (targetAdapter->ReadRegister(analysisEnableId, &enables) == 0) {
        targetAdapter->WriteRegister(analysisEnableId, enables & ~kRunCounterBit);
    }
    return true;
}

void CTIEmuExtCounter::Reset()
{
    state = kStateFree;
    if (pinManager != nullptr) {
        pinManager->ReleasePin1(this);
    }
}

void CTIEmuExtCounter::RefreshValue()
{
    // Cleared first, so that a failed read does not leave the count of an earlier halt.
    value = 0;
    if (const std::optional<uint32_t> runCount = FindRegister("REG_RUN_COUNT")) {
        uint32_t count = 0;
        if (targetAdapter->ReadRegister(*runCount, &count) == 0) {
            value = count;
        }
    }
}

}  // namespace LumenArm
