/*
 * Collects decode units from separately loaded libraries and puts two routers over them. Init
 * stores the caller's pointers, finds the unit folder and then runs three registration steps,
 * which all end in RegisterUnit. That method loads a library, makes the unit, passes it the stored
 * pointers and files it in one of two lists by its library name. CreateRouters takes a snapshot of
 * both lists, so it belongs after Init: units registered later would not reach routers already
 * built. Teardown runs the other way, from routers to units to libraries.
 */
#include "protocol_decoder_manager.h"

#include <optional>

#include "chip_id_lookup.h"
#include "decoder_errors.h"
#include "decoder_router.h"
#include "device_config_manager.h"
#include "uEnvironment.h"
#include "uString.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kUnitLibraryProperty = "masterid.decoder";
constexpr const char* kMasterNameProperty = "masterid.name";
constexpr const char* kAggregatorNames = "STP_Aggregator_Names";
constexpr const char* kPreprocessMark = "Preprocess";
constexpr const char* kLumen = "lumen";

// The description of that name; a failed lookup counts as none.
ChipIdEntry* FindDescription(CChipIdLookup& lookup, const std::string& name)
{
    try {
        return lookup.FindEntry(name);
    } catch (...) {
        return nullptr;
    }
}

// Hands each module of the entry to `handle`; a module that cannot be read,
// or whose unit fails, is left out and the next one follows. Modules that
// cannot be listed count as none.
template <typename Handle>
void ForEachModule(ChipIdEntry& entry, Handle&& handle)
{
    // The list is filled inside its own try, so a failed listing ends the walk before any module
    // is handled. Each module then gets a separate try, which keeps one bad module from costing
    // the CPU the units of the modules after it.
    std::vector<ChipIdEntry*> modules;
    try {
        entry.GetModules(modules);
    } catch (...) {
        return;
    }
    for (ChipIdEntry* module : modules) {
        try {
            if (module != nullptr) {
                handle(*module);
            }
        } catch (...) {
        }
    }
}

void LogUnitAdded(const std::string& libraryName)
{
    LogDecoderMessage("Trace Decoder: create and init: %s", libraryName.c_str());
    LogDecoderMessage("Trace Decoder: Decoder Unit added: %s\n", libraryName.c_str());
}

}  // namespace

CProtocolDecoderManager::CProtocolDecoderManager() = default;

CProtocolDecoderManager::~CProtocolDecoderManager()
{
    // The routers point at the units: they go first.
    decodeRouter_.reset();
    preprocessRouter_.reset();
    DestroyUnits(decodeUnits_);
    DestroyUnits(preprocessUnits_);
}

void CProtocolDecoderManager::DestroyUnits(std::vector<LoadedUnit>& units)
{
    // The unit's code lives in its library, so the library is released only after destroy has
    // returned. An exception from destroy is logged and swallowed, because this also runs from the
    // destructor, which must not throw, and the remaining units still have to be destroyed.
    for (LoadedUnit& loaded : units) {
        if (loaded.destroy != nullptr) {
            try {
                loaded.destroy(loaded.unit);
            } catch (...) {
                LogDecoderError("Trace Decoder: a decoder unit failed to be destroyed.");
            }
        }
        loaded.library.reset();
    }
    units.clear();
}

void CProtocolDecoderManager::Init(CDeviceConfigManager* configManager, CDataSourceBillow* dataSource,
                                   CChipIdLookup* chipIdLookup, DecoderConfiguration* configuration)
{
    // The pointers are stored before any registration because RegisterUnit reads them from the
    // members to hand them to each new unit.
    configManager_ = configManager;
    dataSource_ = dataSource;
    chipIdLookup_ = chipIdLookup;
    configuration_ = configuration;

    // lumen is loaded only to find its folder, where the unit libraries are
    // installed.
    QX_KEL::uDll lumen;
    if (!lumen.FindAndLoad(kLumen)) {
        RaiseDecoderError(kErrorDecodeUnits);
    }
    std::string lumenPath;
    lumen.GetModulePath(lumenPath);
    // For example, "/opt/tools/lumen.so" gives "/opt/tools". A path without a slash gives an empty
    // folder, and RegisterUnit then looks for libraries by name alone.
    const std::string::size_type slash = lumenPath.find_last_of('/');
    unitFolder_ = slash == std::string::npos ? std::string() : lumenPath.substr(0, slash);

    RegisterDefaultUnit();
    // Both later steps dereference the lookup and the configuration manager without checking them,
    // so this test is their precondition. Without either one, the default unit is the only one
    // registered.
    if (chipIdLookup_ != nullptr && configManager_ != nullptr) {
        RegisterModuleUnits();
        RegisterAggregatorUnits();
    }
}

void CProtocolDecoderManager::RegisterDefaultUnit()
{
    if (!RegisterUnit(kDefaultUnit, {kDefaultUnitMaster})) {
        LogDecoderError("Trace Decoder: RegisterProtocolDecoder:: Could not create dll: %s", kDefaultUnit);
        RaiseDecoderError(kErrorDecodeUnits);
    }
    LogUnitAdded(kDefaultUnit);
}

CProtocolDecoderManager::ModuleUnit CProtocolDecoderManager::ReadModule(ChipIdEntry& module, bool logUnit)
{
    ModuleUnit found;
    std::vector<ChipIdItem*> items;
    module.GetPropertyItems(items, kUnitLibraryProperty);
    // Two libraries for one module are as good as none.
    if (items.size() == 1 && items[0] != nullptr) {
        items[0]->GetValue(found.libraryName);
        if (logUnit && !found.libraryName.empty()) {
            LogUnitAdded(found.libraryName);
        }
    }
    // The vector is reused, so it is emptied first: no library item can then be taken for a
    // master.
    items.clear();
    module.GetPropertyItems(items, kMasterNameProperty);
    for (ChipIdItem* item : items) {
        if (item == nullptr) {
            continue;
        }
        std::string text;
        item->GetKey(text);
        // A master id written as a C literal: "0x1A", "032" and "26" all
        // read 26. Read as 0, a key without a number would take master 0
        // from the unit that owns it.
        const std::optional<std::uint32_t> master = QX_KEL::uString::ToWholeNumber<std::uint32_t>(text.c_str());
        if (!master) {
            LogDecoderError("Trace Decoder: Decoder Unit master ID \"%s\" is not a number; master skipped.\n",
                            text.c_str());
            continue;
        }
        LogDecoderMessage("Trace Decoder: Decoder Unit master ID: 0x%x\n", *master);
        found.masterIds.push_back(*master);
    }
    return found;
}

void CProtocolDecoderManager::RegisterModuleUnits()
{
    std::uint32_t cpuId = 0;
    std::uint32_t siliconRevision = 0;
    std::string cpuName;
    // Without CPU information only this step is skipped; Init still goes on to the aggregators.
    if (!configManager_->GetCpuInfo(&cpuId, &siliconRevision, cpuName)) {
        return;
    }
    ChipIdEntry* cpu = FindDescription(*chipIdLookup_, cpuName);
    // Raised outside ForEachModule, whose catch would swallow it, so the error leaves Init. An
    // aggregator without a description is merely skipped.
    if (cpu == nullptr) {
        RaiseDecoderError(kErrorDecodeUnits);
    }
    ForEachModule(*cpu, [this](ChipIdEntry& module) {
        const ModuleUnit unit = ReadModule(module, true);
        // A module that names a library but no masters still gets a unit, with an empty master
        // list. The result of RegisterUnit is not used, so a library that cannot be loaded leaves
        // just this module without a unit.
        if (!unit.libraryName.empty()) {
            RegisterUnit(unit.libraryName, unit.masterIds);
        }
    });
}

void CProtocolDecoderManager::RegisterAggregatorUnits()
{
    TracePropertyValue names;
    if (!configManager_->GetProperty(kAggregatorNames, names)) {
        return;
    }
    std::vector<std::string> aggregators;
    QX_KEL::uString::Split(aggregators, names.text.c_str(), ",");
    // Masters are gathered over all aggregators before anything is registered, so each kind gets
    // at most one unit. If one aggregator has a bus monitor with master 3 and another one with
    // master 7, a single unit receives 3 and 7.
    std::vector<std::uint32_t> busMonitorMasters;
    std::vector<std::uint32_t> ringAcceleratorMasters;
    for (const std::string& name : aggregators) {
        ChipIdEntry* aggregator = FindDescription(*chipIdLookup_, name);
        if (aggregator == nullptr) {
            continue;
        }
        ForEachModule(*aggregator, [&](ChipIdEntry& module) {
            const ModuleUnit unit = ReadModule(module, false);
            // Modules with any other library name, or none, select no list, and their masters are
            // dropped.
            std::vector<std::uint32_t>* masters = unit.libraryName == kBusMonitorUnit      ? &busMonitorMasters
                                                  : unit.libraryName == kRingAcceleratorUnit ? &ringAcceleratorMasters
                                                                                             : nullptr;
            if (masters != nullptr) {
                masters->insert(masters->end(), unit.masterIds.begin(), unit.masterIds.end());
            }
        });
    }
    if (!busMonitorMasters.empty()) {
        RegisterUnit(kBusMonitorUnit, busMonitorMasters);
    }
    if (!ringAcceleratorMasters.empty()) {
        RegisterUnit(kRingAcceleratorUnit, ringAcceleratorMasters);
    }
}

bool CProtocolDecoderManager::RegisterUnit(const std::string& libraryName,
                                           const std::vector<std::uint32_t>& masterIds)
{
    auto library = std::make_unique<QX_KEL::uDll>();
    bool loaded = false;
    if (!unitFolder_.empty()) {
        std::string path = unitFolder_;
        QX_KEL::uEnvironment::AppendPath(path, libraryName.c_str());
        loaded = library->FindAndLoad(path.c_str());
    }
    // The lookup by bare name runs when the folder is unknown or the library did not load from
    // there.
    if (!loaded && !library->FindAndLoad(libraryName.c_str())) {
        return false;
    }
    const auto create = library->GetFunction<CreateDecoderUnitFunction>(kCreateDecoderUnit);
    CDecoderUnitIF* unit = create != nullptr ? create() : nullptr;
    if (unit == nullptr) {
        return true;
    }
    LoadedUnit entry;
    entry.unit = unit;
    entry.destroy = library->GetFunction<DestroyDecoderUnitFunction>(kDestroyDecoderUnit);
    entry.library = std::move(library);
    // The entry is in neither list yet, so the destructor would not find it if a setter threw. It
    // is destroyed here through a temporary list, and the setter's exception is then passed on:
    // ForEachModule absorbs it for a CPU module, while for the default and aggregator units it
    // leaves Init.
    try {
        unit->SetDataSource(dataSource_);
        unit->SetDeviceConfigManager(configManager_);
        unit->SetChipIdLookup(chipIdLookup_);
        unit->SetMasterIds(masterIds);
    } catch (...) {
        std::vector<LoadedUnit> failed;
        failed.push_back(std::move(entry));
        DestroyUnits(failed);
        throw;
    }
    // The match is case-sensitive and looks at the library name, not its folder. "StmDefaultUnit"
    // does not contain the mark, so the default unit, registered first, heads the decode list.
    std::vector<LoadedUnit>& list =
        libraryName.find(kPreprocessMark) != std::string::npos ? preprocessUnits_ : decodeUnits_;
    list.push_back(std::move(entry));
    return true;
}

// Copies the bare pointers in registration order; ownership stays with the LoadedUnit entries.
std::vector<CDecoderUnitIF*> CProtocolDecoderManager::UnitList(const std::vector<LoadedUnit>& units)
{
    std::vector<CDecoderUnitIF*> list;
    list.reserve(units.size());
    for (const LoadedUnit& loaded : units) {
        list.push_back(loaded.unit);
    }
    return list;
}

void CProtocolDecoderManager::CreateRouters(CDecodeRouterIF** decodeRouter, CDecodeRouterIF** preprocessRouter)
{
    // The caller's pointers are written only once both routers are complete, so an exception on
    // the way leaves them untouched. Replacing a router destroys the earlier one, and pointers
    // handed out for it become invalid.
    preprocessRouter_ = std::make_unique<CDecoderRouter>();
    preprocessRouter_->SetDeviceConfigManager(configManager_);
    preprocessRouter_->SetUnits(UnitList(preprocessUnits_), configuration_);
    decodeRouter_ = std::make_unique<CDecoderRouter>();
    decodeRouter_->SetDeviceConfigManager(configManager_);
    decodeRouter_->SetUnits(UnitList(decodeUnits_), configuration_);
    *preprocessRouter = preprocessRouter_.get();
    *decodeRouter = decodeRouter_.get();
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
