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
// users of the object name.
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

class QX_EXPORT ChipIdEntry {
public:
    // 0: the entry's name.
    virtual std::string GetName() = 0;
    virtual void ReservedEntrySlot1() {}
    virtual void ReservedEntrySlot2() {}
    // 3: replaces the list with the entry's modules.
    virtual void GetModules(std::vector<ChipIdEntry*>& modules) = 0;
    // 4: the characteristic's value; empty when unknown.
    virtual std::string GetCharacteristic(const std::string& name) = 0;
    // 5: the module of that name, or null.
    virtual ChipIdEntry* FindModule(const std::string& name) = 0;
    // 6: replaces the list with one item per value of the property; empty
    // when the entry has none.
    virtual void GetPropertyItems(std::vector<ChipIdItem*>& items, const std::string& propertyName) = 0;
    virtual void ReservedEntrySlot7() {}
    // 8: the text stored under the key; empty when none.
    virtual std::string GetValueOf(const std::string& key) = 0;

protected:
    ~ChipIdEntry() = default;
};

// One module of the selected device, as the module list hands it out.
class QX_EXPORT ChipIdModuleRecord {
public:
    virtual void ReservedRecordSlot0() {}
    virtual void ReservedRecordSlot1() {}
    // 2: the module's entry.
    virtual ChipIdEntry* GetModuleData() = 0;
    // 3: the module's entry when the record counts; null when the module is
    // not present on the device and the record is to be passed over.
    virtual ChipIdEntry* GetPresence() = 0;

protected:
    ~ChipIdModuleRecord() = default;
};

class QX_EXPORT CChipIdLookup {
public:
    // 0: only the library that made the object destroys it.
    virtual ~CChipIdLookup() = default;
    // 1: the device entry of that name (a CPU or a component), or null.
    virtual ChipIdEntry* FindEntry(const std::string& name) = 0;
    virtual void ReservedLookupSlot2() {}
    // 3: replaces the list with a record per module of the selected device,
    // in the device's order; empty when no device is selected.
    virtual void GetModuleList(std::vector<ChipIdModuleRecord*>& records) = 0;
    virtual void ReservedLookupSlot4() {}
    // 5: selects the device of that name (the number is the caller's and not
    // used) and answers its name; a name that is no device selects none and
    // answers an empty text.
    virtual std::string SelectDevice(const std::string& name, int) = 0;
    // 6: writes the device's identification into the file (kind 0: a trace
    // data file); false when it cannot.
    virtual bool SaveConfiguration(const std::string& path, std::int32_t kind) = 0;
    virtual void ReservedLookupSlot7() {}
    // 8: reads the identification back from a file written by
    // SaveConfiguration; false when it cannot.
    virtual bool LoadConfiguration(const std::string& path, std::int32_t kind) = 0;
    virtual void ReservedLookupSlot9() {}
    virtual void ReservedLookupSlot10() {}
    virtual void ReservedLookupSlot11() {}
};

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
