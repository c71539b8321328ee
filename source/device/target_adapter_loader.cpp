#include "target_adapter_loader.h"

#include "dll_load.h"

namespace EvxTrace {

Qx::Kel::Lumen::TargetAdapter* TargetAdapterLoader::NewTgtAccess(const std::string& globalCpuName)
{
    LoadLibrary();
    GetFactory();
    if (factory_ == nullptr) {
        return nullptr;
    }
    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;
    factory_(globalCpuName.c_str(), &adapter);
    return adapter;
}

void TargetAdapterLoader::LoadLibrary()
{
    if (library_ == nullptr) {
        library_ = dll_load(kTargetAdapterLibrary);
    }
}

void TargetAdapterLoader::GetFactory()
{
    if (factory_ == nullptr && library_ != nullptr) {
        factory_ = reinterpret_cast<NewTgtAccess_t>(dll_symbol(library_, "NewTgtAccess"));
    }
}

}  // namespace EvxTrace
