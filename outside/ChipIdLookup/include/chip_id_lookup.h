// The chip-identification object of the outside ChipIdLookup library: it
// answers questions about the debugged device by name. A device entry (a CPU
// or a component) lists modules and characteristics; every entry carries
// property items (a key and a value per item) and key/value texts.
//
// Users bind the library by name and make the object with its
// CreateChipIdLookup export; whoever made it gives it back to
// DestroyChipIdLookup. Entries and items belong to the object: callers
// never free them, and they stay valid while the object lives.
//
// The classes cross library boundaries: their operations are virtual slots in
// declaration order, one order for every user, so never reorder, insert or
// remove one. The reserved slots hold their places for operations that other
// users of the object name. Operations with a body are answered neutrally
// (false, "", an empty list or null) by an object that does not serve them;
// the session's identifier of a device (qx_evxt_session) serves all but the
// lookup text and the device entries with their components and records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Trace {

class QX_EXPORT ChipIdItem {
public:
    // 0, 1: the item's key and value texts.
    virtual void GetKey(std::string& key) = 0;
    virtual void GetValue(std::string& value) = 0;

protected:
    ~ChipIdItem() = default;
};

// One register of a module's definition: reached in target memory at an
// address and page, or by a debugger register name through the target
// adapter.
class QX_EXPORT ChipIdRegister {
public:
    // 0: the register's name in the definition; the buffer modules find
    // their registers by it.
    virtual std::string GetName() = 0;
    // 1: whether the register lies in target memory (else it is reached by
    // its debugger name).
    virtual bool IsMemoryMapped() = 0;
    // 2, 3: where a memory-mapped register lies.
    virtual uint32_t GetAddress() = 0;
    virtual uint16_t GetPage() = 0;
    // 4: bytes per address unit of the memory, which divide the access
    // size into the adapter's length.
    virtual uint32_t GetUnitSize() = 0;
    // 5: the name the target adapter knows a register by.
    virtual std::string GetDebuggerName() = 0;

protected:
    ~ChipIdRegister() = default;
};

class QX_EXPORT ChipIdEntry {
public:
    // 0: the entry's name.
    virtual std::string GetName() = 0;
    // 1: a trace source that writes into the system trace macrocell.
    virtual bool IsStmMaster() { return false; }
    // 2: a module's trace-module type text.
    virtual std::string GetType() { return ""; }
    // 3: replaces the list with the entry's modules.
    virtual void GetModules(std::vector<ChipIdEntry*>& modules) = 0;
    // 4: the characteristic's value; empty when unknown.
    virtual std::string GetCharacteristic(const std::string& name) = 0;
    // 5: the module of that name, or null.
    virtual ChipIdEntry* FindModule(const std::string& name) = 0;
    // 6: replaces the list with one item per value of the property; empty
    // when the entry has none.
    virtual void GetPropertyItems(std::vector<ChipIdItem*>& items, const std::string& propertyName) = 0;
    // 7: replaces the list with the names of the entry's properties, in
    // name order.
    virtual void GetMappingKeys(std::vector<std::string>& keys) { keys.clear(); }
    // 8: the text stored under the key; empty when none.
    virtual std::string GetValueOf(const std::string& key) = 0;
    // 9: a module's trace-module version text.
    virtual std::string GetVersion() { return ""; }

protected:
    // Only the entry's owner deletes it.
    virtual ~ChipIdEntry() = default;

public:
    // After the destructor, appended so that every slot before keeps its
    // place. A module's connection: the CPU or connection whose target
    // adapter reaches its registers; empty when not given.
    virtual std::string GetConnectionName() { return ""; }
    // Replaces the list with the module's register definitions, in their
    // order (the buffer modules program their cell through them); they
    // belong to the entry.
    virtual void GetRegisters(std::vector<ChipIdRegister*>& registers) { registers.clear(); }
    // Appended after the registers. The device-database component of an
    // entry of GetDeviceEntries, which gives its property lists
    // ("program.pinouts") and, as its characteristics object, its
    // characteristics; null when the entry has none.
    virtual ChipIdEntry* GetComponent() { return nullptr; }
    // The record the entry is associated with, whose name then owns the
    // trace types of the entry's component; null when there is none.
    virtual ChipIdEntry* GetAssociatedRecord() { return nullptr; }
};

// One module of the selected device, as the module list hands it out, or
// one trace route of a source, as GetTraceRouteInfo hands it out.
class QX_EXPORT ChipIdModuleRecord {
public:
    // 0: a route's trace source.
    virtual ChipIdEntry* GetSourceInfo() { return nullptr; }
    virtual void ReservedRecordSlot1() {}
    // 2: the module's entry; a route's trace sink.
    virtual ChipIdEntry* GetModuleData() = 0;
    // 3: the module's entry when the record counts; null when the module is
    // not present on the device and the record is to be passed over. A
    // route's pin-mapping module, or null.
    virtual ChipIdEntry* GetPresence() = 0;
    // Records of the module list belong to the object; those of
    // GetTraceRouteInfo to the caller, who deletes them.
    virtual ~ChipIdModuleRecord() = default;
};

class QX_EXPORT CChipIdLookup {
public:
    // 0: only the library that made the object destroys it.
    virtual ~CChipIdLookup() = default;
    // 1: the device entry of that name (a CPU or a component), or null.
    virtual ChipIdEntry* FindEntry(const std::string& name) = 0;
    // 2: the program file of the CPU.
    virtual std::string GetOutFile(const std::string&) { return ""; }
    // 3: replaces the list with a record per module of the selected device,
    // in the device's order; empty when no device is selected.
    virtual void GetModuleList(std::vector<ChipIdModuleRecord*>& records) = 0;
    // 4: replaces the list with a new record per trace route of the source,
    // which the caller deletes (the on-chip buffer receiver reads a CPU's
    // module records so).
    virtual void GetTraceRouteInfo(const std::string&, std::vector<ChipIdModuleRecord*>& records)
    {
        records.clear();
    }
    // 5: selects the device of that name (the number is the caller's and not
    // used) and answers its name; a name that is no device selects none and
    // answers an empty text. A device's own identifier answers an
    // information text of the kind the number gives.
    virtual std::string SelectDevice(const std::string& name, int) = 0;
    // 6: writes the device's identification into the file (kind 0: a trace
    // data file); false when it cannot.
    virtual bool SaveConfiguration(const std::string& path, std::int32_t kind) = 0;
    // 7: holds its place; answers true where served.
    virtual bool CheckReserved(std::int32_t) { return false; }
    // 8: reads the identification back from a file written by
    // SaveConfiguration; false when it cannot.
    virtual bool LoadConfiguration(const std::string& path, std::int32_t kind) = 0;
    // 9: prepares the object; nothing where served.
    virtual void Initialize() {}
    // 10: the device's id agrees with the id on every bit of the mask.
    virtual bool MatchDeviceId(std::uint32_t, std::uint32_t) { return false; }
    // 11: holds its place; an empty text.
    virtual std::string GetReservedText(const std::string&) { return ""; }
    // 12: replaces the text with the CPU's lookup text of the selector's kind
    // (1 the capture probe's name, 2 the probe's port text, which may carry
    // double quotes; 0 prepares the object for the CPU's device entries, and
    // its text is not used); "" when there is none.
    virtual void GetLookupText(std::string& text, const std::string&, int) { text.clear(); }
    // 13: replaces the list with the device-database entries of the device
    // or CPU of that name, in the database's order; empty when there are none.
    virtual void GetDeviceEntries(std::vector<ChipIdEntry*>& entries, const std::string&) { entries.clear(); }

    // The names the core debug-resource APIs call slots 1 and 5 by, as the
    // device database of device characteristics; they take no slot.
    ChipIdEntry* FindDevice(const std::string& name) { return FindEntry(name); }
    void QueryDevice(std::string& text, const std::string& name, int number) { text = SelectDevice(name, number); }
};

// The object and its entries as the core debug-resource APIs know them: the
// device database and its records, whose GetCharacteristic (slot 4) they
// read.
using DeviceDatabase = CChipIdLookup;
using DeviceRecord = ChipIdEntry;

// The exports of the library, bound by name. CreateChipIdLookup answers null
// when no object can be made; DestroyChipIdLookup ignores null (the number
// is the caller's and not used).
using CreateChipIdLookupFunction = CChipIdLookup* (*)();
using DestroyChipIdLookupFunction = void (*)(CChipIdLookup* lookup, int);

constexpr const char* kCreateChipIdLookup = "CreateChipIdLookup";
constexpr const char* kDestroyChipIdLookup = "DestroyChipIdLookup";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
