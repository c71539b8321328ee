// The device's server of event-triggering operations for one CPU (or another
// job-capable component). The device makes a new server for each request
// through Construct and hands it to the caller; the session keeps one per
// CPU, so that every operation of a CPU shares the server's claims. The
// server holds no operation and no reference to the job manager. Operations
// keep a plain pointer to their server: the owner deletes every operation
// before the server.
//
// The operations ask their server for the CPU's property database, its job
// manager and its capabilities, and keep in it the three enable-time claims:
// the trace type, the event category and the global category of enabled
// operations. Each claim holds one text and counts the enabled operations
// that hold it: another text is refused until the last holder releases.
//
// No lock: the operations of one server are not used concurrently.
#pragma once

#include <cstdint>
#include <string>

#include "operation_server_device.h"

class IJobManagerIF;

namespace EvxTrace {

class DeviceBase_t;
class OperationEvx_t;
class TargetBase_t;

// A shared trace setting that enabled operations claim.
class SettingClaim_t {
public:
    // Whether a claim of the text would be taken: the empty text claims
    // nothing and is always taken, another text when the setting is free or
    // held with the same text.
    bool Allows(const std::string& text) const;
    // Takes one hold of the text when Allows; false, changing nothing,
    // otherwise. The empty text takes no hold.
    bool Claim(const std::string& text);
    // Drops one hold of the text; the setting is free after the last. A text
    // that does not hold the setting changes nothing.
    void Release(const std::string& text);
    // "" when free.
    const std::string& Text() const { return text_; }
    unsigned Holders() const { return holders_; }

private:
    std::string text_;
    unsigned holders_ = 0;
};

class EvxOperationServerBase_t : public OperationServerDevice_t {
public:
    // A new server for the CPU, owned by the caller; null when it cannot be
    // made, with the reason in the platform log.
    static EvxOperationServerBase_t* Construct(DeviceBase_t* device, const std::string& cpuName);

    // The device may be null. Throws std::runtime_error "Failed to load EVX
    // database" when the CPU has no target or its target no property
    // database.
    EvxOperationServerBase_t(DeviceBase_t* device, const std::string& cpuName);
    ~EvxOperationServerBase_t() override;

    EvxOperationServerBase_t(const EvxOperationServerBase_t&) = delete;
    EvxOperationServerBase_t& operator=(const EvxOperationServerBase_t&) = delete;

    // Null when the operation cannot be made (no job manager, no root
    // property from the database), with the reason in the platform log.
    OperationDevice_t* CreateOperation() override;

    // A new operation of the server; null for a null server or when the
    // operation cannot be made, with the reason in the error text.
    static OperationEvx_t* TryCreateOperation(EvxOperationServerBase_t* server, std::string& error);

    // The CPU's target; null without a device or target.
    TargetBase_t* GetTarget();
    // The target's property-database id, asked once it is known; -1 while
    // the target has none.
    std::int32_t GetDatabaseId();
    // The target's job manager, without a reference; null without a target.
    IJobManagerIF* GetJobManager();
    // The target's answers; false without a target.
    bool IsModifiableWhileRunning();
    bool IsModifiableRegardlessOfExecution();
    // Whether the device's system trace macrocell is there and its target
    // adapter is ready.
    bool IsSystemStmReady();

    // The claims of the enabled operations.
    SettingClaim_t& TraceTypeClaim() { return traceTypeClaim_; }
    SettingClaim_t& EventCategoryClaim() { return eventCategoryClaim_; }
    SettingClaim_t& GlobalCategoryClaim() { return globalCategoryClaim_; }

private:
    DeviceBase_t* const device_;
    const std::string cpuName_;
    std::int32_t databaseId_ = -1;
    SettingClaim_t traceTypeClaim_;
    SettingClaim_t eventCategoryClaim_;
    SettingClaim_t globalCategoryClaim_;
};

}  // namespace EvxTrace
