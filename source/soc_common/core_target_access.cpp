#include "core_target_access.h"

#include <exception>
#include <new>

#include "EmuTgtLink.h"
#include "ip_driver_error.h"
#include "soc_device.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

// The size of the buffer a driver code's text is copied into.
constexpr size_t kDriverTextCapacity = 1024;

}  // namespace

std::unique_ptr<TargetAccess_t> CreateTargetAccess(DeviceBase_t* device, int32_t componentId, uint8_t page,
                                                   std::string& error)
{
    auto* soc = dynamic_cast<SocDevice_t*>(device);
    if (soc == nullptr) {
        error = "Internal Error: Null device pointer ";
        return nullptr;
    }
    try {
        const char* component = soc->GetComponentName(componentId);
        Qx::Kel::Lumen::TargetAdapter* adapter = soc->GetTargetAdapter(component);
        if (adapter == nullptr) {
            error = std::string("Internal Error: Could get target adapter for ") + component + " in the " +
                    soc->DatabaseName() + " database";
            return nullptr;
        }
        std::unique_ptr<TargetAccess_t> access(new (std::nothrow) TargetAccess_t(adapter, page));
        if (access == nullptr) {
            error = "Internal Error: memory allocation failed";
        }
        return access;
    } catch (const std::exception& failure) {
        // An id the component table does not know.
        error = failure.what();
        return nullptr;
    }
}

void GetDriverErrorText(int32_t code, std::string& text)
{
    char buffer[kDriverTextCapacity];
    ip_driver_error_text(code, buffer, sizeof buffer);
    text = buffer;
}

bool DriverCallSucceeded(int32_t result, std::string& error)
{
    if (result != 0) {
        GetDriverErrorText(result, error);
    }
    return result == 0;
}

}  // namespace SocCommon
}  // namespace EvxTrace
