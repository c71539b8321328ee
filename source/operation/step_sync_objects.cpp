/*
 * Carries out step-past-breakpoint and sync requests for one CPU: it finds the CPU's target, takes
 * it as an XTrigger_t source and hands it to the device's cross-trigger manager. The operations
 * that reach the manager to change something run inside Answer, share text_ for messages and
 * return its characters. A returned pointer is therefore good only until the next call that
 * changes the text, or until the object ends.
 */
#include "step_sync_objects.h"

#include <exception>
#include <stdexcept>

#include "device_base.h"
#include "operation_side.h"
#include "target_base.h"
#include "xtrig_manager.h"
#include "xtrig_types.h"

namespace EvxTrace {

namespace {

// Thrown by the constructors' check, and used by FindTarget when the device gives no reason of its
// own.
constexpr const char* kNoTarget = "No Target for this CPU.";

// An object's text before its first operation. Every operation clears the
// text before it reports, so these are never handed out.
constexpr const char* kStepPastBpInitialText = "StepBaseBpBase: uninitialized error text.";
constexpr const char* kSyncModeInitialText = "SyncModeBase: uninitialized error text.";

// The constructors' check. The null test comes first so that GetTarget isn't called without a
// device. The device's own reason in error is dropped; the exception carries the fixed text.
void RequireTarget(DeviceBase_t* device, const std::string& cpuName)
{
    std::string error;
    if (device == nullptr || device->GetTarget(cpuName, error) == nullptr) {
        throw std::runtime_error(kNoTarget);
    }
}

// Runs the operation, which fills text; an exception becomes the text. The
// objects answer the session in another library, where no exception may go.
template <typename Operation>
const char* Answer(std::string& text, Operation operation)
{
    try {
        operation();
    } catch (const std::exception& failure) {
        // Replaces whatever the operation had written before it threw, so the text holds the
        // failure alone.
        text = failure.what();
    } catch (...) {
        text = "Unexpected exception";
    }
    // Taken last, because changing the string may move its characters.
    return text.c_str();
}

// The CPU's target, or null with the device's reason (or the own one) in
// the text.
TargetBase_t* FindTarget(DeviceBase_t& device, const std::string& cpuName, std::string& text)
{
    // Callers clear the text first. A message left from an earlier call would make it look as if
    // the device had given a reason, and the fallback below would be skipped.
    TargetBase_t* target = device.GetTarget(cpuName, text);
    if (target == nullptr && text.empty()) {
        text = kNoTarget;
    }
    return target;
}

// For a target that exists but is no XTrigger_t.
std::string NoSourceText(const std::string& cpuName)
{
    return "Unable to find cross-triggering event component(" + cpuName + ").";
}

// Goes in front of the device's reason without a space: with the reason "busy" the text ends in
// "manager:busy".
constexpr const char* kNoManagerPrefix = "Unable to find cross-triggering manager:";

template <typename Object>
Object* Create(DeviceBase_t* device, const std::string& cpuName)
{
    // Every failure becomes null, a missing target as well as failed allocation, and the reason is
    // lost. When the constructor throws, the new expression frees the memory itself.
    try {
        return new Object(device, cpuName);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Step past breakpoint

StepPastBpBase_t::StepPastBpBase_t(DeviceBase_t* device, const std::string& cpuName)
    : device_(device), cpuName_(cpuName), text_(kStepPastBpInitialText)
{
    // Checks only that a target exists now. The pointer isn't kept, so each operation has to look
    // for it again and cope with its absence.
    RequireTarget(device, cpuName);
}

const char* StepPastBpBase_t::PrepareStepPastBp()
{
    return EnableRoutes(false);
}

const char* StepPastBpBase_t::FinishStepPastBp()
{
    return EnableRoutes(true);
}

const char* StepPastBpBase_t::EnableRoutes(bool enable)
{
    return Answer(text_, [&] {
        text_.clear();
        TargetBase_t* target = FindTarget(*device_, cpuName_, text_);
        if (target == nullptr) {
            return;
        }
        auto* source = dynamic_cast<XTrigger_t*>(target);
        if (source == nullptr) {
            text_ = NoSourceText(cpuName_);
        }
        if (XTriggerManager_t* manager = device_->GetXTriggerManager(text_)) {
            // Without a source nothing is switched; the text says why.
            manager->EnableTargetRoutes(source, enable, text_);
        } else {
            text_.insert(0, kNoManagerPrefix);
        }
    });
}

StepPastBpDevice_t* CreateStepPastBp(DeviceBase_t* device, const std::string& cpuName)
{
    return Create<StepPastBpBase_t>(device, cpuName);
}

// ---------------------------------------------------------------------------
// Sync mode

SyncModeBase_t::SyncModeBase_t(DeviceBase_t* device, const std::string& cpuName)
    : device_(device), cpuName_(cpuName), text_(kSyncModeInitialText)
{
    RequireTarget(device, cpuName);
}

// Answers 0 when there is no manager and also when a call throws. The reason goes to a local
// string, so text_ and pointers returned earlier stay as they are.
unsigned int SyncModeBase_t::GetChannelCount()
{
    try {
        std::string error;
        XTriggerManager_t* manager = device_->GetXTriggerManager(error);
        return manager != nullptr ? static_cast<unsigned int>(manager->CountChannels(cpuName_, false)) : 0;
    } catch (...) {
        return 0;
    }
}

unsigned int SyncModeBase_t::GetChannel(unsigned int)
{
    return 1;
}

bool SyncModeBase_t::GetSyncState()
{
    return false;
}

const char* SyncModeBase_t::GetSyncErrorText()
{
    text_.clear();
    return text_.c_str();
}

// Each of the three lookups ends the operation when it fails, so call runs only with a manager and
// a non-null source. The fixed messages here replace any reason the device wrote. An exception
// from call is caught by Answer as well.
const char* SyncModeBase_t::WithSourceAndManager(const ManagerCall& call)
{
    return Answer(text_, [&] {
        text_.clear();
        TargetBase_t* target = device_->GetTarget(cpuName_, text_);
        if (target == nullptr) {
            text_ = "Unable to find cross-triggering target component(" + cpuName_ + ").";
            return;
        }
        auto* source = dynamic_cast<XTrigger_t*>(target);
        if (source == nullptr) {
            text_ = NoSourceText(cpuName_);
            return;
        }
        XTriggerManager_t* manager = device_->GetXTriggerManager(text_);
        if (manager == nullptr) {
            text_ = "Unable to find cross-triggering manager (" + cpuName_ + ").";
            return;
        }
        call(*manager, source);
    });
}

const char* SyncModeBase_t::SetSyncHalt(bool enable, unsigned int group)
{
    // The manager takes a signed group, so values above 2147483647 turn negative; 4294967295
    // arrives as -1.
    const auto syncGroup = static_cast<int32_t>(group);
    return WithSourceAndManager([&](XTriggerManager_t& manager, XTrigger_t* source) {
        if (enable) {
            manager.ConfigureSyncHalt(syncGroup, source, text_);
        } else {
            manager.DeconfigureSyncHalt(syncGroup, source, text_);
        }
    });
}

const char* SyncModeBase_t::ConfigureSyncRunRoutes(bool enable)
{
    return WithSourceAndManager([&](XTriggerManager_t& manager, XTrigger_t* source) {
        // The routes are switched first, then sync run is configured, also when enable is false.
        // Both calls are given the same text.
        manager.EnableTargetRoutes(source, enable, text_);
        manager.ConfigureSyncRun(source, text_);
    });
}

const char* SyncModeBase_t::ConfigureSyncRun()
{
    return WithSourceAndManager(
        [&](XTriggerManager_t& manager, XTrigger_t* source) { manager.ConfigureSyncRun(source, text_); });
}

const char* SyncModeBase_t::DeconfigureSyncRun()
{
    return Answer(text_, [&] {
        text_.clear();
        TargetBase_t* target = FindTarget(*device_, cpuName_, text_);
        auto* source = dynamic_cast<XTrigger_t*>(target);
        // The cast of a null target is null too, so this test covers both cases: a missing target
        // leaves FindTarget's message, a target that is no XTrigger_t leaves the text empty.
        if (source == nullptr) {
            return;
        }
        if (XTriggerManager_t* manager = device_->GetXTriggerManager(text_)) {
            // The halt is acknowledged before sync run is taken down; both calls are given the
            // same text.
            manager->AckSyncHalt(source, text_);
            manager->DeconfigureSyncRun(source, text_);
        } else {
            text_.insert(0, kNoManagerPrefix);
        }
    });
}

SyncModeDevice_t* CreateSyncMode(DeviceBase_t* device, const std::string& cpuName)
{
    return Create<SyncModeBase_t>(device, cpuName);
}

}  // namespace EvxTrace
