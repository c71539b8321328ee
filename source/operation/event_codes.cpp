/*
 * Collects the event codes a property tree selects, and reads its event id and category. The
 * collection is a mutual recursion: JobBase_t::GetEventsForBit passes its event form to
 * WalkEventsForBit, whose callback calls GetEventsForBit again for a sub-property. The codes pile
 * up in one vector shared by the whole walk. A missing event list adds nothing, while a missing or
 * unsuitable "Event to Count" throws.
 */
#include "event_codes.h"

#include <stdexcept>

#include "job_base.h"
#include "platform_log.h"
#include "property_tree_helpers.h"

using namespace TargetOperations;
using ReferenceCounting::Held;

namespace {

// The category a job-base event id carries: (id modulo 100000) / 1000 when
// that is 1 to 4.
std::int32_t JobBaseCategoryOfId(std::int32_t id)
{
    // The modulo drops the digits above the fifth and the division the last three: 203017 gives
    // 3017, then 3. An id of 7000 gives 7, which is out of range and returns 0.
    const std::int32_t category = (id % 100000) / 1000;
    return category >= 1 && category <= 4 ? category : 0;
}

}  // namespace

namespace TargetOperations {

std::uint32_t JobManagerInterface::WalkEventsForBit(const EventCodeForm& form, IProperty* node,
                                                    std::vector<std::uint32_t>& codes, std::uint32_t bitIndex,
                                                    std::int32_t category, std::int32_t encoding, bool makeText,
                                                    std::string* text, bool* firstInGroup)
{
    return EvxTrace::WalkEventsForBit(
        form, eventWalkParent_, node, codes, bitIndex, category, encoding, makeText, text, firstInGroup,
        [&](IProperty* subProperty, std::string* piece, bool* groupFlag) {
            // The scope lasts for the nested call only. The callback goes to GetEventsForBit, not
            // straight to WalkEventsForBit, so that the job manager's own event form applies at
            // each level.
            const EvxTrace::EventWalkParentScope scope(eventWalkParent_, node);
            return GetEventsForBit(subProperty, codes, bitIndex, category, encoding, makeText, piece, groupFlag);
        });
}

std::uint32_t JobManagerInterface::PropertyGetEventCodes(IProperty* node, const char* categoryName,
                                                         std::vector<std::uint32_t>& codes, std::string& categoryText)
{
    // The category's own subtree, named like its text, or else the whole
    // tree.
    return EvxTrace::CollectTriggerEvents(
        node, categoryName, codes, categoryText,
        [&](IProperty*, std::int32_t categoryCode, std::vector<std::uint32_t>& selected) {
            // categoryText is captured by reference, so the lookup uses the text as it stands when
            // the collector calls back, not the one the caller passed in.
            IProperty* subtree = PropertyFind(node, categoryText.c_str());
            GetEventsForBit(subtree != nullptr ? subtree : node, selected, 0xFFFFFFFF, categoryCode, 0, false,
                            nullptr, nullptr);
        });
}

}  // namespace TargetOperations

namespace EvxTrace {

std::uint32_t JobBase_t::GetEventsForBit(IProperty* node, std::vector<std::uint32_t>& codes, std::uint32_t bitIndex,
                                         std::int32_t category, std::int32_t encoding, bool makeText,
                                         std::string* text, bool* firstInGroup)
{
    static constexpr EventCodeForm kJobBaseForm{5, JobBaseCategoryOfId};
    return WalkEventsForBit(kJobBaseForm, node, codes, bitIndex, category, encoding, makeText, text, firstInGroup);
}

void JobBase_t::CollectEventsForBit(IProperty* root, const char* categoryText, const char* encodingText,
                                    const char* listName, std::uint32_t bitIndex, EventBitSelection& selection)
{
    const std::int32_t category = EventCategoryCode(categoryText);
    const std::int32_t encoding = IsPrioritizedEncoding(encodingText);
    IProperty* list = PropertyFind(root, listName);
    if (list == nullptr) {
        return;
    }
    std::vector<Held<IProperty>> entries;
    try {
        entries = SubPropertiesOf(*list);
    } catch (...) {
        throw std::runtime_error("Internal Error : Exception returned from GetSubProperties");
    }
    for (const Held<IProperty>& entry : entries) {
        try {
            // Codes and text of the entries add up in one selection; if an entry throws, those
            // walked before it stay in it.
            GetEventsForBit(entry.get(), selection.codes, bitIndex, category, encoding, true, &selection.text, nullptr);
        } catch (...) {
            throw std::runtime_error("Internal Error : Exception returned from GetEventsForBit");
        }
    }
}

std::int32_t JobBase_t::PropertyGetEvent(IProperty* root)
{
    PLATFORM_LOG_ENTRY("EvxTrace::JobBase_t::PropertyGetEvent");
    IProperty* event = PropertyFind(root, "Event to Count");
    if (event == nullptr) {
        throw std::runtime_error("Internal Error : PropertyGetEvent unable to locate property");
    }
    std::int32_t id = -1;
    // The id starts at -1 but is returned only after both tests pass: a string property, and an id
    // found for it.
    if (!Held<IStringProperty>(CastIString(event)) || !GetPropertyId(event, id)) {
        throw std::runtime_error("Internal Error : PropertyGetEvent detected unexpected property tree");
    }
    return id;
}

bool GetEventCategory(IProperty* root, const char** value)
{
    bool global = true;
    // The global category wins when both exist. The result says whether the category is global,
    // not whether one was found: with only "Event Category" it is false although value is filled,
    // so callers test value for null.
    IProperty* found = FindProperty(root, "Global Category");
    if (found == nullptr) {
        global = false;
        found = FindProperty(root, "Event Category");
    }
    const Held<IStringProperty> view{CastIString(found)};
    if (value != nullptr) {
        *value = view ? view->GetValue() : nullptr;
    }
    return view && global;
}

std::uint32_t CountCategoryEvents(IProperty* root)
{
    // The count is that of the job base's collector, which every platform
    // job manager uses; the name is not read.
    JobBase_t counter("");
    std::vector<std::uint32_t> codes;
    std::string categoryText;
    return counter.PropertyGetEventCodes(root, "Event Category", codes, categoryText);
}

}  // namespace EvxTrace
