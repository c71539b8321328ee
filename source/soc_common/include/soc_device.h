// The face of a SoC device with component tables, as the targets and routes
// that several platform libraries share see it: the component table's
// lookups and the name of the SoC's database in their texts. Each
// platform's device derives from it and answers from its own tables.
#pragma once

#include <cstdint>
#include <string>

#include "device_base.h"
#include "soc_tables.h"

namespace EvxTrace {
namespace SocCommon {

class SocDevice_t : public DeviceBase_t {
public:
    using DeviceBase_t::DeviceBase_t;

    // The id of the first row, in ascending id order, whose name equals the
    // name exactly; 0 when none does. Throws std::runtime_error without a
    // component table.
    virtual int32_t GetComponentId(const std::string& name) const = 0;
    // Throw std::runtime_error for an id the table lacks.
    virtual const char* GetComponentName(int32_t id) const = 0;
    virtual const ComponentTableEntry_t& GetComponentEntry(int32_t id) const = 0;
    virtual const ComponentTableEntry_t& GetComponentEntryByName(const std::string& name) const = 0;
    // "corvane3", "corvane2": how a text names the SoC's tables ("... for
    // <component> in the <name> database").
    virtual const char* DatabaseName() const = 0;

    // One characteristic per row, in order: a later row with a key already
    // set replaces the value.
    void AddCharacteristics(const std::string& componentName, const MappingRowList_t& rows);
};

}  // namespace SocCommon
}  // namespace EvxTrace
