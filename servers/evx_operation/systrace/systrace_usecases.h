// A system-trace configuration manager that a sub-operation opens for one
// call and gives back at the end of it: the use-case records a sub-operation
// publishes for the decode units live inside it.
#pragma once

namespace Qx {
namespace Kel {
namespace Trace {
class CDeviceConfigManager;
class SystraceDeviceConfigManager;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace TargetOperations {

class SubOperation;

class OpenedSystraceConfig {
public:
    // Through the owner's OpenDeviceConfigManager; none when it opens none
    // or one of another kind.
    explicit OpenedSystraceConfig(SubOperation& owner);
    ~OpenedSystraceConfig();
    OpenedSystraceConfig(const OpenedSystraceConfig&) = delete;
    OpenedSystraceConfig& operator=(const OpenedSystraceConfig&) = delete;

    // Null without a manager.
    Qx::Kel::Trace::SystraceDeviceConfigManager* Manager() const { return systrace_; }
    // Into the CPU's live settings file; nothing without a manager.
    void Save();

private:
    SubOperation& owner_;
    Qx::Kel::Trace::CDeviceConfigManager* manager_ = nullptr;
    Qx::Kel::Trace::SystraceDeviceConfigManager* systrace_ = nullptr;
};

}  // namespace TargetOperations
