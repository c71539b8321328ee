// The events selected in a subtree of a job tree, through the walk the
// framework's job manager also runs (event_selection.h).
#include "event_selection.h"
#include "evx_job_manager_interface.h"

namespace TargetOperations {

std::uint32_t JobManagerInterface::GetSelectedEvents(IProperty* property, std::vector<std::uint32_t>& codes,
                                                     std::uint32_t bit, std::int32_t category, bool prioritized,
                                                     bool buildText, std::string* text, bool* firstEvent)
{
    return EvxTrace::WalkEventsForBit(
        EvxTrace::kJobManagerEventForm, eventWalkParent_, property, codes, bit, category, prioritized ? 1 : 0,
        buildText, text, firstEvent, [&](IProperty* subProperty, std::string* piece, bool* groupFlag) {
            const EvxTrace::EventWalkParentScope scope(eventWalkParent_, property);
            return GetSelectedEvents(subProperty, codes, bit, category, prioritized, buildText, piece, groupFlag);
        });
}

}  // namespace TargetOperations
