/*
 * Copies a component's mapping rows into the device as characteristics, one SetCharacteristic call
 * per row, in list order.
 */
#include "soc_device.h"

namespace EvxTrace {
namespace SocCommon {

void SocDevice_t::AddCharacteristics(const std::string& componentName, const MappingRowList_t& rows)
{
    for (const MappingRow_t& row : rows) {
        SetCharacteristic(componentName, row.first, row.second);
    }
}

}  // namespace SocCommon
}  // namespace EvxTrace
