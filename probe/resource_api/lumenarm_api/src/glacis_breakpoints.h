// The Glacis unit's address comparators and trigger outputs
// (glacis_component.h).
//
// GlacisHWBP, units 2 to 5, register set n = unit - 2 ("GLAC_HWBP<n>_CNTRL",
// "_ADDR", "_ADDR_MASK"): a program, write or read address with a mask that
// halts the CPU, raises an RTOS interrupt, drives a pin (through a trigger
// unit) or starts and stops a Glacis counter (which takes that action,
// glacis_counter.h).
//
// GlacisTrigCntr, units 6 and 7, which share "GLAC_TRIGGER_CONTROL" (unit 6
// owns bits 3..0, unit 7 bits 15..12): an output that halts the CPU or
// raises an RTOS interrupt on a trigger input (57, 58), drives its pin from
// a counter, a breakpoint or a select input, or (unit 6) enables the global
// breakpoints through "GLAC_DCON". GlacisLight is a unit 6 of a core without
// a cross-trigger interface that serves only EnableGlobalBreakpoints.
#pragma once

#include <cstdint>

#include "glacis_component.h"

namespace LumenArm {

class GlacisHWBP : public GlacisComponent {
public:
    // The ids of the unit's three registers and precise for major version 7;
    // a unit outside 2..5 is logged and has no registers.
    GlacisHWBP(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int unitNumber, const char* unitName,
               const GlacisVersion& version);

    // Not the unit's job: false. Else ResetUnit and the control register
    // released.
    bool ReleaseLumenTool(int jobNumber) override;
    // Not Allocated: kResultDone without an access. Else the register
    // claimed, address, mask and control written and the unit enabled:
    // kResultDone, kResultFailed on any failure.
    int ProgramLumenTools() override;
    // A free unit takes an address comparison of the entity's condition (or
    // the single child of an AND in the entity's state) and one of its
    // actions: kResultDone; else kResultNotServed.
    int Allocate(CARMEntity& entity) override;
    // After a halt, a hit of a unit serving a job is cleared; the job when
    // the unit halts the CPU, else -1.
    int GetStopCpuJobNumber(int unused) override;
    bool IsPreciseHWBP(int jobNumber) override;
    void ResetUnit() override;

    // Decides the unit's action by the first untaken action it can serve;
    // kResultNotServed when none.
    virtual int MatchActions(std::list<CEntityAction>& actions);
    virtual int MatchCondition(CIfCondition& condition, int stateNumber);

    uint32_t GetAddress() const { return address; }
    uint32_t GetMask() const { return mask; }
    int GetActionMode() const { return actionMode; }
    bool IsChained() const { return chained; }

private:
    uint32_t controlId = kNoRegisterId;
    uint32_t addressId = kNoRegisterId;
    uint32_t maskId = kNoRegisterId;
    uint32_t address = 0;
    uint32_t mask = 0;
    // 0 none (counter start or stop, GoToState), 1 halt, 2 RTOS interrupt,
    // 3 drive the pin.
    int actionMode = 0;
    // 1 program address, 6 write address, 8 read address.
    uint32_t inputCode = 0;
    bool chained = false;
    bool precise = false;
};

class GlacisTrigCntr : public GlacisComponent {
public:
    // Output mode 0; the ids of "GLAC_TRIGGER_CONTROL" and "GLAC_DCON".
    GlacisTrigCntr(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int unitNumber, const char* unitName);

    // Not the unit's job: false. Else ResetUnit and the unit's field
    // cleared: the register stays enabled for the other unit while its
    // field is set (false), else it is released (its answer).
    bool ReleaseLumenTool(int jobNumber) override;
    // Free: kResultDone without an access. Else the register claimed and the
    // unit's field written, or the global-breakpoint sequence: kResultDone,
    // kResultFailed on any failure.
    int ProgramLumenTools() override;
    // A free unit takes the entity's trigger-input or select condition with
    // its action: kResultDone; else kResultNotServed.
    int Allocate(CARMEntity& entity) override;
    // A free unit takes the global breakpoints (unit 6) or the drive of its
    // pin from a counter or breakpoint: kResultDone; else kResultNotServed.
    int AllocateUnconditional(CARMEntity& entity) override;
    void ResetUnit() override;

    virtual int MatchCondition(CIfCondition& condition);
    virtual int MatchActions(std::list<CEntityAction>& actions);

    int GetOutputMode() const { return outputMode; }

protected:
    // The unit's field of "GLAC_TRIGGER_CONTROL" and the other unit's.
    uint32_t OwnField() const;
    uint32_t OtherField() const;
    // The global breakpoints: the action taken, output mode 3, the job's.
    int TakeGlobalBreakpoints(CARMEntity& entity, CEntityAction& action);

    uint32_t triggerControlId = kNoRegisterId;
    uint32_t dconId = kNoRegisterId;
    // 1 halt on a trigger input, 3 global breakpoints, 5 RTOS interrupt on a
    // trigger input, 6/10/11 the pin from a counter / breakpoints 2, 3 /
    // breakpoints 4, 5, 8 the pin on a select input.
    int outputMode = 0;
    bool triggerInputSeen = false;
    bool selectInputSeen = false;

private:
    int ProgramGlobalBreakpoints(uint32_t triggerControl);
};

class GlacisLight : public GlacisTrigCntr {
public:
    using GlacisTrigCntr::GlacisTrigCntr;

    // kResultNotServed.
    int Allocate(CARMEntity& entity) override;
    // A free unit 6 takes the entity's first untaken EnableGlobalBreakpoints:
    // kResultDone; else kResultNotServed.
    int AllocateUnconditional(CARMEntity& entity) override;
};

}  // namespace LumenArm
