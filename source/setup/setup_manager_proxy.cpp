#include "setup_manager_proxy.h"

#include "platform_log.h"
#include "uDll.h"

namespace EvxTrace {

namespace {

const char kLibrary[] = "qx_evxt_setup_manager";
const char kFunction[] = "EvxTrace::SetupManagerProxy_t::get_setup_manager";

// The setup-manager library of this module. It stays loaded for the life of
// the process: its setup manager is one per process and never freed, and an
// unload at exit would run while the modules are being taken down.
QX_KEL::uDll& SetupManagerLibrary()
{
    static QX_KEL::uDll* const library = new QX_KEL::uDll();
    return *library;
}

// The library, loaded on first need; null when it cannot be.
QX_KEL::uDll* LoadedLibrary()
{
    QX_KEL::uDll& setupManagerLibrary = SetupManagerLibrary();
    if (!setupManagerLibrary.IsLoaded() && !setupManagerLibrary.FindAndLoad(kLibrary)) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Unable to load %s: %s", kLibrary,
                     setupManagerLibrary.GetErrorText().c_str());
        return nullptr;
    }
    return &setupManagerLibrary;
}

SetupManager_t* get_setup_manager()
{
    QX_KEL::uDll* library = LoadedLibrary();
    if (library == nullptr) {
        return nullptr;
    }
    QX_KEL::uDll& setupManagerLibrary = *library;
    const auto getSetupManager =
        setupManagerLibrary.GetFunction<EVXT_GetSetupManager_t>("EVXT_GetSetupManager");
    if (getSetupManager == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "The function EVXT_GetSetupManager not found in %s", kLibrary);
        return nullptr;
    }
    SetupManager_t* manager = getSetupManager();
    if (manager == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Setup Manager could not be created");
    }
    return manager;
}

// The setup manager's answer, or the answer given without one.
template <typename Answer, typename Call>
Answer Forward(Answer without, Call&& call)
{
    SetupManager_t* manager = get_setup_manager();
    return manager != nullptr ? call(*manager) : without;
}

}  // namespace

int32_t SetupManagerProxy_t::GetProcessorCount()
{
    return Forward(0, [](SetupManager_t& manager) { return manager.GetProcessorCount(); });
}

const char* SetupManagerProxy_t::GetProcessorName(int32_t index)
{
    return Forward<const char*>(nullptr, [&](SetupManager_t& manager) { return manager.GetProcessorName(index); });
}

int32_t SetupManagerProxy_t::GetDeviceCount()
{
    return Forward(0, [](SetupManager_t& manager) { return manager.GetDeviceCount(); });
}

const char* SetupManagerProxy_t::GetDeviceName(int32_t index)
{
    return Forward<const char*>(nullptr, [&](SetupManager_t& manager) { return manager.GetDeviceName(index); });
}

const SetupManager_t::Processor_t* SetupManagerProxy_t::GetProcessor(const std::string& key)
{
    return Forward<const Processor_t*>(nullptr, [&](SetupManager_t& manager) { return manager.GetProcessor(key); });
}

const SetupManager_t::Device_t* SetupManagerProxy_t::GetDevice(const std::string& name)
{
    return Forward<const Device_t*>(nullptr, [&](SetupManager_t& manager) { return manager.GetDevice(name); });
}

void SetupManagerProxy_t::Reset()
{
    if (SetupManager_t* manager = get_setup_manager()) {
        manager->Reset();
    }
}

std::string SetupManagerProxy_t::LastReadingError()
{
    QX_KEL::uDll* library = LoadedLibrary();
    const auto getError =
        library != nullptr ? library->GetFunction<EVXT_GetSetupManagerError_t>("EVXT_GetSetupManagerError") : nullptr;
    const char* text = getError != nullptr ? getError() : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace EvxTrace
