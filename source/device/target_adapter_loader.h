// The device's binding of the target-access library EmuTgtLink: loads the
// library and binds its NewTgtAccess on the first request, and tries again on
// the next request when either failed. Deleting the loader leaves the library
// loaded, since the adapters it handed out belong to it.
#pragma once

#include <string>

#include "EmuTgtLink.h"

namespace EvxTrace {

// The library's name as the loader asks for it; the platform maps it to
// EmuTgtLink.so.
constexpr const char* kTargetAdapterLibrary = "EmuTgtLink.dll";

class TargetAdapterLoader {
public:
    TargetAdapterLoader() = default;
    TargetAdapterLoader(const TargetAdapterLoader&) = delete;
    TargetAdapterLoader& operator=(const TargetAdapterLoader&) = delete;

    // A new adapter for the processor of that global name; null when the
    // library, its factory or the processor is missing.
    Qx::Kel::Lumen::TargetAdapter* NewTgtAccess(const std::string& globalCpuName);

private:
    void LoadLibrary();
    void GetFactory();

    NewTgtAccess_t factory_ = nullptr;
    void* library_ = nullptr;
};

}  // namespace EvxTrace
