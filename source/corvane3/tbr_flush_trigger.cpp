/*
 * Sets up, re-arms and takes down the trigger by which a route's source flushes the router.
 * Configure registers Remove as the undo before it asks the manager, so a failed connect is rolled
 * back by the code that also serves a disconnect. The manager's group, held in group_, links the
 * methods: without one, Remove just clears the mark and Reapply returns an empty function.
 */
#include "tbr_flush_trigger.h"

#include "device_base.h"
#include "platform_log.h"
#include "target_tbr.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {

bool TbrFlushTrigger_t::Configure(DeviceBase_t& device, XTrigger_t& source, TargetTbr_t& tbr, RouteUndoList_t& undo,
                                  std::string& error)
{
    tbr.SetCrossTriggerConnected(true);
    undo.Add([this, &device, &tbr] { Remove(device, tbr); });
    std::string noManager;
    XTriggerManager_t* manager = device.GetXTriggerManager(noManager);
    if (manager == nullptr) {
        return true;
    }
    std::string managerError;
    manager->ConfigureTrigger({&source, &tbr}, kTriggerKind, group_, managerError);
    if (!managerError.empty()) {
        error = managerError;
        return false;
    }
    return true;
}

void TbrFlushTrigger_t::Remove(DeviceBase_t& device, TargetTbr_t& tbr)
{
    tbr.SetCrossTriggerConnected(false);
    if (group_ == kXTriggerUnset) {
        return;
    }
    std::string error;
    XTriggerManager_t* manager = device.GetXTriggerManager(error);
    if (manager != nullptr) {
        manager->DeconfigureTrigger(group_, error);
        if (!error.empty()) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::Corvane3::TbrFlushTrigger_t::Remove", "%s", error.c_str());
        }
    }
    // Forgotten even if the manager reported an error, so a second Remove does not deconfigure the
    // group again.
    group_ = kXTriggerUnset;
}

TbrCaptureControl_t::ReapplyFlushTrigger TbrFlushTrigger_t::Reapply(DeviceBase_t& device, TargetTbr_t& tbr) const
{
    if (group_ == kXTriggerUnset) {
        return {};
    }
    return [&device, &tbr, group = group_] {
        std::string noManager;
        if (XTriggerManager_t* manager = device.GetXTriggerManager(noManager)) {
            manager->ReapplyTrigger(&tbr, group);
        }
    };
}

}  // namespace Corvane3
}  // namespace EvxTrace
