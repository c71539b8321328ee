/*
 * Builds lookup tables from row lists, and stores texts for the life of the process so that plain
 * character pointers to them stay valid.
 */
#include "soc_table_rows.h"

#include <deque>
#include <mutex>

namespace EvxTrace {
namespace SocCommon {

const char* KeptText(std::string text)
{
    static std::mutex textsLock;
    // A deque never moves its elements as it grows.
    static auto& texts = *new std::deque<std::string>;
    // Held until the return value is made, as back() must still be this call's text.
    const std::lock_guard<std::mutex> hold(textsLock);
    texts.push_back(std::move(text));
    return texts.back().c_str();
}

ComponentTableMap_t MakeComponentTable(TableRows_t<ComponentRow_t> rows)
{
    return BuildTable<ComponentTableMap_t>(
        rows, [](ComponentTableMap_t& table, const ComponentRow_t& row) { table.emplace(row.id, row.entry); });
}

ClusterDetailMap_t MakeClusterDetails(TableRows_t<ClusterRow_t> rows)
{
    return BuildTable<ClusterDetailMap_t>(rows, [](ClusterDetailMap_t& table, const ClusterRow_t& row) {
        // ClusterDetail_t is filled by position, so this order must follow its members.
        table.emplace(row.clusterId, ClusterDetail_t{row.groupName, row.clusterKind, row.members});
    });
}

}  // namespace SocCommon
}  // namespace EvxTrace
