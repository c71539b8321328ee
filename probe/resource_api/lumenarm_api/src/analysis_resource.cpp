/*
 * Supplies the default answers of a debug resource and the shared steps for claiming it and
 * finding its registers. The state field ties these together: Bind moves a Free resource to
 * Allocated, and Reset, directly or through CancelAllocation, makes it Free again. The defaults
 * refuse or do nothing, so a subclass overrides only what its hardware can do.
 */
#include "analysis_resource.h"

#include <cstdio>

#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

using Qx::Kel::Lumen::ArmTargetAdapter;
using Qx::Kel::Lumen::TargetAdapter;

namespace {

constexpr uint32_t kUnreadRegister = 0xFFFFFFFF;
// What an unreadable "REG_ENDIAN" counts as: big-endian.
constexpr int kBigEndian = 1;

}  // namespace

void LogRegisterLookupFailure(const char* name)
{
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError,
                                              "lumenarm_api: Get Register ID failed for the name: %s", name);
}

CARMAnalysisResource::CARMAnalysisResource(TargetAdapter* targetAdapter) : targetAdapter(targetAdapter) {}

void CARMAnalysisResource::Reset()
{
    // Only the state changes: jobNumber keeps the last job until Bind overwrites it or a subclass
    // clears it, and the cached endianness stays valid.
    state = kStateFree;
}

void CARMAnalysisResource::CancelAllocation()
{
    // Programmed and Counting resources are already in the hardware, so undoing a trial must leave
    // them alone.
    if (IsAllocated()) {
        Reset();
    }
}

void CARMAnalysisResource::SaveState() {}

void CARMAnalysisResource::RestoreState() {}

int CARMAnalysisResource::GetStopCpuJobNumber(int)
{
    return -1;
}

int CARMAnalysisResource::ReadCounterValue(int, int, uint64_t*, bool*)
{
    return kResultFailed;
}

bool CARMAnalysisResource::IsPreciseHWBP(int)
{
    return false;
}

bool CARMAnalysisResource::HasPreciseHWBP(bool)
{
    return false;
}

void CARMAnalysisResource::PreRun() {}

int CARMAnalysisResource::AllocateUnconditional(CARMEntity&)
{
    return kResultDone;
}

ArmTargetAdapter* CARMAnalysisResource::ToArmTargetAdapter(TargetAdapter* adapter, int kind)
{
    if (adapter == nullptr || kind != Qx::Kel::Lumen::kArmTargetAdapterInterface) {
        return nullptr;
    }
    if (auto* arm = dynamic_cast<ArmTargetAdapter*>(adapter)) {
        return arm;
    }
    // The cast relies on the adapter returning the type that belongs to kind, which is why other
    // kinds were turned away above.
    return static_cast<ArmTargetAdapter*>(adapter->GetExtension(kind));
}

bool CARMAnalysisResource::IsFree()
{
    return state == kStateFree;
}

bool CARMAnalysisResource::IsAllocated()
{
    return state == kStateAllocated || state == kStateReserved;
}

bool CARMAnalysisResource::IsCounting()
{
    return state == kStateCounting;
}

bool CARMAnalysisResource::Bind(CIfCondition& condition, std::list<CEntityAction>& actions, CEntityAction& action)
{
    if (!IsFree()) {
        // Names the holder: if job 3 has this resource and job 7 asks for it, 3 goes into job 7's
        // condition.
        condition.blockingJobs.push_back(jobNumber);
        RestoreState();
        return false;
    }
    action.resource = this;
    // Must precede the check below, which looks at this action too. With two actions, the first
    // Bind leaves the condition untaken and the second takes it.
    action.taken = true;
    if (AllActionsTaken(actions)) {
        condition.taken = true;
    }
    condition.resources.push_back(this);
    jobNumber = condition.jobNumber;
    state = kStateAllocated;
    return true;
}

int CARMAnalysisResource::GetEndianness()
{
    if (endianness != -1) {
        return endianness;
    }
    uint32_t id = kNoRegisterId;
    if (targetAdapter == nullptr || targetAdapter->GetRegisterId("REG_ENDIAN", &id) != 0) {
        return -1;
    }
    uint32_t value = kUnreadRegister;
    const bool read = targetAdapter->ReadRegister(id, &value) == 0;
    // All ones would be stored as -1, the marker for not yet read, so it counts as unreadable. The
    // fallback of 1 is cached too, and the register is not tried again.
    endianness = read && value != kUnreadRegister ? static_cast<int>(value) : kBigEndian;
    return endianness;
}

std::optional<uint32_t> CARMAnalysisResource::FindRegister(const char* name)
{
    uint32_t id = kNoRegisterId;
    if (targetAdapter == nullptr || targetAdapter->GetRegisterId(name, &id) < 0) {
        return std::nullopt;
    }
    return id;
}

std::optional<uint32_t> CARMAnalysisResource::FindRegister(const char* stem, int number)
{
    char name[64];
    // A stem "X" with number 3 gives "X3"; a name over 63 characters is cut, not overrun.
    std::snprintf(name, sizeof name, "%s%d", stem, number);
    return FindRegister(name);
}

CCounterTimer::CCounterTimer(TargetAdapter* targetAdapter, int unitNumber)
    : CARMAnalysisResource(targetAdapter), unitNumber(unitNumber)
{
}

void CCounterTimer::ResetCounter()
{
    // Leaves the resource state alone, so freeing the counter also needs Reset.
    counterId = -1;
    value = 0;
}

uint64_t CCounterTimer::GetValue()
{
    // Does not touch the target; the number is as old as the last refresh.
    return value;
}

void CCounterTimer::RefreshValue() {}

int CCounterTimer::GetUnitNumber()
{
    return unitNumber;
}

}  // namespace LumenArm
