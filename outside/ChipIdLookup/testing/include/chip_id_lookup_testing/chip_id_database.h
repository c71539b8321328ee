// The device database behind the ChipIdLookup stand-in, usable in-process:
// device entries (CPUs and components) with modules, characteristics,
// key/value texts and property items, built by a test or read from the
// stand-in's text format (README.md). One device at a time is selected for
// the module list. LoadConfiguration and
// SaveConfiguration change nothing, answer true and are recorded.
#pragma once

#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chip_id_lookup.h"

namespace ChipIdLookupTesting {

class DatabaseItem final : public Qx::Kel::Trace::ChipIdItem {
public:
    DatabaseItem(std::string key, std::string value) : key_(std::move(key)), value_(std::move(value)) {}

    void GetKey(std::string& key) override { key = key_; }
    void GetValue(std::string& value) override { value = value_; }

private:
    std::string key_;
    std::string value_;
};

// A register of a module's definition: memory-mapped at an address and page
// with a unit size, or reached by a debugger name.
class DatabaseRegister final : public Qx::Kel::Trace::ChipIdRegister {
public:
    static DatabaseRegister Memory(std::string name, uint32_t address, uint16_t page = 0, uint32_t unitSize = 1)
    {
        return DatabaseRegister(std::move(name), true, address, page, unitSize, std::string());
    }
    static DatabaseRegister Debugger(std::string name, std::string debuggerName)
    {
        return DatabaseRegister(std::move(name), false, 0, 0, 1, std::move(debuggerName));
    }

    std::string GetName() override { return name_; }
    bool IsMemoryMapped() override { return memoryMapped_; }
    uint32_t GetAddress() override { return address_; }
    uint16_t GetPage() override { return page_; }
    uint32_t GetUnitSize() override { return unitSize_; }
    std::string GetDebuggerName() override { return debuggerName_; }

private:
    DatabaseRegister(std::string name, bool memoryMapped, uint32_t address, uint16_t page, uint32_t unitSize,
                     std::string debuggerName)
        : name_(std::move(name)),
          memoryMapped_(memoryMapped),
          address_(address),
          page_(page),
          unitSize_(unitSize),
          debuggerName_(std::move(debuggerName))
    {
    }

    std::string name_;
    bool memoryMapped_;
    uint32_t address_;
    uint16_t page_;
    uint32_t unitSize_;
    std::string debuggerName_;
};

class DatabaseEntry;

// How often the database was asked for an entry (FindEntry) and for a text
// by key (GetValueOf of any of its entries), for tests of callers that
// remember answers.
struct LookupCounts {
    int findEntry = 0;
    int valueOf = 0;
};

// The module-list record of a module: it counts unless the module is marked
// absent.
class DatabaseModuleRecord : public Qx::Kel::Trace::ChipIdModuleRecord {
public:
    explicit DatabaseModuleRecord(DatabaseEntry& module) : module_(module) {}

    Qx::Kel::Trace::ChipIdEntry* GetModuleData() override;
    Qx::Kel::Trace::ChipIdEntry* GetPresence() override;

private:
    DatabaseEntry& module_;
};

class DatabaseEntry : public Qx::Kel::Trace::ChipIdEntry {
public:
    // The entry's GetValueOf calls are counted in `counts` when it is given.
    explicit DatabaseEntry(std::string name, LookupCounts* counts = nullptr)
        : name_(std::move(name)), counts_(counts)
    {
    }
    // Entries stay where they were made: their record points at them.
    DatabaseEntry(const DatabaseEntry&) = delete;
    DatabaseEntry& operator=(const DatabaseEntry&) = delete;

    DatabaseEntry& AddModule(const std::string& name);
    // The module's record in the module list stops counting.
    void MarkAbsent() { present_ = false; }
    bool Present() const { return present_; }
    // Appends the records of the entry's modules, in their order.
    void GetModuleRecords(std::vector<Qx::Kel::Trace::ChipIdModuleRecord*>& records);
    // The same as new records, which the caller deletes.
    void NewModuleRecords(std::vector<Qx::Kel::Trace::ChipIdModuleRecord*>& records);
    void SetType(const std::string& type) { type_ = type; }
    void SetConnectionName(const std::string& connection) { connection_ = connection; }
    void AddRegister(const DatabaseRegister& reg) { registers_.push_back(reg); }
    void SetCharacteristic(const std::string& name, const std::string& value) { characteristics_[name] = value; }
    const std::map<std::string, std::string>& Characteristics() const { return characteristics_; }
    void SetValue(const std::string& key, const std::string& value) { values_[key] = value; }
    // One more item of the property, after those it has.
    void AddPropertyItem(const std::string& property, const std::string& key, const std::string& value);
    // A device's lookup text of the selector's kind (GetLookupText).
    void SetLookupText(int selector, const std::string& text) { lookupTexts_[selector] = text; }
    // The selector's lookup text; "" when it has none.
    std::string LookupText(int selector) const;
    // The entry stops being its own component: GetComponent answers null.
    void MarkNoComponent() { component_ = false; }
    // The record GetAssociatedRecord answers: an entry of that name that this
    // one holds, replacing any it had.
    DatabaseEntry& SetAssociatedRecord(const std::string& name);

    std::string GetName() override { return name_; }
    std::string GetType() override { return type_; }
    void GetModules(std::vector<Qx::Kel::Trace::ChipIdEntry*>& modules) override;
    std::string GetCharacteristic(const std::string& name) override;
    Qx::Kel::Trace::ChipIdEntry* FindModule(const std::string& name) override;
    void GetPropertyItems(std::vector<Qx::Kel::Trace::ChipIdItem*>& items, const std::string& propertyName) override;
    std::string GetValueOf(const std::string& key) override;
    std::string GetConnectionName() override { return connection_; }
    void GetRegisters(std::vector<Qx::Kel::Trace::ChipIdRegister*>& registers) override;
    // The entry itself, unless marked as having no component.
    Qx::Kel::Trace::ChipIdEntry* GetComponent() override { return component_ ? this : nullptr; }
    Qx::Kel::Trace::ChipIdEntry* GetAssociatedRecord() override { return associatedRecord_.get(); }

private:
    std::string name_;
    std::string type_;
    std::string connection_;
    std::deque<DatabaseRegister> registers_;
    LookupCounts* counts_;
    bool present_ = true;
    bool component_ = true;
    std::unique_ptr<DatabaseEntry> associatedRecord_;
    std::map<int, std::string> lookupTexts_;
    DatabaseModuleRecord record_{*this};
    // Deques keep the addresses handed out.
    std::deque<DatabaseEntry> modules_;
    std::map<std::string, std::string> characteristics_;
    std::map<std::string, std::string> values_;
    std::map<std::string, std::deque<DatabaseItem>> properties_;
};

class ChipIdDatabase : public Qx::Kel::Trace::CChipIdLookup {
public:
    // A device of that name twice is refused (std::invalid_argument).
    DatabaseEntry& AddDevice(const std::string& name);
    // The device added first; null in an empty database.
    DatabaseEntry* FirstDevice() { return devices_.empty() ? nullptr : &devices_.front(); }
    // FindEntry of that name throws.
    void ThrowOnFind(const std::string& name) { throwing_.insert(name); }
    // The identification of the connected device, which MatchDeviceId
    // compares; without one no id matches.
    void SetIdentification(std::uint32_t identification) { identification_ = identification; }
    const std::optional<std::uint32_t>& Identification() const { return identification_; }
    // Every LoadConfiguration and SaveConfiguration, as "LoadConfiguration
    // <path> <kind>".
    const std::vector<std::string>& Calls() const { return calls_; }
    const LookupCounts& Counts() const { return counts_; }

    Qx::Kel::Trace::ChipIdEntry* FindEntry(const std::string& name) override;
    void GetModuleList(std::vector<Qx::Kel::Trace::ChipIdModuleRecord*>& records) override;
    // A new record per module of the device named cpu, in its order; none
    // for a name that is no device.
    void GetTraceRouteInfo(const std::string& cpu, std::vector<Qx::Kel::Trace::ChipIdModuleRecord*>& records) override;
    std::string SelectDevice(const std::string& name, int) override;
    bool SaveConfiguration(const std::string& path, std::int32_t kind) override;
    bool LoadConfiguration(const std::string& path, std::int32_t kind) override;
    // The identification agrees with the id on every bit of the mask; false
    // for every id and mask while the database has no identification.
    bool MatchDeviceId(std::uint32_t id, std::uint32_t mask) override;
    // The lookup text of the device named cpu; "" for a name that is no
    // device or a selector it has no text for.
    void GetLookupText(std::string& text, const std::string& cpu, int selector) override;
    // The modules of the device of that name, in file order; none for a name
    // that is no device.
    void GetDeviceEntries(std::vector<Qx::Kel::Trace::ChipIdEntry*>& entries, const std::string& name) override;

private:
    // The device of that name, or null.
    DatabaseEntry* Device(const std::string& name);

    std::deque<DatabaseEntry> devices_;
    std::optional<std::uint32_t> identification_;
    DatabaseEntry* selected_ = nullptr;
    std::set<std::string> throwing_;
    std::vector<std::string> calls_;
    LookupCounts counts_;
};

// Adds the devices of the text, and its identification, to the database. A
// malformed line throws
// std::runtime_error "line <n>: <what is wrong>".
void ReadDatabaseText(std::istream& text, ChipIdDatabase& database);

}  // namespace ChipIdLookupTesting
