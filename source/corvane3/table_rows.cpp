#include "table_rows.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

using SocCommon::BuildTable;

// Rows that give one value to several keys.
template <typename Map, typename Row, typename Keys, typename Value>
Map BuildShared(TableRows_t<Row> rows, Keys Row::*keys, Value Row::*value)
{
    return BuildTable<Map>(rows, [&](Map& table, const Row& row) {
        for (int32_t key : row.*keys) {
            table.emplace(key, row.*value);
        }
    });
}

}  // namespace

SourceToTbrMap_t MakeSourceToTbr(TableRows_t<RouterSourcesRow_t> rows)
{
    return BuildShared<SourceToTbrMap_t>(rows, &RouterSourcesRow_t::sourceIds, &RouterSourcesRow_t::routerId);
}

SinkToAtbRepMap_t MakeSinkToAtbRep(TableRows_t<SinkRow_t> rows)
{
    return BuildTable<SinkToAtbRepMap_t>(rows, [](SinkToAtbRepMap_t& table, const SinkRow_t& row) {
        table.emplace(row.sinkId, AtbRepPort_t{row.replicatorId, row.port});
    });
}

EvxtPropertyXmlMap_t MakeEvxtPropertyXml(TableRows_t<PropertyXmlRow_t> rows)
{
    return BuildShared<EvxtPropertyXmlMap_t>(rows, &PropertyXmlRow_t::componentIds, &PropertyXmlRow_t::fileName);
}

AggregatorDetailTable_t MakeAggregatorDetails(TableRows_t<AggregatorRow_t> rows)
{
    return BuildTable<AggregatorDetailTable_t>(rows, [](AggregatorDetailTable_t& table, const AggregatorRow_t& row) {
        table.emplace(row.aggregatorId, AggregatorDetail_t{row.members});
    });
}

SplitGrayMasterMap_t MakeSplitGrayMasters(TableRows_t<int32_t> masters)
{
    return BuildTable<SplitGrayMasterMap_t>(
        masters, [](SplitGrayMasterMap_t& table, int32_t master) { table.emplace(master, 0); });
}

}  // namespace Corvane3
}  // namespace EvxTrace
