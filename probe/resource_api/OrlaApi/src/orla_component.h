// The base of every debug unit of the vision accelerator: a breakpoint or
// watchpoint unit (orla_comparators.h) or the emulation trigger unit. The
// analysis system (orla_system.h) owns one object per unit and drives it
// through the virtual operations below, in the order it relies on: it offers
// each tree (Allocate), writes what was taken (Program), releases a job,
// refreshes the unit after a halt and asks which job stopped the core.
//
// A unit reaches the hardware only through the host's target adapter, by
// register name: the lookup, then the read or write by id. A failure leaves
// a text in the caller's error: a fixed one, or one composed into the
// module's buffer (orla_error_text.h), and with the log's level 1 or more an
// error record "OrlaApi: <text>"; every write that succeeds gives a message
// record "OrlaApi: Write <name>, Data 0x<value>".
#pragma once

#include <cstdint>

#include "EmuTgtLink.h"

namespace Orla {

class OrlaSystem;
class tree;

// Unit states.
constexpr int kUnitFree = 0;
constexpr int kUnitAllocated = 1;
constexpr int kUnitProgrammed = 2;

// What Allocate answers: the tree was looked at (whether or not the unit
// took it), or the unit failed.
constexpr int kAllocateLookedAt = 1;
constexpr int kAllocateError = 2;

class OrlaComponent {
public:
    // Free. The adapter is the host's and may be null; neither it nor the
    // system is owned.
    OrlaComponent(int unitNumber, Qx::Kel::Lumen::TgtAccess* targetAdapter, OrlaSystem* owner);
    OrlaComponent(const OrlaComponent&) = delete;
    OrlaComponent& operator=(const OrlaComponent&) = delete;

    virtual ~OrlaComponent() = default;
    virtual int GetState();
    // Frees the unit when it holds the job, without touching its registers.
    virtual void ForgetJob(int jobNumber);
    // After a halt: the job whose event stopped the core, else -1.
    virtual int GetStopCpuJobNumber();
    // True when the unit counted for the job; no unit of the accelerator
    // counts.
    virtual bool ReadCounterValue(int jobNumber, int counter, const char*& error);
    virtual bool IsPreciseHWBP(int jobNumber);
    virtual bool HasPreciseHWBP();
    // Free: state free, no job.
    virtual void Reset();
    // Clears the unit's hardware and frees it when it holds the job; true
    // when a register access failed.
    virtual bool ReleaseJob(int jobNumber);
    // Offers the tree: kAllocateLookedAt, or kAllocateError; the base, which
    // takes nothing, answers 0.
    virtual int Allocate(tree& offered);
    // Writes the unit's registers when it holds the job; true on failure.
    virtual bool Program(int jobNumber, const char*& error);
    // After a halt, with the system's debug control freshly read.
    virtual void OnHaltRefresh(const char*& error);

    // A 32-bit word of the accelerator's memory (page 0); true on failure.
    virtual bool WriteMemoryWord(uint32_t value, uint32_t address, const char*& error);
    // A register by name; true on failure, with the error text and record.
    virtual bool WriteNamedRegister(const char* name, uint32_t value, const char*& error);
    virtual bool ReadMemoryWord(uint32_t& value, uint32_t address, const char*& error);
    // value is left as it was when the read fails.
    virtual bool ReadNamedRegister(const char* name, uint32_t& value, const char*& error);

protected:
    // Whether the unit holds the job, for a system to program.
    bool HoldsJob(int jobNumber) const { return system != nullptr && state != kUnitFree && job == jobNumber; }
    void Take(int jobNumber)
    {
        state = kUnitAllocated;
        job = jobNumber;
    }

    // The unit number within its kind, used in register names.
    const int unit;
    int state = kUnitFree;
    Qx::Kel::Lumen::TgtAccess* const adapter;
    // The job the unit holds; -1 when free.
    int job = -1;
    OrlaSystem* const system;
};

}  // namespace Orla
