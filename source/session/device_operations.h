// The operation servers a supported device hands the host, and their
// operations: reference-counted host objects in front of the platform's
// operation server of a CPU and of its operations. A server keeps which of
// its operations are enabled and which halted the CPU last; when the host
// releases a server, its operations lose their platform operations and
// answer every call neutrally from then on.
//
// A server and its operations are used by one thread at a time.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "ReferenceCount.h"
#include "TargetOperationsHost.h"
#include "device_supported.h"

namespace EvxTrace {

class OperationDevice_t;

class DeviceSupported_t::operation_server_t : public TargetOperations::IOperationServer,
                                              public virtual TargetOperations::ReferenceCount {
public:
    // Throws std::runtime_error("Not Supported") when the device has no
    // platform server of that kind for the CPU. Holds a reference of the
    // device's session while it lives.
    operation_server_t(const std::string& cpu, int32_t kind, DeviceSupported_t* device);

    const char* GetServerName() override;
    // Null when the platform server is gone or makes nothing.
    TargetOperations::IOperation* CreateOperation() override;
    // The operations whose last successful Enable enabled them.
    unsigned GetNumOperations() override;
    void GetOperations(TargetOperations::IOperation** operations) override;
    // Collects the enabled operations that caused the last halt.
    unsigned GetNumHaltingOperations() override;
    // The last collection, collected now when it is empty.
    void GetHaltingOperations(TargetOperations::IOperation** operations) override;
    TargetOperations::IAttachableProperty* CreateLocationProperty2(const char* name, std::uint64_t location,
                                                                   unsigned page) override;
    TargetOperations::IAttachableProperty* CreateLocationProperty(const char* name, unsigned location,
                                                                  unsigned page) override;
    TargetOperations::IAttachableProperty* CreateStringProperty(const char* name, const char* value) override;
    TargetOperations::IAttachableProperty* CreateIntegerProperty(const char* name, std::uint64_t value) override;
    TargetOperations::IAttachableProperty* CreateBooleanProperty(const char* name, bool value) override;
    TargetOperations::IAttachableProperty* CreateProperty(const char* name) override;

    // For the server's operations.
    operation_t* Adopt(OperationDevice_t* platformOperation);
    void OnEnabled(operation_t* operation, bool enabled);
    void OnDestroyed(operation_t* operation);

protected:
    // Detaches every operation, then gives back the session reference.
    ~operation_server_t() override;

private:
    void CollectHaltingOperations();

    std::string cpu_;
    int32_t kind_;
    DeviceSupported_t* device_;
    std::set<operation_t*> enabled_;
    std::set<operation_t*> all_;
    std::set<operation_t*> halting_;
    std::string name_;
};

class DeviceSupported_t::operation_t : public TargetOperations::IOperation6,
                                       public virtual TargetOperations::ReferenceCount {
public:
    // Takes the platform operation.
    operation_t(operation_server_t* server, OperationDevice_t* platformOperation);

    // Drops the platform operation and the server: every call answers
    // neutrally from then on.
    void Detach();
    // Whether the job halted the CPU last; false once detached.
    bool CausedHalt();

    bool ChangeToCounter() override;
    unsigned NumAvailableCounterTypes() override;
    void GetAvailableCounterTypes(const char** types) override;
    void SetCounterType(const char* type) override;
    const char* GetCounterType() override;
    unsigned GetNumProperties() override;
    void GetProperties(TargetOperations::IProperty** properties) override;
    void SetProperties(TargetOperations::IProperty** properties, int count) override;
    bool IsEqual(TargetOperations::IPropertyDescribed* other) override;
    // A successful enable joins the server's enabled operations, a
    // successful disable leaves them.
    bool Enable(bool enable) override;
    bool HaltsTarget() override;
    TargetOperations::IOperation* Clone() override;
    // The low 32 bits of the platform's 64-bit address.
    bool IsPrecisePCBreak(std::uint32_t* address) override;
    bool SetPrecisePCBreak(std::uint32_t address) override;
    bool IsStillPresent() override;
    const char* GetLastError() override;
    bool IsCounter() override;
    bool GetCounter(std::uint64_t* value) override;
    bool SetCounter(std::uint64_t value) override;
    bool HasSkipCount() override;
    bool CanDetectHalt() override;
    bool IsModifiableWhileRunning() override;
    bool IsWatchpoint(bool* read, bool* write) override;
    const char* GetLastError(bool* flag) override;
    bool IsModifiableRegardlessOfExecution() override;
    bool IsPrecisePCBreak(std::uint64_t* address) override;
    bool SetPrecisePCBreak(std::uint64_t address) override;

protected:
    // Ends the platform operation and leaves the server's sets.
    ~operation_t() override;

private:
    operation_server_t* server_;
    OperationDevice_t* platform_;
};

}  // namespace EvxTrace
