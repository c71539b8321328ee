/*
 * Looks up components, clusters and mapping rows in tables keyed by id. Searches by id go through
 * FindOrThrow with a message naming the table concerned, while the search by name answers 0 when
 * nothing matches. Results are references or pointers into the tables, so the tables must outlive
 * their use.
 */
#include "soc_lookups.h"

namespace EvxTrace {
namespace SocCommon {

// The map is keyed by id, so a name needs a scan; if two entries share a name, the lowest id in
// the map's order wins. Callers must take 0 as not found.
int32_t ComponentIdIn(const ComponentTableMap_t* table, const std::string& name)
{
    if (table == nullptr) {
        throw std::runtime_error("Internal Error : GetComponentId called with uninitialized Component Table Map");
    }
    for (const auto& [id, entry] : *table) {
        if (name == entry.name) {
            return id;
        }
    }
    return 0;
}

const char* ComponentNameIn(const ComponentTableMap_t* table, int32_t id)
{
    return FindOrThrow(table, id, "Internal error : Component ID could not be found in the Component Table Map").name;
}

const ComponentTableEntry_t& ComponentEntryIn(const ComponentTableMap_t* table, int32_t id)
{
    return FindOrThrow(table, id, kNotInTargetDetail);
}

const ClusterDetail_t& ClusterIn(const ClusterDetailMap_t* clusters, int32_t clusterId)
{
    if (clusters == nullptr) {
        throw std::runtime_error("Internal Error : m_pClusterDetailMap == NULL");
    }
    return FindOrThrow(clusters, clusterId, "Internal Error : Entry missing from cluster detail map");
}

namespace {

constexpr const char* kNoMappingType = "Internal error : m_TargetMappingMap failed to find target_type";

}  // namespace

const TargetMappingTable_t& MappingTableIn(const std::map<int32_t, const TargetMappingTable_t*>& tables,
                                           int32_t targetType)
{
    const TargetMappingTable_t* table = FindOrThrow(&tables, targetType, kNoMappingType);
    // A target type can be listed with a null table; it gets the same error as an unlisted type.
    if (table == nullptr) {
        throw std::runtime_error(kNoMappingType);
    }
    return *table;
}

const MappingRowList_t& MappingIn(const std::map<int32_t, const TargetMappingTable_t*>& tables, int32_t targetType,
                                  int32_t id)
{
    const TargetMappingTable_t* table = FindOrThrow(&tables, targetType, kNoMappingType);
    return FindOrThrow(table, id, "Internal error : m_TargetMappingMap failed to find component_id");
}

}  // namespace SocCommon
}  // namespace EvxTrace
