#include "master_name_lookup.h"

#include <vector>

#include "chip_id_lookup.h"
#include "device_config_manager.h"
#include "uString.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kCpuMasterProperty = "masterid.proc";
constexpr const char* kUnitLibraryProperty = "masterid.decoder";
constexpr const char* kAggregatorMasterProperty = "masterid.name";
constexpr const char* kAggregatorNames = "STP_Aggregator_Names";

std::vector<ChipIdItem*> Items(ChipIdEntry& entry, const char* property)
{
    std::vector<ChipIdItem*> items;
    entry.GetPropertyItems(items, property);
    return items;
}

std::string KeyOf(ChipIdItem& item)
{
    std::string key;
    item.GetKey(key);
    return key;
}

std::string ValueOf(ChipIdItem& item)
{
    std::string value;
    item.GetValue(value);
    return value;
}

bool NamesMaster(const std::string& key, std::uint32_t master)
{
    return QX_KEL::uString::ToWholeNumber<std::int64_t>(key.c_str()) == std::int64_t{master};
}

void LookUpInCpuModule(ChipIdEntry& module, std::uint32_t master, std::string& name)
{
    for (ChipIdItem* item : Items(module, kCpuMasterProperty)) {
        if (item != nullptr && QX_KEL::uString::ToWholeNumber<std::uint32_t>(KeyOf(*item).c_str()) == master) {
            name = ValueOf(*item);
            return;
        }
    }
}

void LookUpInAggregators(CChipIdLookup& lookup, CDeviceConfigManager* manager, std::uint32_t master,
                         const char* unitLibrary, std::string& name)
{
    TracePropertyValue aggregators;
    if (manager == nullptr || !manager->GetProperty(kAggregatorNames, aggregators)) {
        return;
    }
    std::vector<std::string> aggregatorNames;
    QX_KEL::uString::Split(aggregatorNames, aggregators.text.c_str(), ",");
    for (const std::string& aggregatorName : aggregatorNames) {
        ChipIdEntry* aggregator = lookup.FindEntry(aggregatorName);
        if (aggregator == nullptr) {
            continue;
        }
        std::vector<ChipIdEntry*> modules;
        aggregator->GetModules(modules);
        for (ChipIdEntry* module : modules) {
            if (module == nullptr) {
                continue;
            }
            try {
                const std::vector<ChipIdItem*> decoders = Items(*module, kUnitLibraryProperty);
                if (decoders.size() != 1 || decoders[0] == nullptr || ValueOf(*decoders[0]) != unitLibrary) {
                    continue;
                }
                for (ChipIdItem* item : Items(*module, kAggregatorMasterProperty)) {
                    if (item != nullptr && NamesMaster(KeyOf(*item), master)) {
                        name = ValueOf(*item);
                    }
                }
            } catch (...) {
                // A module that cannot be read names nothing.
            }
        }
    }
}

}  // namespace

void LookUpMasterName(CChipIdLookup* lookup, CDeviceConfigManager* manager, const std::string& cpuName,
                      std::uint32_t master, const MasterNameSource& source, std::string& name)
{
    if (lookup == nullptr) {
        return;
    }
    try {
        ChipIdEntry* cpu = lookup->FindEntry(cpuName);
        if (cpu == nullptr) {
            return;
        }
        if (ChipIdEntry* module = cpu->FindModule(source.cpuModule)) {
            LookUpInCpuModule(*module, master, name);
        } else {
            LookUpInAggregators(*lookup, manager, master, source.unitLibrary, name);
        }
    } catch (...) {
        // What was found so far stays.
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
