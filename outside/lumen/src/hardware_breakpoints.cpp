// The job manager's targets and hardware breakpoints: AddTarget keeps the
// target adapter it is given, SetHWBP programs a free code comparator of the
// target's breakpoint unit through that adapter's memory access (the unit
// enabled on the way), and KillJob of such a job clears its comparator.
#include "hardware_breakpoints.h"

#include <cstring>
#include <string>

#include "EmuTgtLink.h"
#include "simulated_job_manager.h"

namespace LumenStandIn {

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Lumen::lumenToolsErrorIF;

// kFpComp0 is the first of a run of comparator registers four bytes apart: comparator 3 is at
// 0xE0002008 + 12 = 0xE0002014.
constexpr std::uint32_t kFpCtrl = 0xE0002000;
constexpr std::uint32_t kFpComp0 = 0xE0002008;
// Bounds the search in SetHardwareBreakpoint, which looks at comparators 0 to 5.
constexpr std::uint32_t kCodeComparators = 6;
// FP_CTRL: ENABLE, written only with KEY.
constexpr std::uint32_t kEnableWithKey = 0x3;
constexpr std::uint32_t kComparatorEnable = 0x1;
// REPLACE of FP_COMPn: the lower or the upper halfword of the word.
constexpr std::uint32_t kReplaceLower = 0x40000000;
constexpr std::uint32_t kReplaceUpper = 0x80000000;
// Keeps bits 2 to 28, the word's address. Bit 1 is lost here and returns as the choice between
// kReplaceLower and kReplaceUpper.
constexpr std::uint32_t kComparedAddress = 0x1FFFFFFC;

[[noreturn]] void Refuse(const std::string& text)
{
    throw lumenToolsError(text, lumenToolsErrorIF::Error);
}

// Turns a nonzero answer of the adapter into a throw, so the code after a call may take the word
// as written.
void WriteWord(TgtTarget* target, std::uint32_t address, std::uint32_t value)
{
    if (target->WriteMemory(&value, address, 4, 0) != 0) {
        Refuse("the target's breakpoint unit cannot be written");
    }
}

std::uint32_t ReadWord(TgtTarget* target, std::uint32_t address)
{
    std::uint32_t value = 0;
    if (target->ReadMemory(&value, address, 4, 0) != 0) {
        Refuse("the target's breakpoint unit cannot be read");
    }
    return value;
}

}  // namespace

std::int32_t AddTarget(TgtTarget* target)
{
    if (target == nullptr) {
        Refuse("no target");
    }
    // The pointer is kept, not a copy of the adapter, so the adapter must outlive the breakpoints
    // set and cleared through it.
    return Locked([target](State& state) {
        const std::int32_t id = state.nextTarget++;
        state.targets[id] = target;
        return id;
    });
}

std::int32_t SetHardwareBreakpoint(const HardwareBreakpointJob& job, std::uint64_t address)
{
    // Only the lookup runs in Locked; the adapter's memory access comes after it, without the
    // state's lock.
    TgtTarget* target = Locked([&job](State& state) {
        const auto found = state.targets.find(static_cast<std::int32_t>(job.targetId));
        return found != state.targets.end() ? found->second : nullptr;
    });
    if (target == nullptr) {
        Refuse("unknown target " + std::to_string(job.targetId));
    }
    // The target's own registers say what is free, not state.comparators, so a comparator enabled
    // by someone else is passed over too. The bound is tested first, which keeps the read within
    // the six registers.
    std::uint32_t comparator = 0;
    while (comparator < kCodeComparators && (ReadWord(target, kFpComp0 + 4 * comparator) & kComparatorEnable) != 0) {
        ++comparator;
    }
    if (comparator == kCodeComparators) {
        Refuse("no free breakpoint comparator");
    }
    const auto word = static_cast<std::uint32_t>(address);
    WriteWord(target, kFpCtrl, kEnableWithKey);
    // For address 0x08000102 the masked word is 0x08000100, bit 1 selects the upper halfword, and
    // the value written is 0x88000101. For 0x08000100 it is 0x48000101.
    WriteWord(target, kFpComp0 + 4 * comparator,
              (word & kComparedAddress) | ((word & 2) != 0 ? kReplaceUpper : kReplaceLower) | kComparatorEnable);
    LumenTesting::SubmittedJob kept;
    kept.operation = "SetHWBP";
    kept.jobName.assign(job.jobName, strnlen(job.jobName, sizeof job.jobName));
    kept.group.assign(job.ownerName, strnlen(job.ownerName, sizeof job.ownerName));
    kept.cpuId = job.targetId;
    kept.scalars = {job.kind, address};
    // Reached only when both writes succeeded: a refused breakpoint takes no job number and leaves
    // no record.
    return Locked([&](State& state) {
        kept.jobNumber = state.nextJob++;
        state.jobs.push_back(kept);
        state.comparators[kept.jobNumber] = Comparator{target, comparator};
        return kept.jobNumber;
    });
}

void ClearHardwareBreakpoint(std::int32_t job)
{
    Comparator held{};
    const bool found = Locked([&](State& state) {
        const auto comparator = state.comparators.find(job);
        if (comparator == state.comparators.end()) {
            return false;
        }
        held = comparator->second;
        state.comparators.erase(comparator);
        return true;
    });
    if (found) {
        // Zero also drops the enable bit, by which the search in SetHardwareBreakpoint finds the
        // comparator free again.
        WriteWord(held.target, kFpComp0 + 4 * held.index, 0);
    }
}

}  // namespace LumenStandIn
