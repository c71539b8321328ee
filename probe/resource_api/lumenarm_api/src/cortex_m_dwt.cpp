/*
 * Runs the DWT's counters and event packets for jobs, through registers whose ids are looked up by
 * name once, at construction. A counter first gets a counter id bound by an InitializeCounter
 * action, then claims a counting condition on that id; programming starts it, a halt latches its
 * value, and reads return the latched value, not the live register. The event trace claims its
 * bits while it matches actions, a counter only when it is programmed. The two keep their bits in
 * separate fields of the shared AnalysisSystemState, and every write of the control register takes
 * the image built there, so neither overwrites the other's enables.
 */
#include "cortex_m_dwt.h"

#include <optional>

#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

using Qx::Kel::Lumen::TargetAdapter;
using QX_KEL::uLogger;

namespace {

// The debug exception and monitor control register in memory.
constexpr uint32_t kDemcrAddress = 0xE000EDFC;
constexpr uint16_t kDemcrPage = 0;
constexpr uint32_t kWordBytes = 4;

constexpr const char* kControlName = "DWT_CTRL";
constexpr const char* kVectorCatchName = "REG_VECTOR_CATCH";
constexpr const char* kCycleCounterName = "DWT_CYCCNT";

// "DWT_CTRL": CYCCNTENA, POSTPRESET (bits 4..1), CYCTAP and the packet
// enables.
constexpr uint32_t kCycleCounterEnable = 1u << 0;
constexpr int kPostPresetShift = 1;
constexpr uint32_t kPostPresetMask = 0xF;
constexpr uint32_t kCycleTap = 1u << 9;
constexpr uint32_t kPcSampleEnable = 1u << 12;
constexpr uint32_t kExceptionTraceEnable = 1u << 16;
// Reached from two sides: by the cycle counter's enable bits and by event target 10121.
constexpr uint32_t kCycleEventEnable = 1u << 22;

// Counter index -> counter register; its event enable is bit 22 for the
// cycle counter, else 16 + index.
constexpr const char* kCounterRegisters[kDwtCounterCount] = {"DWT_CYCCNT",   "DWT_CPICNT", "DWT_EXCCNT",
                                                             "DWT_SLEEPCNT", "DWT_LSUCNT", "DWT_FOLDCNT"};
// A counting condition's input, inputCode % 1000, is the index + 110.
constexpr int kFirstCounterInput = 110;

constexpr const char* kCounterProgramFailure = "lumenarm_api: TARGET_ACCESS_ERR in M3DWT_Counter::ProgramLumenTools()";
constexpr const char* kTraceProgramFailure = "lumenarm_api: TARGET_ACCESS_ERR in M3DWT_Evt_Trace::ProgramLumenTools()";

// The StartTrace targets of the event trace (low half of targetCode).
constexpr uint32_t kExceptionTraceTarget = 10111;
constexpr uint32_t kFirstProfilingTarget = 10112;  // to 10116: bits 17 to 21
constexpr uint32_t kLastProfilingTarget = 10116;
constexpr uint32_t kPcSampleTarget = 10120;
constexpr uint32_t kCycleEventTarget = 10121;
constexpr uint32_t kFirstTimingTarget = 10123;  // to 10125: bits 10 to 12
constexpr uint32_t kLastTimingTarget = 10125;
constexpr int kVariantWithoutProfiling = 2;

void LogError(const char* text)
{
    QX_KEL::uLogManager::Instance().PrintLine(uLogger::kError, "%s", text);
}

// The id of the register, only when the chain so far found every one; a
// failed lookup is logged and ends the chain.
bool LookUp(TargetAdapter* adapter, bool chain, const char* name, uint32_t& id)
{
    // A broken chain returns before the id is touched, so later ids keep their initial
    // kNoRegisterId and just the first failure is logged.
    if (!chain) {
        return false;
    }
    if (adapter == nullptr || adapter->GetRegisterId(name, &id) < 0) {
        id = kNoRegisterId;
        LogRegisterLookupFailure(name);
        return false;
    }
    return true;
}

// The bits a served target sets, and those its job is recorded for.
struct TargetBits {
    uint32_t set = 0;
    // May be wider than the bits set: a sampling job is recorded for the whole prescaler field
    // even where its value leaves some of those bits 0.
    uint32_t recorded = 0;
};

// The bits of a StartTrace target; none for a target not served.
std::optional<TargetBits> EventTargetBits(uint32_t target, uint32_t parameter)
{
    if (target == kExceptionTraceTarget) {
        return TargetBits{kExceptionTraceEnable, kExceptionTraceEnable};
    }
    if (target >= kFirstProfilingTarget && target <= kLastProfilingTarget) {
        // Target 10112 gives bit 17 and 10116 gives bit 21, the same bits that counters 1 to 5
        // enable.
        const uint32_t bit = 1u << (target - kFirstProfilingTarget + 17);
        return TargetBits{bit, bit};
    }
    if (target == kPcSampleTarget || target == kCycleEventTarget) {
        // The low four bits of the parameter become POSTPRESET, and a parameter above 15 also
        // selects the slower tap. Parameter 5 gives 1 | 5 << 1 = 0xB; parameter 18 gives 1 | 2 <<
        // 1 | 0x200 = 0x205.
        const uint32_t timing = kCycleCounterEnable | (parameter & kPostPresetMask) << kPostPresetShift |
                                (parameter > kPostPresetMask ? kCycleTap : 0);
        const uint32_t packets = target == kPcSampleTarget ? kPcSampleEnable : kCycleEventEnable;
        // The job owns the whole of POSTPRESET and CYCTAP.
        const uint32_t recorded = kCycleCounterEnable | kPostPresetMask << kPostPresetShift | kCycleTap | packets;
        return TargetBits{timing | packets, recorded};
    }
    if (target >= kFirstTimingTarget && target <= kLastTimingTarget) {
        // Target 10123 gives bit 10, 10125 gives bit 12.
        const uint32_t bit = 1u << (target - kFirstTimingTarget + 10);
        return TargetBits{bit, bit};
    }
    return std::nullopt;
}

// The targets a variant 2 core passes over; exception trace (10111) and the timing targets (10123
// to 10125) are not among them.
bool IsProfilingOrSampling(uint32_t target)
{
    return (target >= kFirstProfilingTarget && target <= kLastProfilingTarget) || target == kPcSampleTarget ||
           target == kCycleEventTarget;
}

}  // namespace

// The word is read first so that its other bits, such as vector catches, survive the write; when
// the read fails nothing is written. Callers run this before their own DWT writes, because the
// unit needs the trace enable set.
bool EnableDwtTrace(TargetAdapter& adapter, uint32_t vectorCatchId, const char* failureText)
{
    uint32_t demcr = 0;
    if (adapter.ReadRegister(vectorCatchId, &demcr) != 0) {
        LogError(failureText);
        return false;
    }
    demcr |= kTraceEnable;
    if (adapter.WriteRegister(vectorCatchId, demcr) != 0 ||
        adapter.WriteMemory(&demcr, kDemcrAddress, kWordBytes, kDemcrPage) != 0) {
        LogError(failureText);
        return false;
    }
    return true;
}

M3DWT_Counter::M3DWT_Counter(TargetAdapter* targetAdapter, int index, AnalysisSystemState& system)
    : CARMAnalysisResource(targetAdapter), system(system), index(index)
{
    M3DWT_Counter::Reset();
    const bool found = LookUp(targetAdapter, true, kControlName, controlId);
    // The inner call runs first, so the order is control register, counter register, vector catch.
    LookUp(targetAdapter, LookUp(targetAdapter, found, kCounterRegisters[index], counterRegisterId), kVectorCatchName,
           vectorCatchId);
}

// Counter 0 gives bits 22 and 0, since its event packet needs the counter itself running; counter
// 3 gives 1 << 19.
uint32_t M3DWT_Counter::EnableBits() const
{
    return index == 0 ? kCycleEventEnable | kCycleCounterEnable : 1u << (16 + index);
}

bool M3DWT_Counter::ReleaseLumenTool(int job)
{
    if (job != jobNumber) {
        return false;
    }
    // The counter is given up before the register write, so a failed write answers false but still
    // leaves it free. Reset does not touch the job or the shared bits, hence the two statements
    // after it.
    Reset();
    jobNumber = -1;
    system.dwtCounterBits &= ~EnableBits();
    if (targetAdapter->WriteRegister(counterRegisterId, 0) != 0) {
        LogError("lumenarm_api: TARGET_ACCESS_ERR in M3DWT_Counter::ReleaseLumenTool()");
        return false;
    }
    return true;
}

int M3DWT_Counter::ProgramLumenTools()
{
    if (!IsAllocated()) {
        return kResultDone;
    }
    if (!EnableDwtTrace(*targetAdapter, vectorCatchId, kCounterProgramFailure)) {
        return kResultFailed;
    }
    // The bits must be in the image before it is written. The count is zeroed last, so it starts
    // from 0 once the counter is enabled. After a failed write the state is not advanced to
    // programmed.
    system.dwtCounterBits |= EnableBits();
    if (targetAdapter->WriteRegister(controlId, system.DwtControlImage()) != 0 ||
        targetAdapter->WriteRegister(counterRegisterId, 0) != 0) {
        LogError(kCounterProgramFailure);
        return kResultFailed;
    }
    state = kStateProgrammed;
    return kResultDone;
}

int M3DWT_Counter::Allocate(CARMEntity& entity)
{
    if (state == kStateProgrammed || entity.condition == nullptr) {
        return kResultNotServed;
    }
    // The order matters: MatchCondition stores this counter's index as the condition's owner, and
    // AllocateUnconditional takes the IncrementCounter action only when it finds that owner. The
    // counter id must already be bound by an earlier AllocateUnconditional call.
    if (MatchCondition(*entity.condition) != kResultDone || AllocateUnconditional(entity) != kResultDone) {
        return kResultNotServed;
    }
    jobNumber = entity.condition->jobNumber;
    state = kStateAllocated;
    return kResultDone;
}

void M3DWT_Counter::Reset()
{
    state = kStateFree;
    counterTargetId = -1;
    latchedValue = 0;
}

int M3DWT_Counter::GetStopCpuJobNumber(int)
{
    if (IsFree() || !armed) {
        return -1;
    }
    uint32_t count = 0;
    // Disarming after a successful read keeps the value of the first halt until PreRun arms the
    // counter again. A failed read leaves it armed, so the next call tries again and the old
    // latched value stands.
    if (targetAdapter->ReadRegister(counterRegisterId, &count) == 0) {
        latchedValue = count;
        armed = false;
    } else {
        LogError("lumenarm_api: TARGET_ACCESS_ERR in M3DWT_Counter::GetStopCpuJobNumber()");
    }
    return -1;
}

int M3DWT_Counter::ReadCounterValue(int job, int counterId, uint64_t* value, bool* overflow)
{
    // Two DWT counters of one job are told apart by their counter ids.
    if (job != jobNumber || counterId != counterTargetId) {
        return kResultNotServed;
    }
    *value = latchedValue;
    *overflow = false;
    QX_KEL::uLogManager::Instance().PrintLine(uLogger::kMessage, "M3DWT_Counter Value Read: %d",
                                              static_cast<int>(latchedValue));
    return kResultDone;
}

void M3DWT_Counter::PreRun()
{
    armed = true;
    QX_KEL::uLogManager::Instance().PrintLine(uLogger::kMessage, "%s", "M3DWT_Counter counter prerun called");
}

int M3DWT_Counter::AllocateUnconditional(CARMEntity& entity)
{
    if (state == kStateProgrammed) {
        return kResultNotServed;
    }
    // The first action that decides ends the search; later ones in the list are not looked at in
    // this call.
    for (CEntityAction& action : entity.actions) {
        if (action.kind == kActionKindInitializeCounter) {
            // Every counter binds the id; the counting condition picks one.
            action.taken = true;
            counterTargetId = action.targetId;
            return kResultDone;
        }
        // A timer has no counting condition to match, so the job and the allocated state are set
        // here rather than in Allocate. Just the cycle counter can serve it.
        if (action.kind == kActionKindInitializeTimer && index == 0) {
            action.taken = true;
            counterTargetId = action.targetId;
            jobNumber = action.jobNumber;
            state = kStateAllocated;
            return kResultDone;
        }
        if (action.kind == kActionKindIncrementCounter && action.targetId == counterTargetId &&
            entity.condition != nullptr && entity.condition->ownerUnit == index) {
            action.taken = true;
            return kResultDone;
        }
    }
    return kResultNotServed;
}

int M3DWT_Counter::MatchCondition(CIfCondition& condition)
{
    if (condition.taken) {
        return kResultNotServed;
    }
    if (condition.op == kOperatorWordEqual && counterTargetId >= 0 &&
        static_cast<int>(condition.counterTarget) == counterTargetId) {
        // An inputCode of 5113 leaves 113, which is counter 3 (3 + 110). A negative code leaves no
        // positive remainder and so matches no counter.
        if (static_cast<int32_t>(condition.inputCode) % 1000 == index + kFirstCounterInput) {
            condition.taken = true;
            condition.ownerUnit = index;
            jobNumber = condition.jobNumber;
            return kResultDone;
        }
        // Every counter was bound to the id, so those the condition does not choose must let go,
        // or they would answer reads of it too. With the id at -1 the children searched below
        // cannot match either.
        state = kStateFree;
        counterTargetId = -1;
    }
    for (const auto& child : condition.children) {
        if (MatchCondition(*child) == kResultDone) {
            return kResultDone;
        }
    }
    return kResultNotServed;
}

M3DWT_Evt_Trace::M3DWT_Evt_Trace(TargetAdapter* targetAdapter, AnalysisSystemState& system)
    : CCortexMTraceResource(targetAdapter), system(system)
{
    // The array has no initialiser of its own, so without this the owners would be indeterminate;
    // -1 marks a bit without a job.
    bitJobs.fill(-1);
    const bool found = LookUp(targetAdapter, true, kControlName, controlId);
    LookUp(targetAdapter, LookUp(targetAdapter, found, kVectorCatchName, vectorCatchId), kCycleCounterName,
           cycleCounterId);
}

bool M3DWT_Evt_Trace::ClearJobBits(int job)
{
    bool cleared = false;
    for (std::size_t bit = 0; bit < bitJobs.size(); ++bit) {
        const uint32_t mask = 1u << bit;
        // The owner entry is not erased when a bit is cleared. Testing the image as well keeps
        // such an old entry from counting as a bit still held.
        if (bitJobs[bit] == job && (system.dwtEventTraceBits & mask) != 0) {
            system.dwtEventTraceBits &= ~mask;
            cleared = true;
        }
    }
    return cleared;
}

bool M3DWT_Evt_Trace::ReleaseLumenTool(int job)
{
    // A negative job is refused because -1 is the mark for bits without an owner. A job that holds
    // no set bit also ends here, without a register write.
    if (job < 0 || !ClearJobBits(job)) {
        return false;
    }
    // Several jobs can hold bits at once, while jobNumber names just the last one matched.
    // Releasing another job removes its bits and leaves the state as it is.
    if (job == jobNumber) {
        state = kStateFree;
        jobNumber = -1;
    }
    if (targetAdapter->WriteRegister(controlId, system.DwtControlImage()) != 0) {
        LogError("lumenarm_api: TARGET_ACCESS_ERR in M3DWT_Evt_Trace::ReleaseLumenTool()");
        return false;
    }
    return true;
}

int M3DWT_Evt_Trace::ProgramLumenTools()
{
    if (!IsAllocated()) {
        return kResultDone;
    }
    if (!EnableDwtTrace(*targetAdapter, vectorCatchId, kTraceProgramFailure)) {
        return kResultFailed;
    }
    // The image already holds the event bits, put there by MatchActions, so programming only
    // writes it out and then restarts the cycle count from 0.
    if (targetAdapter->WriteRegister(controlId, system.DwtControlImage()) != 0 ||
        targetAdapter->WriteRegister(cycleCounterId, 0) != 0) {
        LogError(kTraceProgramFailure);
        return kResultFailed;
    }
    state = kStateProgrammed;
    return kResultDone;
}

void M3DWT_Evt_Trace::Reset()
{
    // Clears the bits of the last matched job alone; those of other jobs stay in the image.
    if (jobNumber >= 0) {
        ClearJobBits(jobNumber);
    }
    state = kStateFree;
    jobNumber = -1;
}

int M3DWT_Evt_Trace::MatchActions(std::list<CEntityAction>& actions)
{
    bool allServed = true;
    for (CEntityAction& action : actions) {
        // The low half is the target and the high half its parameter: 0x00052788 is target 10120
        // with parameter 5, which sets 0x100B and records the job for 0x121F.
        const uint32_t target = action.targetCode & 0xFFFF;
        if (action.kind == kActionKindStartTrace && variant == kVariantWithoutProfiling &&
            IsProfilingOrSampling(target)) {
            // A skipped action stays untaken but does not count as unserved, so it does not by
            // itself turn the result into kResultNotServed.
            continue;
        }
        const std::optional<TargetBits> bits =
            action.kind == kActionKindStartTrace ? EventTargetBits(target, action.targetCode >> 16) : std::nullopt;
        if (!bits) {
            // The loop goes on, so actions after an unserved one are still taken and their bits
            // set.
            allServed = false;
            continue;
        }
        system.dwtEventTraceBits |= bits->set;
        for (std::size_t bit = 0; bit < bitJobs.size(); ++bit) {
            if ((bits->recorded & 1u << bit) != 0) {
                // A bit has one owner at a time; a later action that records the same bit takes it
                // over.
                bitJobs[bit] = action.jobNumber;
            }
        }
        action.taken = true;
        // Set even when the call ends in kResultNotServed, which lets Reset find and clear the
        // bits this job has put into the image.
        jobNumber = action.jobNumber;
    }
    if (!allServed) {
        return kResultNotServed;
    }
    state = kStateAllocated;
    return kResultDone;
}

}  // namespace LumenArm
