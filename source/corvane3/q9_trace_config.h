// The vector-DSP core's trace options as properties: the 20 option rows
// (ids 1 to 21 without 3) over the core target's transmitter store
// (Q9TrcEnableConfig). The target makes it over its store, which must
// outlive it; it keeps no settings-file form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q9_trc.h"

namespace TargetOperations {
class IProperty;
}

namespace EvxTrace {
namespace q9 {

class TraceConfig_t {
public:
    explicit TraceConfig_t(Q9TrcEnableConfig* store) : store_(store) {}

    // Adds every offered row below the tree, valued from the store. The two
    // stall exceptions are offered only while the CPU is stalled.
    void InitializeProperties(TargetOperations::IProperty* tree);
    // Takes the values of the tree's properties that a row names.
    void RefreshProperties(TargetOperations::IProperty* tree);

    // False for a null property, an unknown id or a value the property
    // refuses.
    bool update_property_from_store(std::int32_t id, TargetOperations::IProperty* property);
    // Each property a row names, then its children.
    void update_store_from_property_tree(TargetOperations::IProperty* const* properties, std::size_t count);
    // False, with the store unchanged, when the property is missing or its
    // kind or value does not fit the row.
    bool update_store_from_property(const char* name, std::int32_t id, TargetOperations::IProperty* property);

private:
    Q9TrcEnableConfig* const store_;
};

}  // namespace q9
}  // namespace EvxTrace
