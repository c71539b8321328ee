// One operation of a CPU as the debugger host sees it: a job tree of typed
// properties that the host reads and edits, and that becomes a job of the
// CPU when the host enables it. The session wraps each operation in the
// host's interfaces and forwards every host call to the member of the same
// name; it deletes the operation when the host releases it.
//
// Implemented by the event-triggering operation (EvxTrace::OperationEvx_t)
// and the trace operation (EvxTrace::OperationTrace_t), which answers the
// breakpoint and counter calls with fixed replies. Operations never throw: a failing call answers
// false, null or nothing and leaves its reason for GetLastError. Calls on one
// operation, and on the operations of one server, must not overlap.
//
// The members are declared in slot order.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace TargetOperations {
class IProperty;
class IPropertyDescribed;
}  // namespace TargetOperations

namespace EvxTrace {

class QX_EXPORT OperationDevice_t {
public:
    // Removes an enabled job.
    virtual ~OperationDevice_t() = default;

    // The number of job trees: 1 (0 for a trace operation without a tree).
    virtual unsigned GetNumProperties() = 0;
    // The tree with one reference for the caller: the event-triggering
    // operation hands out its own tree, which the host's edits change
    // directly; the trace operation a copy, whose edits count once handed
    // back through SetProperties.
    virtual void GetProperties(TargetOperations::IProperty** properties) = 0;
    // Takes the first tree as the edited job tree; the others are not read.
    virtual void SetProperties(TargetOperations::IProperty** properties, unsigned count) = 0;
    // Whether the other's single tree equals the own tree.
    virtual bool IsEqual(TargetOperations::IPropertyDescribed* other) = 0;
    // Adds (true) or removes (false) the job.
    virtual bool Enable(bool enable) = 0;
    // Whether the job stops the CPU when it triggers.
    virtual bool HaltsTarget() = 0;
    // A new operation of the same server with a copy of the tree, owned by
    // the caller; null when it cannot be made.
    virtual OperationDevice_t* Clone() = 0;
    virtual bool IsStillPresent() = 0;

    // Counting jobs.
    virtual bool IsCounter() = 0;
    virtual bool GetCounter(std::uint64_t* value) = 0;
    // Only 0 is taken: the count starts again.
    virtual bool SetCounter(std::uint64_t value) = 0;
    virtual bool HasSkipCount() = 0;

    // Whether the host can tell that this job halted the CPU.
    virtual bool CanDetectHalt() = 0;
    virtual bool IsModifiableWhileRunning() = 0;
    // Sets the outputs for the accesses that trigger the watchpoint; never
    // clears them. False when the job is no watchpoint.
    virtual bool IsWatchpoint(bool* read, bool* write) = 0;
    // The newest error since the last call; the flag goes to the output when
    // it is not null. Without one the event-triggering operation answers ""
    // and the trace operation null. The text stays valid until the next
    // call.
    virtual const char* GetLastError(bool* flag) = 0;
    virtual bool IsModifiableRegardlessOfExecution() = 0;
    // The address of a precise program-counter breakpoint.
    virtual bool IsPrecisePCBreak(std::uint64_t* address) = 0;
    // Makes the job a precise program-counter breakpoint at the address.
    virtual bool SetPrecisePCBreak(std::uint64_t address) = 0;

    // Counter types: the events a counting job can count.
    virtual bool ChangeToCounter() = 0;
    virtual unsigned NumAvailableCounterTypes() = 0;
    // Fills an array of NumAvailableCounterTypes entries with texts that
    // belong to the operation.
    virtual void GetAvailableCounterTypes(const char** types) = 0;
    virtual void SetCounterType(const char* type) = 0;
    // "" when none is selected; null from a trace operation.
    virtual const char* GetCounterType() = 0;

    // Whether this job halted the CPU last.
    virtual bool CausedHalt() = 0;
};

}  // namespace EvxTrace
