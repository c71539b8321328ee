// The chip catalogue of the outside ChipCatalogAccess library: names of
// masters, bus masters and bus slaves and the catalogue entry of a master,
// answered for the device that the host's chip-identification object
// describes.
//
// Users bind the library by name, make the object with its
// CreateChipCatalogAccess export and give it back to the same library's
// DestroyChipCatalogAccess before they release the library. Entries and
// items belong to the chip-identification object behind the catalogue.
//
// The class crosses library boundaries: its operations are virtual slots in
// declaration order, so never reorder, insert or remove one.
#pragma once

#include <cstdint>
#include <string>

#include "chip_id_lookup.h"
#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Trace {

// Kinds of name LookupName answers.
constexpr std::uint32_t kCatalogStpMaster = 0;
constexpr std::uint32_t kCatalogBusMaster = 5;
constexpr std::uint32_t kCatalogBusSlave = 6;

class QX_EXPORT CChipCatalogAccess {
public:
    // 0: the chip-identification object the catalogue answers from (null
    // allowed: then nothing is known). Given after creation and after each
    // reset of the unit that holds the catalogue.
    virtual void SetChipIdLookup(CChipIdLookup* lookup) = 0;
    // 1: true and the name when the id of that kind is known on the CPU.
    virtual bool LookupName(std::uint32_t id, std::uint32_t kind, const char* cpuName, std::string& name) = 0;
    // 2: the catalogue entry of the master on the CPU, or null.
    virtual ChipIdEntry* FindMasterEntry(std::uint32_t master, const char* cpuName) = 0;

protected:
    ~CChipCatalogAccess() = default;
};

// The exports of the library, bound by name. CreateChipCatalogAccess answers
// null when no object can be made; DestroyChipCatalogAccess ignores null.
using CreateChipCatalogAccessFunction = CChipCatalogAccess* (*)();
using DestroyChipCatalogAccessFunction = void (*)(CChipCatalogAccess* catalog);

constexpr const char* kChipCatalogLibrary = "ChipCatalogAccess";
constexpr const char* kCreateChipCatalogAccess = "CreateChipCatalogAccess";
constexpr const char* kDestroyChipCatalogAccess = "DestroyChipCatalogAccess";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
