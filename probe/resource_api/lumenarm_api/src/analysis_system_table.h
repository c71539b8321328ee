// The library's analysis systems by the host's system id: the only place
// that keeps a system alive between the host's calls.
#pragma once

#include <map>
#include <memory>

#include "combined_analysis_module.h"

namespace LumenArm {

class AnalysisSystemTable {
public:
    // The library's one table, made on first use and never destroyed, so
    // that a host that exits holding systems does not run their destructors
    // after the adapters they use are gone.
    static AnalysisSystemTable& Instance();

    // Null for an id without a system.
    CCombinedAnalysisModule* Find(int systemId) const;
    // The system under the id; a system the id had before is destroyed.
    void Put(int systemId, std::unique_ptr<CCombinedAnalysisModule> system);
    // Destroys the id's system, if any.
    void Erase(int systemId);

private:
    std::map<int, std::unique_ptr<CCombinedAnalysisModule>> systems_;
};

}  // namespace LumenArm
