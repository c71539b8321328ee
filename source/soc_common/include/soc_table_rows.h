// The row forms in which the SoC table files write their tables, and the
// builders that turn the rows into the ordered maps a device reads. Rows are
// constant arrays laid out like the tables they come from; the maps are
// built from them when the library loads, and kept until the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "soc_tables.h"

namespace EvxTrace {
namespace SocCommon {

// A table built when the library loads, never destroyed: a device, target
// or route that ends at exit (one the host still held) still reads it,
// whatever order the modules' statics go in.
template <typename Table>
const Table& KeptTable(Table&& table)
{
    return *new Table(std::move(table));
}

// A text made when the library loads (a generated name or key), kept as
// long as the tables that point at it: never freed, never moved.
const char* KeptText(std::string text);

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

template <typename Detail>
struct DetailRow_t {
    int32_t id;
    Detail detail;
};

// The map that adding each row in turn gives.
template <typename Map, typename Row, typename AddRow>
Map BuildTable(TableRows_t<Row> rows, AddRow addRow)
{
    Map table;
    for (const Row& row : rows) {
        addRow(table, row);
    }
    return table;
}

ComponentTableMap_t MakeComponentTable(TableRows_t<ComponentRow_t> rows);
ClusterDetailMap_t MakeClusterDetails(TableRows_t<ClusterRow_t> rows);

template <typename Detail>
std::map<int32_t, Detail> MakeDetailTable(TableRows_t<DetailRow_t<Detail>> rows)
{
    return BuildTable<std::map<int32_t, Detail>>(
        rows, [](std::map<int32_t, Detail>& table, const DetailRow_t<Detail>& row) { table.emplace(row.id, row.detail); });
}

}  // namespace SocCommon
}  // namespace EvxTrace
