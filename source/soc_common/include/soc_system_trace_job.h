// How an event-trace job names a system-trace source: a trace-source
// category property (TraceSourceCategoryTable, rows 1 to 4) with one of the
// system-trace module properties (SystemTraceModuleTable, rows 1 to 11), and
// the name of the source in a string property. The system-trace source
// targets of both SoC platforms (trace aggregator, STM-500, MIPI STM) read
// their jobs this way.
#pragma once

#include <cstdint>
#include <iterator>

#include "job_manager_interface.h"
#include "soc_system_trace_ids.h"

namespace EvxTrace {
namespace SocCommon {

// The job's string property naming the source that the job traces.
constexpr uint32_t kSystemTraceSourceNameProperty = 0x80090003;

// For every category the job names, in the table's order, calls
// visit(category index, module index) with the first module the job names;
// a category without a module is passed over. Stops when visit answers
// false.
template <typename Visit>
void ForEachNamedSystemTraceSource(TargetOperations::JobManagerInterface& jobs, TargetOperations::IProperty* job,
                                   Visit visit)
{
    for (std::size_t category = 1; category < std::size(TraceSourceCategoryTable); ++category) {
        if (jobs.PropertyFindById(job, TraceSourceCategoryTable[category].id) == nullptr) {
            continue;
        }
        for (std::size_t module = 1; module < std::size(SystemTraceModuleTable); ++module) {
            if (jobs.PropertyFindById(job, SystemTraceModuleTable[module].id) != nullptr) {
                if (!visit(TraceSourceCategoryTable[category].index, SystemTraceModuleTable[module].index)) {
                    return;
                }
                break;
            }
        }
    }
}

}  // namespace SocCommon
}  // namespace EvxTrace
