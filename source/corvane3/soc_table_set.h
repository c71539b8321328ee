// What the device of one SoC installs: the SoC's tables, the groups and
// clusters it registers, and its cross-trigger connections. One set per
// supported device id, defined beside the SoC's tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>

#include "corvane3_tables.h"
#include "device_platform.h"

namespace EvxTrace {
namespace Corvane3 {

// A table built when the library loads, never destroyed: a device, target
// or route that ends at exit (one the host still held) still reads it,
// whatever order the modules' statics go in.
template <typename Table>
const Table& KeptTable(Table&& table)
{
    return *new Table(std::move(table));
}

// A view of a constant array of table rows.
template <typename Row>
class TableRows_t {
public:
    template <std::size_t N>
    constexpr TableRows_t(const Row (&rows)[N]) : rows_(rows), count_(N)
    {
    }

    constexpr const Row* begin() const { return rows_; }
    constexpr const Row* end() const { return rows_ + count_; }
    constexpr std::size_t size() const { return count_; }

private:
    const Row* rows_;
    std::size_t count_;
};

// A group component and the clusters registered under it, in order.
struct GroupRegistration_t {
    const char* groupName;
    ComponentType_t groupType;
    std::initializer_list<int32_t> clusterIds;
};

class OwnedMappingTable_t;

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
