// How a SoC device registers one row of its component table (its
// add_component), whatever the platform's registration rows hold.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "platform_log.h"
#include "soc_tables.h"

namespace EvxTrace {
namespace SocCommon {

// Registers the row of the component through registerRow(entry,
// registration), with the registration that findRegistration gives for its
// target type. An id the table lacks is skipped, since a cluster may name
// components a SoC lacks; a target type without a registration is logged
// and skipped; whatever registerRow throws is logged as
// "add_component::exception" and ends this component's registration only,
// what it registered before staying. Throws without a table.
template <typename Registration, typename RegisterRow>
void RegisterTableRow(const ComponentTableMap_t* table, int32_t componentId, const char* function,
                      const Registration* (*findRegistration)(int32_t targetType), RegisterRow&& registerRow)
{
    if (table == nullptr) {
        throw std::runtime_error("Internal Error : m_pComponentTableMap == NULL");
    }
    const auto found = table->find(componentId);
    if (found == table->end()) {
        return;
    }
    const ComponentTableEntry_t& entry = found->second;
    const Registration* registration = findRegistration(entry.targetType);
    if (registration == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function, "Did not register component whose id is %d",
                     static_cast<int>(componentId));
        return;
    }
    try {
        registerRow(entry, *registration);
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "add_component::exception");
    }
}

}  // namespace SocCommon
}  // namespace EvxTrace
