// The comparators of a Cortex-M (ARMv7-M) core: the DWT's data watchpoint
// comparators ("DWT_COMP<n>", "DWT_MASK<n>", "DWT_FUNCTION<n>"), which
// watch data addresses and values and halt the CPU, emit data trace or
// signal the ETM; and the Flash Patch and Breakpoint unit's code comparators
// ("FP_COMP<n>", "FP_CTRL"), hardware breakpoints on program addresses.
// Both keep CDebugComparator's image; a freed one keeps it too, but no
// longer answers for the job it served.
#pragma once

#include <cstdint>

#include "analysis_resource.h"
#include "debug_comparators.h"

namespace LumenArm {

// The action kinds a DWT comparator serves besides HaltCPU: data trace of
// the matched access, and a signal to the ETM.
constexpr uint32_t kActionKindDwtDataTrace = 0x10020;
constexpr uint32_t kActionKindDwtEtmSignal = 0x1003C;

// The highest program address the FPB compares.
constexpr uint32_t kHighestFpbAddress = 0x1FFFFFFF;

class M3DWT_DebugComparator final : public CDebugComparator {
public:
    M3DWT_DebugComparator(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int n);

    // The job's comparator: free, 0 written to "DWT_FUNCTION<n>".
    bool ReleaseLumenTool(int jobNumber) override;
    // An allocated comparator: trace enabled, then "DWT_COMP<n>",
    // "DWT_FUNCTION<n>" and "DWT_MASK<n>" (names not known skipped); a failed
    // access kResultFailed. kResultNotServed when not allocated.
    int ProgramLumenTools() override;
    // A free comparator serves the entity's root condition with its first
    // untaken HaltCPU, data-trace or ETM-signal action (which stays untaken).
    int Allocate(CARMEntity& entity) override;
    // Free and no job; the image kept.
    void Reset() override;

    // A data address of any comparator, a data value on comparator 1 only,
    // or the AND linking a data value to its address's comparator.
    int MatchCondition(CIfCondition& condition);

    uint32_t GetActionKind() const { return actionKind; }
    // The "DWT_FUNCTION<n>" word of the image.
    uint32_t FunctionWord() const;

private:
    uint32_t actionKind = 0;
    uint32_t mask = 0;
};

class M3FP_DebugComparator final : public CDebugBreakPoint {
public:
    // Comparator n of an FPB with codeComparators code comparators.
    M3FP_DebugComparator(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int n, int codeComparators);

    // The job's comparator: free, 0 written to "FP_COMP<n>".
    bool ReleaseLumenTool(int jobNumber) override;
    // An allocated comparator: "FP_COMP<n>", then "FP_CTRL" 3 (names not
    // known skipped); a failed write kResultFailed.
    int ProgramLumenTools() override;
    // A halting "==" of the program address, on a code comparator. An
    // address above kHighestFpbAddress throws JobError(kAddressOutOfRange),
    // the condition taken, for the caller to undo.
    int Allocate(CARMEntity& entity) override;
    // Free and no job; the image kept.
    void Reset() override;

    // The "FP_COMP<n>" word of the image.
    uint32_t ComparatorWord() const;

private:
    const int codeComparators;
};

// The FPB's code comparators appended: NUM_CODE of "FP_CTRL" (bits 7..4,
// and bits 14..12 above them). -1, with an error record and nothing
// appended, when "FP_CTRL" is not found or cannot be read.
int CreateFPComparators(Qx::Kel::Lumen::TargetAdapter* targetAdapter, ResourceList& resources);
// The DWT's comparators appended: NUMCOMP of "DWT_CTRL" (bits 31..28); -1 as
// above.
int CreateDWTComparators(Qx::Kel::Lumen::TargetAdapter* targetAdapter, ResourceList& resources);

}  // namespace LumenArm
