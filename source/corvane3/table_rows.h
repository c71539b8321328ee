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
#include "soc_table_rows.h"
#include "soc_table_set.h"

namespace EvxTrace {
namespace Corvane3 {

// The rows of the component table and the clusters, and their builders, as
// every platform's tables write them.
using SocCommon::ClusterRow_t;
using SocCommon::ComponentRow_t;
using SocCommon::DetailRow_t;
using SocCommon::MakeClusterDetails;
using SocCommon::MakeComponentTable;
using SocCommon::MakeDetailTable;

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

struct AggregatorRow_t {
    int32_t aggregatorId;
    std::initializer_list<int32_t> members;
};

SourceToTbrMap_t MakeSourceToTbr(TableRows_t<RouterSourcesRow_t> rows);
SinkToAtbRepMap_t MakeSinkToAtbRep(TableRows_t<SinkRow_t> rows);
EvxtPropertyXmlMap_t MakeEvxtPropertyXml(TableRows_t<PropertyXmlRow_t> rows);
AggregatorDetailTable_t MakeAggregatorDetails(TableRows_t<AggregatorRow_t> rows);
// Every master with flag 0: each is listed to the decoders.
SplitGrayMasterMap_t MakeSplitGrayMasters(TableRows_t<int32_t> masters);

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
