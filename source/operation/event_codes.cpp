#include "event_codes.h"

#include <cstring>
#include <iterator>
#include <stdexcept>

#include "id_layouts.h"
#include "job_base.h"
#include "job_manager_internal.h"
#include "platform_log.h"
#include "property_tree_helpers.h"

using namespace TargetOperations;
using ReferenceCounting::Held;

namespace {

const NamedKind kCategories[] = {
    {"Memory", 1}, {"Stall", 2}, {"System", 3}, {"External(8)", 4}, {"Predication", 5},
};

const NamedKind kSignalTypes[] = {
    {"Edge to High", 4}, {"Both Edges", 6}, {"Level High", 5}, {"Level Low", 3},
};

constexpr std::uint32_t kStallCategory = 2;
// A stall of this number is counted as five codes: the stall and the four
// stages it is made of.
constexpr std::int64_t kCompositeStall = 15;
constexpr std::uint32_t kCompositeStallParts[] = {1, 2, 3, 5};

std::uint32_t EventCode(std::int64_t number, std::uint32_t bitIndex, std::int32_t category, std::int32_t encoding,
                        std::uint32_t signalClass)
{
    using namespace QX_KEL::EventCode;
    return kNumber.Put(static_cast<std::uint32_t>(number)) | kBitIndex.Put(bitIndex + 1u) |
           kCategory.Put(static_cast<std::uint32_t>(category)) | kEncoding.Put(static_cast<std::uint32_t>(encoding)) |
           kSignalClass.Put(signalClass);
}

// The category a job-base event id carries: (id modulo 100000) / 1000 when
// that is 1 to 4.
std::int32_t JobBaseCategoryOfId(std::int32_t id)
{
    const std::int32_t category = (id % 100000) / 1000;
    return category >= 1 && category <= 4 ? category : 0;
}

bool IsBoolean(IProperty* node)
{
    return Held<IBooleanProperty>(CastIBoolean(node)) != nullptr;
}

bool IsTicked(IProperty* node)
{
    const Held<IBooleanProperty> view{CastIBoolean(node)};
    return view && view->GetValue();
}

// Restores the walk's parent when a level is done, also when it throws.
class WalkParentScope {
public:
    WalkParentScope(IProperty*& parent, IProperty* node) : parent_(parent), saved_(parent) { parent_ = node; }
    ~WalkParentScope() { parent_ = saved_; }
    WalkParentScope(const WalkParentScope&) = delete;
    WalkParentScope& operator=(const WalkParentScope&) = delete;

private:
    IProperty*& parent_;
    IProperty* saved_;
};

}  // namespace

namespace TargetOperations {

std::uint32_t JobManagerInterface::WalkEventsForBit(const EventCodeForm& form, IProperty* node,
                                                    std::vector<std::uint32_t>& codes, std::uint32_t bitIndex,
                                                    std::int32_t category, std::int32_t encoding, bool makeText,
                                                    std::string* text, bool* firstInGroup)
{
    if (node == nullptr) {
        return 0;
    }
    IProperty* const parent = eventWalkParent_;

    if (node->GetNumSubProperties() != 0) {
        const std::vector<Held<IProperty>> subProperties = EvxTrace::SubPropertiesOf(*node);
        bool ownFirstInGroup = true;
        bool* const groupFlag = firstInGroup != nullptr ? firstInGroup : &ownFirstInGroup;
        const WalkParentScope scope(eventWalkParent_, node);
        std::uint32_t added = 0;
        bool written = false;
        for (const Held<IProperty>& subProperty : subProperties) {
            std::string piece;
            const std::uint32_t count =
                GetEventsForBit(subProperty.get(), codes, bitIndex, category, encoding, makeText, &piece, groupFlag);
            added += count;
            if (count != 0 && text != nullptr && !piece.empty()) {
                if (!text->empty()) {
                    *text += '|';
                }
                *text += piece;
                written = true;
            }
        }
        if (written) {
            *text += ')';
        }
        return added;
    }

    std::int32_t id = 0;
    if (!IsTicked(node) || !EvxTrace::GetPropertyId(node, id) || id <= 0) {
        return 0;
    }
    std::int64_t number = id % 1000;
    std::int32_t groupId = 0;
    if (IsBoolean(parent) && EvxTrace::GetPropertyId(parent, groupId) && groupId < 0) {
        number -= static_cast<std::int64_t>(groupId) + 1;
    }
    number %= 1000;
    const std::int32_t categoryField = category != 0 ? category : form.categoryOfId(id);
    const std::uint32_t code = EventCode(number, bitIndex, categoryField, encoding, form.signalClass);
    codes.push_back(code);
    std::uint32_t added = 1;
    if (static_cast<std::uint32_t>(category) == kStallCategory && number == kCompositeStall) {
        for (const std::uint32_t part : kCompositeStallParts) {
            codes.push_back(code + part);
        }
        added += std::size(kCompositeStallParts);
    }
    if (makeText) {
        std::string piece;
        if (firstInGroup != nullptr && *firstInGroup) {
            piece = std::string(parent != nullptr ? parent->GetName() : "") + ":(";
            *firstInGroup = false;
        }
        piece += node->GetName();
        if (text != nullptr) {
            *text += piece;
        }
    }
    return added;
}

std::uint32_t JobManagerInterface::PropertyGetEventCodes(IProperty* node, const char* categoryName,
                                                         std::vector<std::uint32_t>& codes, std::string& categoryText)
{
    IProperty* categoryProperty = categoryName != nullptr ? PropertyFind(node, categoryName) : nullptr;
    bool systemEvent = categoryProperty == nullptr;
    if (!systemEvent) {
        categoryText = EvxTrace::GetPropertyText(categoryProperty);
        // A system event with choices of its own is collected with the
        // category's other events.
        if (categoryText == "System") {
            IProperty* event = PropertyFind(node, "System Event");
            systemEvent = event != nullptr && event->GetNumSubProperties() == 0;
        }
    }
    const std::uint32_t signalType = EvxTrace::SignalTypeCode(PropertyGetString(node, "Signal Type"));

    if (systemEvent) {
        IProperty* event = PropertyFind(node, "System Event");
        if (event == nullptr) {
            event = PropertyFind(node, "Event Type");
        }
        std::int32_t id = 0;
        if (Held<IStringProperty>(CastIString(event)) && EvxTrace::GetPropertyId(event, id)) {
            codes.push_back(static_cast<std::uint32_t>(id) | QX_KEL::EventCode::kSignalClass.Put(signalType));
        }
    } else if (!categoryText.empty()) {
        IProperty* subtree = PropertyFind(node, categoryText.c_str());
        GetEventsForBit(subtree != nullptr ? subtree : node, codes, 0xFFFFFFFF,
                        EvxTrace::EventCategoryCode(categoryText.c_str()), 0, false, nullptr, nullptr);
        for (std::uint32_t& code : codes) {
            code |= QX_KEL::EventCode::kSignalClass.Put(signalType);
        }
    }
    return static_cast<std::uint32_t>(codes.size());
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
    if (!Held<IStringProperty>(CastIString(event)) || !GetPropertyId(event, id)) {
        throw std::runtime_error("Internal Error : PropertyGetEvent detected unexpected property tree");
    }
    return id;
}

std::int32_t EventCategoryCode(const char* category)
{
    return KindOfName(kCategories, category);
}

std::int32_t IsPrioritizedEncoding(const char* encoding)
{
    return encoding != nullptr && std::strcmp(encoding, "Prioritized") == 0 ? 1 : 0;
}

std::uint32_t SignalTypeCode(const char* signalType)
{
    if (signalType == nullptr || *signalType == '\0') {
        return 0;
    }
    const std::int32_t code = KindOfName(kSignalTypes, signalType);
    return code != 0 ? static_cast<std::uint32_t>(code) : 2;
}

bool GetEventCategory(IProperty* root, const char** value)
{
    bool global = true;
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
