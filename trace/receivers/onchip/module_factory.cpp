/*
 * Turns device definitions into initialised module objects. LoadDeviceDefinitions stores the
 * entries that the create operations later read: CreateETBModule uses the buffer entry unless the
 * remote flag is set, CreateDTFModule the formatter entry, while CreateSTMModule searches the
 * CPU's own entry at each call. The create operations hand the new object to Initialized, which
 * claims an adapter through GetTargetAdapter, runs Init and records the module in modules_.
 * ReleaseModule consults that set, and the destructor gives back the claims listed in adapters_.
 */
#include "module_factory.h"

#include <strings.h>

#include <exception>
#include <memory>

#include "cs_etb_module.h"
#include "dtf_modules.h"
#include "lumenToolsError.h"
#include "mem_etb_module.h"
#include "onchip_log.h"
#include "qxetb_module.h"
#include "stm_module.h"
#include "tbr_module.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using QX_KEL::uLogger;

constexpr const char* kAdapterLibrary = "EmuTgtLink";

// The search is case-sensitive: "cs_etb" holds "etb", "CS_ETB" does not. BufferModuleOfType
// ignores case, so the two tests can differ on the same type text.
bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The buffer module class of a type text, compared without regard to case;
// null for a type that has none.
std::unique_ptr<ETBModule> BufferModuleOfType(const std::string& type)
{
    if (strcasecmp(type.c_str(), "ETB11") == 0) {
        return std::make_unique<ETBModule>();
    }
    if (strcasecmp(type.c_str(), "CS_ETB") == 0) {
        return std::make_unique<CSETBModule>();
    }
    if (strcasecmp(type.c_str(), "QXETB") == 0) {
        return std::make_unique<QXETBModule>();
    }
    if (strcasecmp(type.c_str(), "CS_TBR") == 0) {
        return std::make_unique<TBRModule>();
    }
    // A type can pass the "etb" test of LoadDeviceDefinitions and still have no class here:
    // "qxvetb" does, and CreateETBModule then gives null unless the buffer is remote.
    return nullptr;
}

// Deletes the records of GetTraceRouteInfo when it goes.
struct OwnedRecords {
    // Runs on every way out of the scope, early returns and exceptions included. Null records in
    // the list do no harm, as deleting null does nothing.
    ~OwnedRecords()
    {
        for (ChipIdModuleRecord* record : records) {
            delete record;
        }
    }
    std::vector<ChipIdModuleRecord*> records;
};

}  // namespace

ModuleFactory::~ModuleFactory()
{
    // The modules were initialised with these adapters, so they must be released before the
    // factory goes. FreeTgtAccess lives in the adapter library, hence the adapters are freed first
    // and the library is unloaded after them.
    const auto freeTgtAccess = adapterLibrary_.GetFunction<FreeTgtAccess_t>("FreeTgtAccess");
    if (freeTgtAccess != nullptr) {
        for (Lumen::TargetAdapter* adapter : adapters_) {
            freeTgtAccess(adapter);
        }
    }
    adapters_.clear();
    adapterLibrary_.Unload();
    deviceSource_ = nullptr;
    etbModuleData_ = nullptr;
    dtfModuleData_ = nullptr;
}

// Erasing first makes the set decide: erase gives 1 for a registered module and 0 for a foreign or
// already released one, which is then left alone.
void ModuleFactory::ReleaseModule(BaseModule* module)
{
    // Every module this factory made goes, whatever its type; one it did not
    // make is not its to destroy.
    if (module != nullptr && modules_.erase(module) != 0) {
        delete module;
    }
}

bool ModuleFactory::LoadDeviceDefinitions(const char* cpuName)
{
    if (identifier_ == nullptr) {
        LogOnchipRecord(1, uLogger::kError, "ETB Receiver: No device identifier available.");
        return false;
    }
    try {
        identifier_->Initialize();
        // A null name ends in the same failure as an unknown CPU, so cpuName is not null in the
        // code below.
        ChipIdEntry* source = cpuName != nullptr ? identifier_->FindEntry(cpuName) : nullptr;
        if (source == nullptr) {
            LogOnchipRecord(1, uLogger::kError, "ETB Receiver: No device Source avaiable.");
            return false;
        }
        // Stored before the buffer search, so CreateSTMModule has its source even when this load
        // returns false for want of a buffer definition.
        deviceSource_ = source;
        OwnedRecords owned;
        identifier_->GetTraceRouteInfo(cpuName, owned.records);
        if (owned.records.empty()) {
            LogOnchipRecord(1, uLogger::kWarning, "ETB Receiver: No device definitions availabe for %s.", cpuName);
            return false;
        }
        ChipIdEntry* found = nullptr;
        for (ChipIdModuleRecord* record : owned.records) {
            // Records without presence or module data are passed over, and the first match in
            // record order wins: of "stm", "cs_etb", "cs_tbr" the second is taken.
            ChipIdEntry* data = record != nullptr && record->GetPresence() != nullptr ? record->GetModuleData() : nullptr;
            if (data == nullptr) {
                continue;
            }
            const std::string type = data->GetType();
            if (Contains(type, "etb") || Contains(type, "tbr")) {
                found = data;
                break;
            }
        }
        if (found == nullptr) {
            return false;
        }
        // Assigned only once a buffer was found, so a failed reload leaves the earlier definition
        // in place.
        etbModuleData_ = found;
        // The formatter is looked up in the CPU's module list, not in the trace route records. It
        // is optional: without one the load still succeeds.
        std::vector<ChipIdEntry*> modules;
        source->GetModules(modules);
        for (ChipIdEntry* module : modules) {
            if (module != nullptr && Contains(module->GetType(), "dtf")) {
                dtfModuleData_ = module;
                break;
            }
        }
        return true;
    } catch (const std::exception& error) {
        LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Device identifier failed: %s", error.what());
    } catch (const Lumen::lumenToolsErrorIF& error) {
        LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Device identifier failed: %s", error.GetErrorText());
    }
    return false;
}

Lumen::TargetAdapter* ModuleFactory::GetTargetAdapter(const std::string& connectionName)
{
    // The library is loaded and its entry point resolved once, then reused. After a failure the
    // pointer is still null, so the next call tries again.
    if (newTgtAccess_ == nullptr) {
        if (!adapterLibrary_.FindAndLoad(kAdapterLibrary, -1)) {
            LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Cannot load target adapter library. Bad installation.");
            return nullptr;
        }
        newTgtAccess_ = adapterLibrary_.GetFunction<NewTgtAccess_t>("NewTgtAccess");
        if (newTgtAccess_ == nullptr) {
            LogOnchipRecord(1, uLogger::kError,
                            "ETB Receiver: Cannot get target adapter factory. Bad installation.");
            return nullptr;
        }
    }
    LogOnchipRecord(1, uLogger::kMessage, "ETB Receiver: Getting target adapter for %s .", connectionName.c_str());
    Lumen::TargetAdapter* adapter = nullptr;
    // Success is judged by the pointer alone, which therefore starts as null.
    newTgtAccess_(connectionName.c_str(), &adapter);
    if (adapter == nullptr) {
        LogOnchipRecord(1, uLogger::kError,
                        "ETB Receiver: Cannot get target adapter for ETB receiver. Bad installation or setup.");
        return nullptr;
    }
    // Every claim gets its own entry: two modules on one connection add two, and the destructor
    // calls FreeTgtAccess twice. A claim stays listed even if the module's Init then fails.
    adapters_.push_back(adapter);
    return adapter;
}

// Takes ownership of the module at once, so a throw from the adapter lookup or Init destroys it.
// When connection is null, moduleData must not be, since its connection name is used instead.
template <typename Module>
Module* ModuleFactory::Initialized(Module* module, const char* cpuName, ChipIdEntry* moduleData,
                                   const char* failureFormat, const char* connection)
{
    std::unique_ptr<Module> made(module);
    try {
        Lumen::TargetAdapter* adapter =
            GetTargetAdapter(connection != nullptr ? connection : moduleData->GetConnectionName());
        made->Init(cpuName, moduleData, adapter, identifier_);
        // Registered only after Init succeeded and before ownership is let go: if the insertion
        // throws, the module is still destroyed.
        modules_.insert(made.get());
        return made.release();
    } catch (const Lumen::lumenToolsErrorIF& error) {
        LogOnchipRecord(2, uLogger::kError, failureFormat, error.GetErrorText());
    } catch (const std::exception& error) {
        LogOnchipRecord(2, uLogger::kError, failureFormat, error.what());
    }
    return nullptr;
}

ETBModule* ModuleFactory::CreateETBModule(const char* cpuName, bool remote, const char* address, const char* size)
{
    if (cpuName == nullptr) {
        LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Cannot create ETB programming module for NULL.");
        return nullptr;
    }
    std::unique_ptr<ETBModule> module;
    try {
        if (remote) {
            // A remote module needs no loaded buffer definition, so etbModuleData_ may still be
            // null when it is passed on below.
            module = std::make_unique<MemETBModule>(address, size);
        } else if (etbModuleData_ != nullptr) {
            module = BufferModuleOfType(etbModuleData_->GetType());
        }
    } catch (const std::exception&) {
        // A constructor that throws is reported like a missing definition, through the null test
        // that follows.
        module.reset();
    }
    if (module == nullptr) {
        LogOnchipRecord(1, uLogger::kWarning, "ETB Receiver: ETB module is not found");
        return nullptr;
    }
    // A buffer in memory or behind a remote receiver is reached through the
    // CPU's own adapter.
    ETBModule* made = Initialized(module.release(), cpuName, etbModuleData_, "ETB Receiver: Could not init module %s ",
                                  remote ? cpuName : nullptr);
    if (made != nullptr) {
        LogOnchipRecord(2, uLogger::kMessage, "ETB Receiver: ETBModule initialized.");
    }
    return made;
}

BaseModule* ModuleFactory::CreateDTFModule(const char* cpuName)
{
    if (dtfModuleData_ == nullptr) {
        LogOnchipRecord(1, uLogger::kWarning, "ETB Receiver: DTF module is not found");
        return nullptr;
    }
    std::unique_ptr<DTFModule> module;
    try {
        module = MakeDTFModule(dtfModuleData_->GetType());
    } catch (const std::exception&) {
        module.reset();
    }
    // No module from MakeDTFModule means null without a log record, unlike a missing definition.
    DTFModule* made = module != nullptr ? Initialized(module.release(), cpuName, dtfModuleData_,
                                                      "ETB Receiver: Could not init DTF module %s ")
                                        : nullptr;
    if (made != nullptr) {
        LogOnchipRecord(2, uLogger::kMessage, "ETB Receiver: DTFModule initialized.");
    }
    return made;
}

BaseModule* ModuleFactory::CreateSTMModule(const char* cpuName)
{
    if (cpuName == nullptr) {
        LogOnchipRecord(1, uLogger::kError, "ETB Receiver: Cannot create ETB programming module for NULL.");
        return nullptr;
    }
    if (deviceSource_ == nullptr) {
        LogOnchipRecord(1, uLogger::kWarning, "ETB Receiver: STM Source info is not found. Cannot create STM Module");
        return nullptr;
    }
    std::vector<ChipIdEntry*> modules;
    try {
        deviceSource_->GetModules(modules);
    } catch (const std::exception&) {
        // Drops whatever was filled in before the exception, so a partial list is treated as an
        // empty one.
        modules.clear();
    }
    if (modules.empty()) {
        LogOnchipRecord(1, uLogger::kWarning, "ETB Receiver: No device definitions availabe for %s.", cpuName);
        return nullptr;
    }
    ChipIdEntry* stmModuleData = nullptr;
    for (ChipIdEntry* module : modules) {
        if (module != nullptr && Contains(module->GetType(), "STM")) {
            stmModuleData = module;
            break;
        }
    }
    if (stmModuleData == nullptr) {
        return nullptr;
    }
    // The raw pointer is safe to pass because Initialized wraps it in its first statement.
    STMModule* made =
        Initialized(new STMModule(), cpuName, stmModuleData, "ETB Receiver: Could not init STM module %s ");
    if (made != nullptr) {
        LogOnchipRecord(2, uLogger::kMessage, "ETB Receiver: STMModule initialized.");
    }
    return made;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
