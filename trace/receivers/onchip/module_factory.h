// The factory of a CPU channel's programming modules: it loads the CPU's
// device definitions from the device identifier, finds the buffer's (and the
// formatter's and system trace source's) definition, binds the target
// adapter library and makes, initialises and destroys the modules.
//
// Expected order: LoadDeviceDefinitions, the create operations,
// ReleaseModule for each module, then destruction, which gives every
// adapter it took back to the adapter library. Nothing here throws: failures
// are logged and answered with false or null.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "chip_id_lookup.h"
#include "etb_module.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {

class ModuleFactory {
public:
    // The receiver's identifier, which may be null and outlives the factory.
    explicit ModuleFactory(CChipIdLookup* identifier) : identifier_(identifier) {}
    ModuleFactory(const ModuleFactory&) = delete;
    ModuleFactory& operator=(const ModuleFactory&) = delete;

    /* 0 */ virtual ~ModuleFactory();
    // Destroys a module this factory made; leaves any other alone.
    /* 1 */ virtual void ReleaseModule(BaseModule* module);
    // Refreshes the identifier and finds the CPU's buffer definition (type
    // text holding "etb" or "tbr") and formatter definition ("dtf"); false
    // when there is no buffer definition.
    /* 2 */ virtual bool LoadDeviceDefinitions(const char* cpuName);
    // The buffer module of the loaded definition, initialised; null when
    // none can be made.
    /* 3 */ virtual ETBModule* CreateETBModule(const char* cpuName, bool remote, const char* address,
                                               const char* size);
    /* 4 */ virtual BaseModule* CreateDTFModule(const char* cpuName);
    /* 5 */ virtual BaseModule* CreateSTMModule(const char* cpuName);

    // The buffer definition of the last successful load; null before.
    ChipIdEntry* GetBufferModuleData() const { return etbModuleData_; }
    // A new claim on the adapter of the connection, kept until the factory
    // goes; null when the library or the adapter is missing.
    Lumen::TargetAdapter* GetTargetAdapter(const std::string& connectionName);

private:
    // Initialises a module just made, with the adapter of the connection
    // (the definition's when null); null, with the module destroyed, when
    // that fails.
    template <typename Module>
    Module* Initialized(Module* module, const char* cpuName, ChipIdEntry* moduleData, const char* failureFormat,
                        const char* connection = nullptr);

    CChipIdLookup* identifier_;
    ChipIdEntry* deviceSource_ = nullptr;
    ChipIdEntry* etbModuleData_ = nullptr;
    ChipIdEntry* dtfModuleData_ = nullptr;
    NewTgtAccess_t newTgtAccess_ = nullptr;
    QX_KEL::uDll adapterLibrary_;
    // In the order they were taken.
    std::vector<Lumen::TargetAdapter*> adapters_;
    // The modules made and not yet released.
    std::set<BaseModule*> modules_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
