#include "systrace_usecases.h"

#include "sub_operation.h"
#include "systrace_device_config_manager.h"

namespace TargetOperations {

OpenedSystraceConfig::OpenedSystraceConfig(SubOperation& owner) : owner_(owner)
{
    manager_ = owner_.OpenDeviceConfigManager();
    systrace_ = dynamic_cast<Qx::Kel::Trace::SystraceDeviceConfigManager*>(manager_);
}

OpenedSystraceConfig::~OpenedSystraceConfig()
{
    if (manager_ != nullptr) {
        owner_.CloseDeviceConfigManager(manager_);
    }
}

void OpenedSystraceConfig::Save()
{
    if (systrace_ != nullptr) {
        systrace_->SaveLiveConfiguration();
    }
}

}  // namespace TargetOperations
