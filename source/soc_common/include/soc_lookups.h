// The lookups every SoC device makes in its constant tables, with the texts
// by which each reports a missing table or key (std::runtime_error); the
// devices' own lookups are made of these.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>

#include "soc_tables.h"

namespace EvxTrace {
namespace SocCommon {

constexpr const char* kNotInTargetDetail = "Internal error : Component ID could not be found in Target Detail";
constexpr const char* kNotInSourceToTbr = "Internal error : Component ID could not be found in Source To TBR Map";
constexpr const char* kNotInSinkToAtbRep = "Internal error : Component ID could not be found in Sink To ATB Rep Map";
constexpr const char* kNoTargetDetail = "Internal error : Target Detail could not be found";

// The value under the key; throws the text when the table is absent or has
// no such key.
template <typename Map>
const typename Map::mapped_type& FindOrThrow(const Map* table, const typename Map::key_type& key, const char* missing)
{
    if (table != nullptr) {
        const auto found = table->find(key);
        if (found != table->end()) {
            return found->second;
        }
    }
    throw std::runtime_error(missing);
}

// The id of the first row, in ascending id order, whose name equals the
// name exactly; 0 when none does.
int32_t ComponentIdIn(const ComponentTableMap_t* table, const std::string& name);
const char* ComponentNameIn(const ComponentTableMap_t* table, int32_t id);
const ComponentTableEntry_t& ComponentEntryIn(const ComponentTableMap_t* table, int32_t id);
const ClusterDetail_t& ClusterIn(const ClusterDetailMap_t* clusters, int32_t clusterId);

// The component's record in the detail table of a target type, which holds
// one of the Variant's table kinds; kNotInTargetDetail when it is of another
// kind or has no record of the component.
template <typename Detail, typename Variant>
const Detail& DetailIn(const Variant& detailTable, int32_t id)
{
    const auto* table = std::get_if<const std::map<int32_t, Detail>*>(&detailTable);
    return FindOrThrow(table != nullptr ? *table : nullptr, id, kNotInTargetDetail);
}

// The SoC's mapping table of a target type.
const TargetMappingTable_t& MappingTableIn(const std::map<int32_t, const TargetMappingTable_t*>& tables,
                                           int32_t targetType);
// The mapping rows of a component in the SoC's mapping table of a target
// type.
const MappingRowList_t& MappingIn(const std::map<int32_t, const TargetMappingTable_t*>& tables, int32_t targetType,
                                  int32_t id);

}  // namespace SocCommon
}  // namespace EvxTrace
