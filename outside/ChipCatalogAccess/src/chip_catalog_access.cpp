// The stand-in's catalogue: it answers from the chip-identification object it
// was handed. A name is an item of the property "name.<kind>" of the CPU
// entry's module "CATALOG", whose key (a C literal) is the id; a master's
// entry is the first module of the CPU entry whose "masterid.name" items
// hold the master as a hexadecimal key.
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "chip_catalog_access.h"
#include "chip_catalog_access_testing.h"
#include "uString.h"

namespace {

using Qx::Kel::Trace::CChipCatalogAccess;
using Qx::Kel::Trace::CChipIdLookup;
using Qx::Kel::Trace::ChipIdEntry;
using Qx::Kel::Trace::ChipIdItem;

// The names by which the chip-identification data must be laid out for this catalogue to find
// anything; a test that supplies such data has to use the same ones.
constexpr const char* kCatalogModule = "CATALOG";
constexpr const char* kNamePropertyPrefix = "name.";
constexpr const char* kMasterNameProperty = "masterid.name";

// The type information of the interface the library hands out, emitted here
// so that the library exports it, whatever the compiler inlines.
__attribute__((used)) const std::type_info* const kInterfaceTypes[] = {&typeid(CChipCatalogAccess)};

// One set of counts for the whole library, shared by all catalogues it creates. The lock guards
// every field, which is why they are reached through Count.
struct Counts {
    std::mutex lock;
    unsigned creates = 0;
    unsigned destroys = 0;
    unsigned setChipIdLookupCalls = 0;
    // Keyed by kind first, then id, the same order as the arguments of
    // ChipCatalogTest_LookupNameCalls but the reverse of LookupName's.
    std::map<std::pair<std::uint32_t, std::uint32_t>, unsigned> lookupNameCalls;
    bool failNextCreate = false;
};

Counts& ModuleCounts()
{
    // Allocated once and never deleted, so a catalogue used or destroyed while the process is
    // ending still finds the counts and their lock.
    static Counts& counts = *new Counts;
    return counts;
}

template <typename Change>
void Count(Change&& change)
{
    Counts& counts = ModuleCounts();
    const std::lock_guard<std::mutex> hold(counts.lock);
    // Runs with the lock held. The change must not call Count itself, since the mutex is not
    // recursive.
    change(counts);
}

// The first item of the property whose key, read in the base, is the number.
template <typename Number>
ChipIdItem* FindItem(ChipIdEntry& entry, const std::string& property, Number number, int base)
{
    std::vector<ChipIdItem*> items;
    entry.GetPropertyItems(items, property);
    for (ChipIdItem* item : items) {
        std::string key;
        item->GetKey(key);
        // The base decides what a key means: "10" is 16 when read in base 16, but 10 in base 0,
        // where sixteen is written "0x10".
        if (QX_KEL::uString::ToWholeNumber<Number>(key.c_str(), base) == number) {
            return item;
        }
    }
    return nullptr;
}

class ChipCatalog final : public CChipCatalogAccess {
public:
    void SetChipIdLookup(CChipIdLookup* lookup) override
    {
        Count([](Counts& counts) { ++counts.setChipIdLookupCalls; });
        // Kept as a bare pointer and not owned: the lookup must outlive its use here or be
        // replaced by another call, with null if need be.
        lookup_ = lookup;
    }

    bool LookupName(std::uint32_t id, std::uint32_t kind, const char* cpuName, std::string& name) override
    {
        // Counted before the search, so a call that finds nothing counts too.
        Count([&](Counts& counts) { ++counts.lookupNameCalls[{kind, id}]; });
        try {
            ChipIdEntry* cpu = FindCpu(cpuName);
            ChipIdEntry* catalog = cpu != nullptr ? cpu->FindModule(kCatalogModule) : nullptr;
            // For kind 5 the property searched is "name.5". A missing CPU entry or CATALOG module
            // leaves item null, which gives the same false as an unknown id.
            ChipIdItem* item =
                catalog != nullptr ? FindItem(*catalog, kNamePropertyPrefix + std::to_string(kind), id, 0) : nullptr;
            if (item == nullptr) {
                return false;
            }
            item->GetValue(name);
            return true;
        } catch (...) {
            // A failure inside the search is answered like an unknown name, so it does not pass on
            // to the caller as an exception.
            return false;
        }
    }

    ChipIdEntry* FindMasterEntry(std::uint32_t master, const char* cpuName) override
    {
        try {
            ChipIdEntry* cpu = FindCpu(cpuName);
            if (cpu == nullptr) {
                return nullptr;
            }
            std::vector<ChipIdEntry*> modules;
            cpu->GetModules(modules);
            for (ChipIdEntry* module : modules) {
                // Modules are tried in the order GetModules gives, and the first match wins if
                // several list the same master.
                if (module != nullptr && FindItem(*module, kMasterNameProperty, master, 16) != nullptr) {
                    return module;
                }
            }
        } catch (...) {
        }
        // Reached when no module matches and also after an exception, so the caller cannot tell
        // the two apart.
        return nullptr;
    }

private:
    ChipIdEntry* FindCpu(const char* cpuName) const
    {
        return lookup_ != nullptr && cpuName != nullptr ? lookup_->FindEntry(cpuName) : nullptr;
    }

    CChipIdLookup* lookup_ = nullptr;
};

}  // namespace

QX_EXPORT_C CChipCatalogAccess* CreateChipCatalogAccess()
{
    bool fail = false;
    Count([&](Counts& counts) {
        ++counts.creates;
        // Reads the flag and clears it in one step under the lock, so a requested failure hits one
        // create. That create is still counted.
        fail = std::exchange(counts.failNextCreate, false);
    });
    // The nothrow form gives null when memory runs out, the same answer as a requested failure.
    return fail ? nullptr : new (std::nothrow) ChipCatalog();
}

QX_EXPORT_C void DestroyChipCatalogAccess(CChipCatalogAccess* catalog)
{
    if (catalog == nullptr) {
        return;
    }
    Count([](Counts& counts) { ++counts.destroys; });
    // The interface's destructor is protected and not virtual, so the object has to be deleted as
    // the class it was created as. The pointer must therefore come from this library's
    // CreateChipCatalogAccess.
    delete static_cast<ChipCatalog*>(catalog);
}

QX_EXPORT_C unsigned ChipCatalogTest_Creates()
{
    unsigned value = 0;
    Count([&](Counts& counts) { value = counts.creates; });
    return value;
}

QX_EXPORT_C unsigned ChipCatalogTest_Destroys()
{
    unsigned value = 0;
    Count([&](Counts& counts) { value = counts.destroys; });
    return value;
}

QX_EXPORT_C unsigned ChipCatalogTest_SetChipIdLookupCalls()
{
    unsigned value = 0;
    Count([&](Counts& counts) { value = counts.setChipIdLookupCalls; });
    return value;
}

QX_EXPORT_C unsigned ChipCatalogTest_LookupNameCalls(std::uint32_t kind, std::uint32_t id)
{
    unsigned value = 0;
    Count([&](Counts& counts) {
        // Uses find and not the index operator, so asking about a pair that was never looked up
        // adds no entry to the map.
        const auto found = counts.lookupNameCalls.find({kind, id});
        value = found != counts.lookupNameCalls.end() ? found->second : 0;
    });
    return value;
}

QX_EXPORT_C void ChipCatalogTest_FailNextCreate()
{
    Count([](Counts& counts) { counts.failNextCreate = true; });
}

QX_EXPORT_C void ChipCatalogTest_Reset()
{
    // Clears everything under one hold of the lock, so no other thread sees a half-reset state.
    // Catalogues already created live on and keep their lookup.
    Count([](Counts& counts) {
        counts.creates = 0;
        counts.destroys = 0;
        counts.setChipIdLookupCalls = 0;
        counts.lookupNameCalls.clear();
        counts.failNextCreate = false;
    });
}
