// The session's way to the setup manager: a SetupManager_t that reaches the
// library's setup manager afresh on every call. The library
// qx_evxt_setup_manager is loaded by name on the first call that needs it
// and stays loaded for the life of the process; its export
// EVXT_GetSetupManager is looked up on every call. Without a setup
// manager (library or export missing, or none could be made; each is logged)
// every call answers 0 or null, or does nothing, and the next call tries
// again. Like the setup manager itself, the proxy is not locked.
#pragma once

#include <cstdint>
#include <string>

#include "setup_manager.h"

namespace EvxTrace {

class SetupManagerProxy_t : public SetupManager_t {
public:
    int32_t GetProcessorCount() override;
    const char* GetProcessorName(int32_t index) override;
    int32_t GetDeviceCount() override;
    const char* GetDeviceName(int32_t index) override;
    const Processor_t* GetProcessor(const std::string& key) override;
    const Device_t* GetDevice(const std::string& name) override;
    void Reset() override;

    // Why the library's last reading of the configuration failed; empty when
    // it succeeded, or when the library or its export cannot be found.
    std::string LastReadingError();
};

}  // namespace EvxTrace
