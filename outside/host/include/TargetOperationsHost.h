// The debugger host's operation interfaces, as far as the package implements
// or calls them. The host defines them; the package's operations answer them.
// The members of each interface are declared in slot order.
#pragma once

#include <cstdint>

#include "ReferenceCounting.h"
#include "TargetOperationsProperty.h"
#include "platform/export.h"

namespace TargetOperations {

// An object the host sees as property trees: it reads them, edits them and
// hands them back.
class QX_EXPORT IPropertyDescribed : public virtual ReferenceCounting::IReferenceCount {
public:
    virtual unsigned GetNumProperties() = 0;
    // Fills an array of GetNumProperties entries, each with one reference
    // for the caller.
    virtual void GetProperties(IProperty** properties) = 0;
    virtual void SetProperties(IProperty** properties, int count) = 0;
    virtual bool IsEqual(IPropertyDescribed* other) = 0;

protected:
    ~IPropertyDescribed() override = default;
};

// A debug job of one CPU (a breakpoint, a watchpoint, a counter, a trace
// job) as its property tree. Each extension adds its operations as a further
// face; an operation object offers all of them.
class QX_EXPORT IOperation : public virtual IPropertyDescribed {
public:
    // Adds (true) or removes (false) the job; whether that succeeded.
    virtual bool Enable(bool enable) = 0;
    virtual bool HaltsTarget() = 0;
    // A copy with one reference for the caller, or null.
    virtual IOperation* Clone() = 0;
    virtual bool IsPrecisePCBreak(std::uint32_t* address) = 0;
    virtual bool SetPrecisePCBreak(std::uint32_t address) = 0;
    virtual bool IsStillPresent() = 0;
    // Null when there is no error; the text stays valid until the next call.
    virtual const char* GetLastError() = 0;

protected:
    ~IOperation() override = default;
};

class QX_EXPORT IOperation2 : public virtual IOperation {
public:
    virtual bool IsCounter() = 0;
    virtual bool GetCounter(std::uint64_t* value) = 0;
    virtual bool SetCounter(std::uint64_t value) = 0;
    virtual bool HasSkipCount() = 0;

protected:
    ~IOperation2() override = default;
};

class QX_EXPORT IOperation3 : public virtual IOperation2 {
public:
    virtual bool CanDetectHalt() = 0;
    virtual bool IsModifiableWhileRunning() = 0;
    virtual bool IsWatchpoint(bool* read, bool* write) = 0;

protected:
    ~IOperation3() override = default;
};

class QX_EXPORT IOperation4 : public virtual IOperation3 {
public:
    // The error flag goes to the output when it is not null.
    virtual const char* GetLastError(bool* flag) = 0;
    virtual bool IsModifiableRegardlessOfExecution() = 0;

protected:
    ~IOperation4() override = default;
};

// The precise program-counter breakpoint at a 64-bit address.
class QX_EXPORT IOperation5 : public virtual IOperation4 {
public:
    virtual bool IsPrecisePCBreak(std::uint64_t* address) = 0;
    virtual bool SetPrecisePCBreak(std::uint64_t address) = 0;

protected:
    ~IOperation5() override = default;
};

class QX_EXPORT IOperation6 : public virtual IOperation5 {
public:
    virtual bool ChangeToCounter() = 0;
    virtual unsigned NumAvailableCounterTypes() = 0;
    // Fills an array of NumAvailableCounterTypes entries with texts that
    // belong to the operation.
    virtual void GetAvailableCounterTypes(const char** types) = 0;
    virtual void SetCounterType(const char* type) = 0;
    virtual const char* GetCounterType() = 0;

protected:
    ~IOperation6() override = default;
};

// The server of one CPU's operations of one kind (event triggering or
// capture): it creates operations, lists those enabled and those that halted
// the CPU, and builds loose properties for the host's job trees.
class QX_EXPORT IOperationServer : public virtual ReferenceCounting::IReferenceCount {
public:
    virtual const char* GetServerName() = 0;
    // A new operation with one reference for the caller, or null.
    virtual IOperation* CreateOperation() = 0;
    virtual unsigned GetNumOperations() = 0;
    // Fills an array of GetNumOperations entries, each with one reference.
    virtual void GetOperations(IOperation** operations) = 0;
    virtual unsigned GetNumHaltingOperations() = 0;
    // Fills an array of GetNumHaltingOperations entries, each with one
    // reference.
    virtual void GetHaltingOperations(IOperation** operations) = 0;
    virtual IAttachableProperty* CreateLocationProperty2(const char* name, std::uint64_t location,
                                                         unsigned page) = 0;
    virtual IAttachableProperty* CreateLocationProperty(const char* name, unsigned location, unsigned page) = 0;
    virtual IAttachableProperty* CreateStringProperty(const char* name, const char* value) = 0;
    virtual IAttachableProperty* CreateIntegerProperty(const char* name, std::uint64_t value) = 0;
    virtual IAttachableProperty* CreateBooleanProperty(const char* name, bool value) = 0;
    virtual IAttachableProperty* CreateProperty(const char* name) = 0;

protected:
    ~IOperationServer() override = default;
};

}  // namespace TargetOperations
