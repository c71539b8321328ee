// What the device of one SoC installs: the SoC's tables, the groups and
// clusters it registers, and its cross-trigger connections. One set per
// supported device id, defined beside the SoC's tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>

#include "corvane3_tables.h"
#include "device_platform.h"
#include "soc_mapping_table.h"
#include "soc_table_rows.h"

namespace EvxTrace {
namespace Corvane3 {

// Tables built when the library loads and kept, and views of the constant
// row arrays, as every platform's tables make them.
using SocCommon::KeptTable;
using SocCommon::TableRows_t;

// A group component and the clusters registered under it, in order.
struct GroupRegistration_t {
    const char* groupName;
    ComponentType_t groupType;
    std::initializer_list<int32_t> clusterIds;
};

// The mapping tables, filled in place when the library loads, as every
// platform's tables make them.
using SocCommon::OwnedMappingTable_t;

// Target type -> the SoC's decoder mapping table of that type.
struct MappingTableSelection_t {
    int32_t targetType;
    const OwnedMappingTable_t* table;
};

// Target type -> the SoC's detail table of that type.
using TargetDetailMap_t = std::map<int32_t, TargetDetailTable_t>;

struct SocTableSet_t {
    const ComponentTableMap_t* componentTable;
    const ClusterDetailMap_t* clusterDetails;
    const SourceToTbrMap_t* sourceToTbr;
    const SinkToAtbRepMap_t* sinkToAtbRep;
    const EvxtPropertyXmlMap_t* evxtPropertyXml;
    // Null where the SoC has none.
    const SplitGrayMasterMap_t* splitGrayMasters;
    const DecoderMasterList_t* decoderMasters;
    const TargetDetailMap_t* targetDetails;
    TableRows_t<MappingTableSelection_t> mappingTables;
    TableRows_t<GroupRegistration_t> groups;
    TableRows_t<XTriggerConnection_t> xtriggerConnections;
};

extern const SocTableSet_t Vell1Rev1Tables;
extern const SocTableSet_t Vell1Rev2Tables;
extern const SocTableSet_t Vell2Tables;
extern const SocTableSet_t Vell3Tables;

// Group types: the first (compute) group has no type text of its own.
constexpr ComponentType_t kComputeGroupType = static_cast<ComponentType_t>(5);
constexpr ComponentType_t kGroupType = ComponentSubSystem;

}  // namespace Corvane3
}  // namespace EvxTrace
