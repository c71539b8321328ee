// The debugger host's interfaces for synchronous run and halt of several CPUs
// and for stepping one of them past a breakpoint inside such a group. Text
// answers are null on success and the error otherwise. The members of each
// interface are declared in slot order.
#pragma once

#include "ReferenceCounting.h"
#include "platform/export.h"

namespace SyncSetup {

class QX_EXPORT ISyncMode : public virtual ReferenceCounting::IReferenceCount {
public:
    virtual unsigned GetNumSyncGroups() = 0;
    virtual unsigned GetSyncGroup(unsigned index) = 0;
    virtual const char* SetSyncHalt(bool enable, unsigned group) = 0;
    virtual bool QuerySyncFlag() = 0;
    virtual const char* SetSyncRun() = 0;
    virtual const char* QuerySyncText() = 0;
    virtual const char* ClearSyncRun() = 0;

protected:
    ~ISyncMode() override = default;
};

class QX_EXPORT ISyncMode2 : public virtual ISyncMode {
public:
    // Non-zero: the CPU takes part in the global breakpoint.
    virtual const char* SetGlobalBreakpoint(unsigned flag) = 0;

protected:
    ~ISyncMode2() override = default;
};

class QX_EXPORT IStepPastBp : public virtual ReferenceCounting::IReferenceCount {
public:
    virtual const char* BeginStepPastBp() = 0;
    virtual const char* EndStepPastBp() = 0;

protected:
    ~IStepPastBp() override = default;
};

}  // namespace SyncSetup
