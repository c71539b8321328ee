#include "chip_id_lookup_testing/chip_id_database.h"

#include <memory>
#include <stdexcept>

namespace ChipIdLookupTesting {

using Qx::Kel::Trace::ChipIdEntry;
using Qx::Kel::Trace::ChipIdItem;
using Qx::Kel::Trace::ChipIdModuleRecord;

ChipIdEntry* DatabaseModuleRecord::GetModuleData()
{
    return &module_;
}

ChipIdEntry* DatabaseModuleRecord::GetPresence()
{
    return module_.Present() ? &module_ : nullptr;
}

DatabaseEntry& DatabaseEntry::AddModule(const std::string& name)
{
    return modules_.emplace_back(name, counts_);
}

void DatabaseEntry::AddPropertyItem(const std::string& property, const std::string& key, const std::string& value)
{
    properties_[property].emplace_back(key, value);
}

std::string DatabaseEntry::LookupText(int selector) const
{
    const auto found = lookupTexts_.find(selector);
    return found != lookupTexts_.end() ? found->second : std::string();
}

DatabaseEntry& DatabaseEntry::SetAssociatedRecord(const std::string& name)
{
    associatedRecord_ = std::make_unique<DatabaseEntry>(name, counts_);
    return *associatedRecord_;
}

void DatabaseEntry::GetModules(std::vector<ChipIdEntry*>& modules)
{
    modules.clear();
    for (DatabaseEntry& module : modules_) {
        modules.push_back(&module);
    }
}

void DatabaseEntry::GetModuleRecords(std::vector<ChipIdModuleRecord*>& records)
{
    for (DatabaseEntry& module : modules_) {
        records.push_back(&module.record_);
    }
}

void DatabaseEntry::NewModuleRecords(std::vector<ChipIdModuleRecord*>& records)
{
    for (DatabaseEntry& module : modules_) {
        auto record = std::make_unique<DatabaseModuleRecord>(module);
        records.push_back(record.get());
        record.release();
    }
}

void DatabaseEntry::GetRegisters(std::vector<Qx::Kel::Trace::ChipIdRegister*>& registers)
{
    registers.clear();
    for (DatabaseRegister& reg : registers_) {
        registers.push_back(&reg);
    }
}

std::string DatabaseEntry::GetCharacteristic(const std::string& name)
{
    const auto found = characteristics_.find(name);
    return found != characteristics_.end() ? found->second : std::string();
}

ChipIdEntry* DatabaseEntry::FindModule(const std::string& name)
{
    for (DatabaseEntry& module : modules_) {
        if (module.name_ == name) {
            return &module;
        }
    }
    return nullptr;
}

void DatabaseEntry::GetPropertyItems(std::vector<ChipIdItem*>& items, const std::string& propertyName)
{
    items.clear();
    const auto found = properties_.find(propertyName);
    if (found == properties_.end()) {
        return;
    }
    for (DatabaseItem& item : found->second) {
        items.push_back(&item);
    }
}

std::string DatabaseEntry::GetValueOf(const std::string& key)
{
    if (counts_ != nullptr) {
        ++counts_->valueOf;
    }
    const auto found = values_.find(key);
    return found != values_.end() ? found->second : std::string();
}

DatabaseEntry& ChipIdDatabase::AddDevice(const std::string& name)
{
    if (Device(name) != nullptr) {
        throw std::invalid_argument("device \"" + name + "\" twice");
    }
    return devices_.emplace_back(name, &counts_);
}

ChipIdEntry* ChipIdDatabase::FindEntry(const std::string& name)
{
    ++counts_.findEntry;
    if (throwing_.count(name) != 0) {
        throw std::runtime_error("FindEntry of \"" + name + "\" failed as the test asked");
    }
    return Device(name);
}

void ChipIdDatabase::GetModuleList(std::vector<ChipIdModuleRecord*>& records)
{
    records.clear();
    if (selected_ == nullptr) {
        return;
    }
    selected_->GetModuleRecords(records);
}

DatabaseEntry* ChipIdDatabase::Device(const std::string& name)
{
    for (DatabaseEntry& device : devices_) {
        if (device.GetName() == name) {
            return &device;
        }
    }
    return nullptr;
}

void ChipIdDatabase::GetTraceRouteInfo(const std::string& cpu, std::vector<ChipIdModuleRecord*>& records)
{
    records.clear();
    if (DatabaseEntry* device = Device(cpu)) {
        device->NewModuleRecords(records);
    }
}

std::string ChipIdDatabase::SelectDevice(const std::string& name, int)
{
    selected_ = Device(name);
    return selected_ != nullptr ? name : std::string();
}

void ChipIdDatabase::GetLookupText(std::string& text, const std::string& cpu, int selector)
{
    const DatabaseEntry* device = Device(cpu);
    text = device != nullptr ? device->LookupText(selector) : std::string();
}

void ChipIdDatabase::GetDeviceEntries(std::vector<ChipIdEntry*>& entries, const std::string& name)
{
    entries.clear();
    if (DatabaseEntry* device = Device(name)) {
        device->GetModules(entries);
    }
}

bool ChipIdDatabase::SaveConfiguration(const std::string& path, std::int32_t kind)
{
    calls_.push_back("SaveConfiguration " + path + " " + std::to_string(kind));
    return true;
}

bool ChipIdDatabase::LoadConfiguration(const std::string& path, std::int32_t kind)
{
    calls_.push_back("LoadConfiguration " + path + " " + std::to_string(kind));
    return true;
}

bool ChipIdDatabase::MatchDeviceId(std::uint32_t id, std::uint32_t mask)
{
    return identification_ && ((*identification_ ^ id) & mask) == 0;
}

}  // namespace ChipIdLookupTesting
