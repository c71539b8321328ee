/*
 * Serves the event-triggering operations of one CPU, which it finds through the device and the
 * CPU's name. Construction loads the property database and fails without it, so a finished server
 * has a valid database id. Each operation it makes gets the job manager and database id from here,
 * and the remaining questions about the CPU are passed to its target. The claims at the end count
 * how many enabled jobs share a setting, so that a contradicting job can be refused. The device is
 * kept as a plain pointer and must outlive the server.
 */
#include "evx_operation_server_base.h"

#include <stdexcept>

#include "device_base.h"
#include "evx_operation.h"
#include "job_base.h"
#include "operation_side.h"
#include "platform_log.h"
#include "target_base.h"

namespace EvxTrace {

// Exceptions of the constructor end here: the reason is logged and the caller gets null. A server
// that is returned belongs to the caller.
EvxOperationServerBase_t* EvxOperationServerBase_t::Construct(DeviceBase_t* device, const std::string& cpuName)
{
    static constexpr const char* kFunction = "EvxTrace::EvxOperationServerBase_t::Construct";
    try {
        return new EvxOperationServerBase_t(device, cpuName);
    } catch (const std::runtime_error& failure) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", failure.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", "Unknown exception caught creating EVX Operation Server");
    }
    return nullptr;
}

OperationServerDevice_t* CreateEvxOperationServer(DeviceBase_t* device, const std::string& cpuName)
{
    return EvxOperationServerBase_t::Construct(device, cpuName);
}

EvxOperationServerBase_t::EvxOperationServerBase_t(DeviceBase_t* device, const std::string& cpuName)
    : device_(device), cpuName_(cpuName)
{
    // GetDatabaseId reaches the target through the device and the CPU's name, so both members must
    // be set before this call. A null device also ends here, since it leaves the id at -1.
    if (GetDatabaseId() == -1) {
        throw std::runtime_error("Failed to load EVX database");
    }
}

EvxOperationServerBase_t::~EvxOperationServerBase_t() = default;

// Null when the operation cannot be made, with the reason in the platform log.
OperationDevice_t* EvxOperationServerBase_t::CreateOperation()
{
    std::string error;
    OperationEvx_t* operation = TryCreateOperation(this, error);
    if (operation == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::EvxOperationServerBase_t::CreateOperation", "%s", error.c_str());
    }
    return operation;
}

// Turns the exceptions of the operation's constructor into a text for the caller to report, so
// none of them leaves this function.
OperationEvx_t* EvxOperationServerBase_t::TryCreateOperation(EvxOperationServerBase_t* server, std::string& error)
{
    if (server == nullptr) {
        return nullptr;
    }
    try {
        return new OperationEvx_t(server);
    } catch (const std::runtime_error& failure) {
        error = failure.what();
    } catch (...) {
        error = "Exception occured creating the evx operation";
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The CPU's target

TargetBase_t* EvxOperationServerBase_t::GetTarget()
{
    if (device_ == nullptr) {
        return nullptr;
    }
    // The device's error text is dropped; callers see only whether there is a target.
    std::string error;
    return device_->GetTarget(cpuName_, error);
}

std::int32_t EvxOperationServerBase_t::GetDatabaseId()
{
    // Only a successful load is remembered. While the id is -1, each call tries again.
    if (databaseId_ == -1) {
        if (TargetBase_t* target = GetTarget()) {
            databaseId_ = target->LoadEvxDatabase();
        }
    }
    return databaseId_;
}

IJobManagerIF* EvxOperationServerBase_t::GetJobManager()
{
    // Asked of the target on each call and not kept here; operations hold their own pointer.
    TargetBase_t* target = GetTarget();
    return target != nullptr ? target->GetEvxJobManager() : nullptr;
}

bool EvxOperationServerBase_t::IsModifiableWhileRunning()
{
    TargetBase_t* target = GetTarget();
    return target != nullptr && target->IsModifiableWhileRunning();
}

bool EvxOperationServerBase_t::IsModifiableRegardlessOfExecution()
{
    TargetBase_t* target = GetTarget();
    return target != nullptr && target->IsModifiableRegardlessOfExecution();
}

bool EvxOperationServerBase_t::IsSystemStmReady()
{
    if (device_ == nullptr) {
        return false;
    }
    // The STM belongs to the device, not to this CPU, so GetTarget is not used.
    TargetBase_t* stm = device_->GetSystemStm();
    return stm != nullptr && stm->GetAdapterState();
}

// ---------------------------------------------------------------------------
// Claims

bool SettingClaim_t::Allows(const std::string& text) const
{
    // An empty text asks for nothing and fits any claim. Otherwise the setting must be free or
    // already held with the same text: while "A" is held, "A" and "" pass and "B" does not.
    return text.empty() || holders_ == 0 || text == text_;
}

// Two jobs claiming "A" make two holders, and the text stays fixed until both release it. An empty
// text succeeds without becoming a holder, so it needs no release.
bool SettingClaim_t::Claim(const std::string& text)
{
    if (!Allows(text)) {
        return false;
    }
    if (!text.empty()) {
        text_ = text;
        ++holders_;
    }
    return true;
}

void SettingClaim_t::Release(const std::string& text)
{
    // A text that is not the held one changes nothing, so a job must release exactly the text it
    // claimed, even if its tree has changed since.
    if (holders_ == 0 || text.empty() || text != text_) {
        return;
    }
    if (--holders_ == 0) {
        text_.clear();
    }
}

}  // namespace EvxTrace
