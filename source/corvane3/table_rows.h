// The row forms in which the SoC table files write their tables, and the
// builders that turn the rows into the ordered maps the device reads. Rows
// are constant arrays laid out like the tables they come from; the maps are
// built from them when the library loads.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>

#include "corvane3_ids.h"
#include "corvane3_tables.h"
#include "soc_table_set.h"

namespace EvxTrace {
namespace Corvane3 {

struct ComponentRow_t {
    int32_t id;
    ComponentTableEntry_t entry;
};

struct ClusterRow_t {
    int32_t clusterId;
    const char* groupName;
    int32_t clusterKind;
    std::initializer_list<int32_t> members;
};

// A trace buffer router and the trace sources that feed it.
struct RouterSourcesRow_t {
    int32_t routerId;
    std::initializer_list<int32_t> sourceIds;
};

struct SinkRow_t {
    int32_t sinkId;
    int32_t replicatorId;
    uint8_t port;
};

// Components that share one property database.
struct PropertyXmlRow_t {
    std::initializer_list<int32_t> componentIds;
    const char* fileName;
};

template <typename Detail>
struct DetailRow_t {
    int32_t id;
    Detail detail;
};

struct AggregatorRow_t {
    int32_t aggregatorId;
    std::initializer_list<int32_t> members;
};

ComponentTableMap_t MakeComponentTable(TableRows_t<ComponentRow_t> rows);
ClusterDetailMap_t MakeClusterDetails(TableRows_t<ClusterRow_t> rows);
SourceToTbrMap_t MakeSourceToTbr(TableRows_t<RouterSourcesRow_t> rows);
SinkToAtbRepMap_t MakeSinkToAtbRep(TableRows_t<SinkRow_t> rows);
EvxtPropertyXmlMap_t MakeEvxtPropertyXml(TableRows_t<PropertyXmlRow_t> rows);
AggregatorDetailTable_t MakeAggregatorDetails(TableRows_t<AggregatorRow_t> rows);
// Every master with flag 0: each is listed to the decoders.
SplitGrayMasterMap_t MakeSplitGrayMasters(TableRows_t<int32_t> masters);

template <typename Detail>
std::map<int32_t, Detail> MakeDetailTable(TableRows_t<DetailRow_t<Detail>> rows)
{
    std::map<int32_t, Detail> table;
    for (const DetailRow_t<Detail>& row : rows) {
        table.emplace(row.id, row.detail);
    }
    return table;
}

// The register blocks of an Armv8a core, every one memory-mapped on page 1
// through the debug access port.
constexpr ArmCoreDetail_t Armv8aCore(uint32_t coreDebug, uint32_t pmu, uint32_t etm, uint32_t cti)
{
    return {{{coreDebug, 1, kDapId, 2}, {pmu, 1, kDapId, 2}, {etm, 1, kDapId, 2}, {cti, 1, kDapId, 2}}};
}

// The register blocks of an Armv7r core: the PMU through the core's own
// registers, the others memory-mapped on page 1 through the debug access port.
constexpr ArmCoreDetail_t Armv7rCore(int32_t coreId, uint32_t coreDebug, uint32_t pmu, uint32_t cti, uint32_t etm)
{
    return {{{coreDebug, 1, kDapId, 2}, {pmu, 0, coreId, 0}, {cti, 1, kDapId, 2}, {etm, 1, kDapId, 2}}};
}

}  // namespace Corvane3
}  // namespace EvxTrace
