#include "table_rows.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// The map that adding each row in turn gives.
template <typename Map, typename Row, typename AddRow>
Map Build(TableRows_t<Row> rows, AddRow addRow)
{
    Map table;
    for (const Row& row : rows) {
        addRow(table, row);
    }
    return table;
}

// Rows that give one value to several keys.
template <typename Map, typename Row, typename Keys, typename Value>
Map BuildShared(TableRows_t<Row> rows, Keys Row::*keys, Value Row::*value)
{
    return Build<Map>(rows, [&](Map& table, const Row& row) {
        for (int32_t key : row.*keys) {
            table.emplace(key, row.*value);
        }
    });
}

}  // namespace

ComponentTableMap_t MakeComponentTable(TableRows_t<ComponentRow_t> rows)
{
    return Build<ComponentTableMap_t>(
        rows, [](ComponentTableMap_t& table, const ComponentRow_t& row) { table.emplace(row.id, row.entry); });
}

ClusterDetailMap_t MakeClusterDetails(TableRows_t<ClusterRow_t> rows)
{
    return Build<ClusterDetailMap_t>(rows, [](ClusterDetailMap_t& table, const ClusterRow_t& row) {
        table.emplace(row.clusterId, ClusterDetail_t{row.groupName, row.clusterKind, row.members});
    });
}

SourceToTbrMap_t MakeSourceToTbr(TableRows_t<RouterSourcesRow_t> rows)
{
    return BuildShared<SourceToTbrMap_t>(rows, &RouterSourcesRow_t::sourceIds, &RouterSourcesRow_t::routerId);
}

SinkToAtbRepMap_t MakeSinkToAtbRep(TableRows_t<SinkRow_t> rows)
{
    return Build<SinkToAtbRepMap_t>(rows, [](SinkToAtbRepMap_t& table, const SinkRow_t& row) {
        table.emplace(row.sinkId, AtbRepPort_t{row.replicatorId, row.port});
    });
}

EvxtPropertyXmlMap_t MakeEvxtPropertyXml(TableRows_t<PropertyXmlRow_t> rows)
{
    return BuildShared<EvxtPropertyXmlMap_t>(rows, &PropertyXmlRow_t::componentIds, &PropertyXmlRow_t::fileName);
}

AggregatorDetailTable_t MakeAggregatorDetails(TableRows_t<AggregatorRow_t> rows)
{
    return Build<AggregatorDetailTable_t>(rows, [](AggregatorDetailTable_t& table, const AggregatorRow_t& row) {
        table.emplace(row.aggregatorId, AggregatorDetail_t{row.members});
    });
}

SplitGrayMasterMap_t MakeSplitGrayMasters(TableRows_t<int32_t> masters)
{
    return Build<SplitGrayMasterMap_t>(masters,
                                       [](SplitGrayMasterMap_t& table, int32_t master) { table.emplace(master, 0); });
}

}  // namespace Corvane3
}  // namespace EvxTrace
