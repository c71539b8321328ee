// A configuration-manager library loaded by its base name, as the platform
// libraries, the operation servers and the pipe factory bind it, with its two
// exports bound.
#pragma once

#include <stdexcept>
#include <string>

#include "device_config_manager.h"
#include "uDll.h"

namespace ConfigManagerTesting {

class ConfigManagerLibrary {
public:
    explicit ConfigManagerLibrary(const char* name)
    {
        if (!library_.FindAndLoad(name)) {
            throw std::runtime_error(std::string(name) + " does not load: " + library_.GetErrorText());
        }
        create_ =
            library_.GetFunction<Qx::Kel::Trace::CreateDeviceConfigManagerFunction>(
                Qx::Kel::Trace::kCreateDeviceConfigManager);
        destroy_ =
            library_.GetFunction<Qx::Kel::Trace::DestroyDeviceConfigManagerFunction>(
                Qx::Kel::Trace::kDestroyDeviceConfigManager);
        if (create_ == nullptr || destroy_ == nullptr) {
            throw std::runtime_error(std::string(name) + " lacks its exports");
        }
    }

    Qx::Kel::Trace::CDeviceConfigManager* Create(const char* const* cpuRecord,
                                                 Qx::Kel::Trace::CChipIdLookup* identifier = nullptr) const
    {
        return create_(cpuRecord, identifier);
    }
    void Destroy(Qx::Kel::Trace::CDeviceConfigManager* manager) const { destroy_(manager); }

private:
    QX_KEL::uDll library_;
    Qx::Kel::Trace::CreateDeviceConfigManagerFunction create_ = nullptr;
    Qx::Kel::Trace::DestroyDeviceConfigManagerFunction destroy_ = nullptr;
};

}  // namespace ConfigManagerTesting
