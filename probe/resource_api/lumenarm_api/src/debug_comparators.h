// The hardware breakpoint and watchpoint comparators of the ARM11 kind of
// core (ARMv6 debug registers) and of the Cortex-A cores (ARMv7), and the
// discovery of the Cortex-A ones.
//
// Each comparator is one pair of debug registers that the host's adapter
// serves by name, the comparator's number appended: "BPWP_BP_ADDR<n>" and
// "BPWP_BP_CNTL<n>" for breakpoints, "BPWP_WP_ADDR<n>" and "BPWP_WP_CNTL<n>"
// for watchpoints. A comparator serves one comparison of a job's condition:
// an instruction address or (on a context-capable breakpoint) a context id,
// or a data address; two comparators linked together serve the AND of an
// address and a context id.
//
// CDebugComparator holds the comparator's image and the steps every
// breakpoint and watchpoint shares (the allocation of a halting comparison,
// the AND pairing, the register pair's writes, the release); the breakpoint
// and watchpoint classes give the inputs they serve, the comparison size and
// the control word. The ARMv7 classes differ from the ARMv6 ones only in
// their architecture (write results ignored and each write logged, the
// watchpoint's address mask).
#pragma once

#include <cstdint>

#include "analysis_resource.h"
#include "analysis_system_state.h"

namespace LumenArm {

enum class DebugArchitecture {
    // ARM11: a failed register write fails the programming.
    kArmv6,
    // Cortex-A: write results are not looked at; each write is logged.
    kArmv7,
};

// The name stems of a comparator's register pair and the word its ARMv7 log
// lines carry.
struct RegisterPairNames {
    const char* addressStem;
    const char* controlStem;
    const char* logLabel;
};

class CDebugComparator : public CARMAnalysisResource {
public:
    // Comparator number n of the register names; ARMv6 registers.
    CDebugComparator(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int n);

    // True, and nothing else.
    bool ReleaseLumenTool(int jobNumber) override;
    // kResultNotServed: a plain comparator has nothing to write.
    int ProgramLumenTools() override;
    int Allocate(CARMEntity& entity) override;
    // Free, no job, the image cleared; the number kept.
    void Reset() override;

    virtual int GetIndex();
    // Links the comparator to comparator n.
    virtual void SetLink(int n);

protected:
    CDebugComparator(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int n, DebugArchitecture architecture);

    // Allocate of a comparator that stops the CPU: not Free, or no
    // condition: kResultFailed; the condition taken: kResultNotServed. The
    // entity needs an untaken HaltCPU action, which stays untaken (one
    // without actions goes on when withoutActions allows it, else fails).
    // Then AllocateCondition of the condition.
    int AllocateHaltingComparison(CARMEntity& entity, bool withoutActions);
    // A condition of other than 0 or 2 children: kResultFailed; a taken one:
    // kResultNotServed. An AND offers its untaken children to this
    // comparator and, when this one took the second of them, pairs the two
    // comparators: the other child's is linked to this one, and this one,
    // linked to it, takes the AND; the AND answers kResultNotServed either
    // way. An equality of an input this comparator serves (ServesInput) is
    // taken: kResultDone.
    int AllocateCondition(CIfCondition& condition);
    // Whether the comparator serves an equality of the input kind.
    virtual bool ServesInput(uint32_t inputKind);
    // The size in bits of the comparison taken.
    virtual int ComparisonSize(const CIfCondition& condition);

    // Writes the address to the pair's address register and, with the
    // enable bit added, the control word to its control register, then the
    // state is Programmed: kResultDone. A name that the adapter does not
    // know is skipped. ARMv6: a failed write answers kResultFailed at once,
    // the state as it was; ARMv7: the results are not looked at, and each
    // write is logged at log level 1 or more.
    int WriteRegisterPair(const RegisterPairNames& registers, uint32_t controlWord);
    // When the comparator serves the job: Reset, and the control image (now
    // 0) to the control register when the name is known, its result not
    // looked at; the address register keeps its value. Whether it served
    // the job.
    bool ReleaseRegisterPair(int job, const RegisterPairNames& registers);

    const int index;
    const DebugArchitecture architecture;
    // The input kind of the comparison served; -1 for none.
    int inputKind = -1;
    // The address or context id compared with.
    uint32_t value = 0;
    // The control register's image.
    uint32_t control = 0;
    bool linked = false;
    // The number of the comparator linked to.
    int link = -1;
    // Access or instruction size in bits (32, 16 or 8); -1 for none.
    int size = -1;
    // The fields of the condition's inputCode: bits 17..16, 19..18, 24..20.
    int privilege = 0;
    int security = 0;
    int addressMask = 0;
};

class CDebugBreakPoint : public CDebugComparator {
public:
    // A context-capable comparator also matches a context id.
    CDebugBreakPoint(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int n, bool contextCapable);

    bool ReleaseLumenTool(int jobNumber) override;
    // kResultNotServed unless Allocated.
    int ProgramLumenTools() override;
    // An entity with actions needs a HaltCPU action; one without actions
    // still allocates the condition.
    int Allocate(CARMEntity& entity) override;
    // The job when the program counter ("PC") equals the address compared
    // with; -1 while Free or when "PC" cannot be read.
    int GetStopCpuJobNumber(int unused) override;
    bool IsPreciseHWBP(int jobNumber) override;
    // True unless the host's flag is set.
    bool HasPreciseHWBP(bool flag) override;

    bool IsContextCapable() const { return contextCapable; }

protected:
    CDebugBreakPoint(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int n, bool contextCapable,
                     DebugArchitecture architecture);

    bool ServesInput(uint32_t inputKind) override;
    // 16 when the adapter's Arm face says the address holds 16-bit code,
    // else 32 (also when the question throws).
    int ComparisonSize(const CIfCondition& condition) override;
    // Without the enable bit.
    uint32_t ControlWord() const;

private:
    const bool contextCapable;
};

class A9Breakpoint final : public CDebugBreakPoint {
public:
    A9Breakpoint(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int n, bool contextCapable);
};

class CDebugWatchPoint : public CDebugComparator {
public:
    CDebugWatchPoint(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int n);

    bool ReleaseLumenTool(int jobNumber) override;
    // kResultNotServed while Free; a Programmed watchpoint is written again.
    int ProgramLumenTools() override;
    // The entity needs a HaltCPU action.
    int Allocate(CARMEntity& entity) override;

protected:
    CDebugWatchPoint(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int n, DebugArchitecture architecture);

    bool ServesInput(uint32_t inputKind) override;
    // The condition's qualifier.
    int ComparisonSize(const CIfCondition& condition) override;
    // Without the enable bit; the address mask on ARMv7 only.
    uint32_t ControlWord() const;
};

class A9Watchpoint final : public CDebugWatchPoint {
public:
    A9Watchpoint(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int n);
};

// The comparators of a Cortex-A core appended to the resources: its
// watchpoints, then its breakpoints (the last ones context-capable), then
// its performance counters. Core kind 12 reads the counts from
// "BPWP_NUM_BP_AVAILABLE", "BPWP_NUM_BP_WITH_CONTEXT" and
// "BPWP_NUM_WP_AVAILABLE" (a name not found counts 0); the other kinds from
// the debug ID register "REG_DIDR" (not found: no comparators, the counters
// still follow). A failed read of a register found, or an exception of the
// adapter, adds nothing at all. Each count is at most 16, the
// architecture's limit.
void DiscoverCortexAComparators(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int coreKind,
                                ResourceList& resources, AnalysisSystemState& state);

// The comparators of an ARM11 core: from "BPWP_NUM_BP_AVAILABLE" (n),
// "BPWP_NUM_BP_WITH_CONTEXT" (c) and "BPWP_FIRST_CONTEXT_BP" (f) the
// breakpoints 0 to n - 1, the first c from f on context-capable and put at
// the front of the resources (so that the last of them comes first), the
// others appended; then "BPWP_NUM_WP_AVAILABLE" watchpoints appended. A name
// not found counts 0. Whether the discovery may go on: false when the first
// count or the watchpoint count cannot be read (the other two then count
// 0) or the adapter throws, with what was made before left in the
// resources. Each count is at most 16, the architecture's limit.
bool DiscoverArm11Comparators(Qx::Kel::Lumen::TargetAdapter* targetAdapter, ResourceList& resources);

}  // namespace LumenArm
