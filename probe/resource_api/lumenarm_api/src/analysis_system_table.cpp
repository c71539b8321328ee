#include "analysis_system_table.h"

#include <utility>

namespace LumenArm {

AnalysisSystemTable& AnalysisSystemTable::Instance()
{
    static AnalysisSystemTable& table = *new AnalysisSystemTable;
    return table;
}

CCombinedAnalysisModule* AnalysisSystemTable::Find(int systemId) const
{
    const auto found = systems_.find(systemId);
    return found != systems_.end() ? found->second.get() : nullptr;
}

void AnalysisSystemTable::Put(int systemId, std::unique_ptr<CCombinedAnalysisModule> system)
{
    // The system replaced goes once the table holds the new one.
    std::unique_ptr<CCombinedAnalysisModule> replaced = std::move(systems_[systemId]);
    systems_[systemId] = std::move(system);
}

void AnalysisSystemTable::Erase(int systemId)
{
    const auto found = systems_.find(systemId);
    if (found == systems_.end()) {
        return;
    }
    // Out of the table before it is destroyed.
    std::unique_ptr<CCombinedAnalysisModule> released = std::move(found->second);
    systems_.erase(found);
}

}  // namespace LumenArm
