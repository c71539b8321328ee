#include "device_operations.h"

#include <stdexcept>

#include "EvxPropertyKit.h"
#include "attachable_property.h"
#include "operation_device.h"
#include "operation_server_device.h"
#include "platform_log.h"

namespace EvxTrace {

namespace {

constexpr const char* kDisconnected = "Could not enable operation, device has been disconnected";
// The last argument of the kit's location builders.
constexpr unsigned kLocationReserved = 0xFFFFFFFF;

// Writes the faces of the operations, each with a reference for the caller.
template <typename Operations>
void WriteOperations(const Operations& operations, TargetOperations::IOperation** out)
{
    for (auto* operation : operations) {
        operation->AddRef();
        *out++ = operation;
    }
}

}  // namespace

DeviceSupported_t::operation_server_t::operation_server_t(const std::string& cpu, int32_t kind,
                                                          DeviceSupported_t* device)
    : cpu_(cpu), kind_(kind), device_(device)
{
    std::string error;
    if (device_->GetOperationServerDevice(cpu_, kind_, error) == nullptr) {
        throw std::runtime_error("Not Supported");
    }
    name_ = kind_ == kEvxServer ? "EVX" : "Trace";
    device_->AddRefSession();
}

DeviceSupported_t::operation_server_t::~operation_server_t()
{
    for (operation_t* operation : all_) {
        operation->Detach();
    }
    all_.clear();
    enabled_.clear();
    halting_.clear();
    device_->ReleaseSession();
}

const char* DeviceSupported_t::operation_server_t::GetServerName()
{
    return name_.c_str();
}

TargetOperations::IOperation* DeviceSupported_t::operation_server_t::CreateOperation()
{
    std::string error;
    OperationServerDevice_t* platformServer = device_->GetOperationServerDevice(cpu_, kind_, error);
    if (platformServer == nullptr) {
        return nullptr;
    }
    OperationDevice_t* platformOperation = platformServer->CreateOperation();
    return platformOperation != nullptr ? Adopt(platformOperation) : nullptr;
}

DeviceSupported_t::operation_t* DeviceSupported_t::operation_server_t::Adopt(OperationDevice_t* platformOperation)
{
    auto* operation = new operation_t(this, platformOperation);
    all_.insert(operation);
    return operation;
}

unsigned DeviceSupported_t::operation_server_t::GetNumOperations()
{
    return static_cast<unsigned>(enabled_.size());
}

void DeviceSupported_t::operation_server_t::GetOperations(TargetOperations::IOperation** operations)
{
    if (operations != nullptr) {
        WriteOperations(enabled_, operations);
    }
}

void DeviceSupported_t::operation_server_t::CollectHaltingOperations()
{
    halting_.clear();
    for (operation_t* operation : enabled_) {
        if (operation->CausedHalt()) {
            halting_.insert(operation);
        }
    }
}

unsigned DeviceSupported_t::operation_server_t::GetNumHaltingOperations()
{
    CollectHaltingOperations();
    return static_cast<unsigned>(halting_.size());
}

void DeviceSupported_t::operation_server_t::GetHaltingOperations(TargetOperations::IOperation** operations)
{
    if (operations == nullptr) {
        return;
    }
    if (halting_.empty()) {
        CollectHaltingOperations();
    }
    WriteOperations(halting_, operations);
}

TargetOperations::IAttachableProperty* DeviceSupported_t::operation_server_t::CreateLocationProperty2(
    const char* name, std::uint64_t location, unsigned page)
{
    return ToLocation2Attachable(TargetOperations::LocationProperty2::Construct(
        TargetOperations::NameAndDescription(name, ""), location, page, kLocationReserved));
}

TargetOperations::IAttachableProperty* DeviceSupported_t::operation_server_t::CreateLocationProperty(
    const char* name, unsigned location, unsigned page)
{
    return ToLocationAttachable(TargetOperations::LocationProperty::Construct(
        TargetOperations::NameAndDescription(name, ""), location, page, kLocationReserved));
}

TargetOperations::IAttachableProperty* DeviceSupported_t::operation_server_t::CreateStringProperty(const char* name,
                                                                                                 const char* value)
{
    return MakeStringProperty(name, value);
}

TargetOperations::IAttachableProperty* DeviceSupported_t::operation_server_t::CreateIntegerProperty(
    const char* name, std::uint64_t value)
{
    return MakeIntegerProperty(name, value);
}

TargetOperations::IAttachableProperty* DeviceSupported_t::operation_server_t::CreateBooleanProperty(const char* name,
                                                                                                  bool value)
{
    return MakeBooleanProperty(name, value);
}

TargetOperations::IAttachableProperty* DeviceSupported_t::operation_server_t::CreateProperty(const char* name)
{
    return MakePlainProperty(name);
}

void DeviceSupported_t::operation_server_t::OnEnabled(operation_t* operation, bool enabled)
{
    if (enabled) {
        enabled_.insert(operation);
    } else {
        enabled_.erase(operation);
    }
}

void DeviceSupported_t::operation_server_t::OnDestroyed(operation_t* operation)
{
    all_.erase(operation);
    enabled_.erase(operation);
    halting_.erase(operation);
}

DeviceSupported_t::operation_t::operation_t(operation_server_t* server, OperationDevice_t* platformOperation)
    : server_(server), platform_(platformOperation)
{
}

DeviceSupported_t::operation_t::~operation_t()
{
    delete platform_;
    if (server_ != nullptr) {
        server_->OnDestroyed(this);
    }
}

void DeviceSupported_t::operation_t::Detach()
{
    delete platform_;
    platform_ = nullptr;
    server_ = nullptr;
}

bool DeviceSupported_t::operation_t::CausedHalt()
{
    return platform_ != nullptr && platform_->CausedHalt();
}

bool DeviceSupported_t::operation_t::ChangeToCounter()
{
    return platform_ != nullptr && platform_->ChangeToCounter();
}

unsigned DeviceSupported_t::operation_t::NumAvailableCounterTypes()
{
    return platform_ != nullptr ? platform_->NumAvailableCounterTypes() : 0;
}

void DeviceSupported_t::operation_t::GetAvailableCounterTypes(const char** types)
{
    if (platform_ != nullptr) {
        platform_->GetAvailableCounterTypes(types);
    }
}

void DeviceSupported_t::operation_t::SetCounterType(const char* type)
{
    if (platform_ != nullptr) {
        platform_->SetCounterType(type);
    }
}

const char* DeviceSupported_t::operation_t::GetCounterType()
{
    return platform_ != nullptr ? platform_->GetCounterType() : nullptr;
}

unsigned DeviceSupported_t::operation_t::GetNumProperties()
{
    return platform_ != nullptr ? platform_->GetNumProperties() : 0;
}

void DeviceSupported_t::operation_t::GetProperties(TargetOperations::IProperty** properties)
{
    if (platform_ != nullptr) {
        platform_->GetProperties(properties);
    }
}

void DeviceSupported_t::operation_t::SetProperties(TargetOperations::IProperty** properties, int count)
{
    if (platform_ != nullptr) {
        platform_->SetProperties(properties, static_cast<unsigned>(count));
    }
}

bool DeviceSupported_t::operation_t::IsEqual(TargetOperations::IPropertyDescribed* other)
{
    return platform_ != nullptr && platform_->IsEqual(other);
}

bool DeviceSupported_t::operation_t::Enable(bool enable)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::operation_t::Enable";
    const char* request = enable ? "Enable" : "Disable";
    const char* serverName = server_ != nullptr ? server_->GetServerName() : "";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Request to %s %s operation [%p]", request, serverName,
                 static_cast<void*>(this));
    bool done = false;
    if (platform_ != nullptr) {
        done = platform_->Enable(enable);
        if (!done) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Hardware issue when %s %s operation [%p]", request,
                         serverName, static_cast<void*>(this));
        }
    } else {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", kDisconnected);
    }
    if (server_ != nullptr) {
        if (done) {
            server_->OnEnabled(this, enable);
        }
    } else {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", kDisconnected);
    }
    return done;
}

bool DeviceSupported_t::operation_t::HaltsTarget()
{
    return platform_ != nullptr && platform_->HaltsTarget();
}

TargetOperations::IOperation* DeviceSupported_t::operation_t::Clone()
{
    if (platform_ == nullptr) {
        return nullptr;
    }
    OperationDevice_t* copy = platform_->Clone();
    return copy != nullptr ? server_->Adopt(copy) : nullptr;
}

bool DeviceSupported_t::operation_t::IsPrecisePCBreak(std::uint32_t* address)
{
    if (platform_ == nullptr) {
        return false;
    }
    if (address == nullptr) {
        return platform_->IsPrecisePCBreak(nullptr);
    }
    std::uint64_t wide = *address;
    const bool precise = platform_->IsPrecisePCBreak(&wide);
    *address = static_cast<std::uint32_t>(wide);
    return precise;
}

bool DeviceSupported_t::operation_t::SetPrecisePCBreak(std::uint32_t address)
{
    return platform_ != nullptr && platform_->SetPrecisePCBreak(address);
}

bool DeviceSupported_t::operation_t::IsStillPresent()
{
    return platform_ != nullptr && platform_->IsStillPresent();
}

const char* DeviceSupported_t::operation_t::GetLastError()
{
    bool flag = false;
    return platform_ != nullptr ? platform_->GetLastError(&flag) : nullptr;
}

bool DeviceSupported_t::operation_t::IsCounter()
{
    return platform_ != nullptr && platform_->IsCounter();
}

bool DeviceSupported_t::operation_t::GetCounter(std::uint64_t* value)
{
    return platform_ != nullptr && platform_->GetCounter(value);
}

bool DeviceSupported_t::operation_t::SetCounter(std::uint64_t value)
{
    return platform_ != nullptr && platform_->SetCounter(value);
}

bool DeviceSupported_t::operation_t::HasSkipCount()
{
    return platform_ != nullptr && platform_->HasSkipCount();
}

bool DeviceSupported_t::operation_t::CanDetectHalt()
{
    return platform_ != nullptr && platform_->CanDetectHalt();
}

bool DeviceSupported_t::operation_t::IsModifiableWhileRunning()
{
    return platform_ != nullptr && platform_->IsModifiableWhileRunning();
}

bool DeviceSupported_t::operation_t::IsWatchpoint(bool* read, bool* write)
{
    return platform_ != nullptr && platform_->IsWatchpoint(read, write);
}

const char* DeviceSupported_t::operation_t::GetLastError(bool* flag)
{
    return platform_ != nullptr ? platform_->GetLastError(flag) : nullptr;
}

bool DeviceSupported_t::operation_t::IsModifiableRegardlessOfExecution()
{
    return platform_ != nullptr && platform_->IsModifiableRegardlessOfExecution();
}

bool DeviceSupported_t::operation_t::IsPrecisePCBreak(std::uint64_t* address)
{
    return platform_ != nullptr && platform_->IsPrecisePCBreak(address);
}

bool DeviceSupported_t::operation_t::SetPrecisePCBreak(std::uint64_t address)
{
    return platform_ != nullptr && platform_->SetPrecisePCBreak(address);
}

}  // namespace EvxTrace
