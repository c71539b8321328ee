#include "event_selection.h"

#include <cstring>
#include <iterator>

#include "id_layouts.h"
#include "named_kinds.h"
#include "property_tree_helpers.h"

namespace EvxTrace {

using ReferenceCounting::Held;
using TargetOperations::IProperty;
using TargetOperations::NamedKind;

namespace {

const NamedKind kCategories[] = {
    {"Memory", 1}, {"Stall", 2}, {"System", 3}, {"External(8)", 4}, {"Predication", 5},
};

const NamedKind kSignalTypes[] = {
    {"Edge to High", 4}, {"Both Edges", 6}, {"Level High", 5}, {"Level Low", 3},
};

// A signal type text that names none of the table.
constexpr std::uint32_t kOtherSignalType = 2;

constexpr std::int32_t kStallCategory = 2;
constexpr std::int32_t kSystemCategory = 3;
constexpr std::int32_t kExternalCategory = 4;
// A stall of this number is counted as five codes: the stall and the four
// stages it is made of.
constexpr std::int64_t kCompositeStall = 15;
constexpr std::uint32_t kCompositeStallParts[] = {1, 2, 3, 5};

std::int32_t JobManagerCategoryOfId(std::int32_t id)
{
    const std::int32_t category = id / 1000;
    return category >= 1 && category <= 4 ? category : 0;
}

std::uint32_t EventCode(std::int64_t number, std::uint32_t bitIndex, std::int32_t category, std::int32_t encoding,
                        std::uint32_t signalClass)
{
    using namespace QX_KEL::EventCode;
    return kNumber.Put(static_cast<std::uint32_t>(number)) | kBitIndex.Put(bitIndex + 1u) |
           kCategory.Put(static_cast<std::uint32_t>(category)) | kEncoding.Put(static_cast<std::uint32_t>(encoding)) |
           kSignalClass.Put(signalClass);
}

bool IsBoolean(IProperty* node)
{
    return Held<TargetOperations::IBooleanProperty>(CastIBoolean(node)) != nullptr;
}

bool IsTicked(IProperty* node)
{
    const Held<TargetOperations::IBooleanProperty> view{CastIBoolean(node)};
    return view && view->GetValue();
}

// The code of the job's one system event, when it has one.
void AppendSystemEvent(IProperty* root, std::uint32_t signalType, std::vector<std::uint32_t>& codes)
{
    IProperty* event = FindProperty(root, "System Event");
    if (event == nullptr) {
        event = FindProperty(root, "Event Type");
    }
    std::int32_t id = 0;
    if (Held<TargetOperations::IStringProperty>(CastIString(event)) && GetPropertyId(event, id)) {
        codes.push_back(static_cast<std::uint32_t>(id) | QX_KEL::EventCode::kSignalClass.Put(signalType));
    }
}

}  // namespace

const EventCodeForm kJobManagerEventForm{0, JobManagerCategoryOfId};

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
    return code != 0 ? static_cast<std::uint32_t>(code) : kOtherSignalType;
}

std::uint32_t WalkEventsForBit(const EventCodeForm& form, IProperty* parent, IProperty* node,
                               std::vector<std::uint32_t>& codes, std::uint32_t bitIndex, std::int32_t category,
                               std::int32_t encoding, bool makeText, std::string* text, bool* firstInGroup,
                               const EventWalkStep& step)
{
    if (node == nullptr) {
        return 0;
    }

    if (node->GetNumSubProperties() != 0) {
        const std::vector<Held<IProperty>> subProperties = SubPropertiesOf(*node);
        bool ownFirstInGroup = true;
        bool* const groupFlag = firstInGroup != nullptr ? firstInGroup : &ownFirstInGroup;
        std::uint32_t added = 0;
        bool written = false;
        for (const Held<IProperty>& subProperty : subProperties) {
            std::string piece;
            const std::uint32_t count = step(subProperty.get(), &piece, groupFlag);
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
    if (!IsTicked(node) || !GetPropertyId(node, id) || id <= 0) {
        return 0;
    }
    std::int64_t number = id % 1000;
    std::int32_t groupId = 0;
    if (IsBoolean(parent) && GetPropertyId(parent, groupId) && groupId < 0) {
        number -= static_cast<std::int64_t>(groupId) + 1;
    }
    number %= 1000;
    const std::int32_t categoryField = category != 0 ? category : form.categoryOfId(id);
    const std::uint32_t code = EventCode(number, bitIndex, categoryField, encoding, form.signalClass);
    codes.push_back(code);
    std::uint32_t added = 1;
    if (category == kStallCategory && number == kCompositeStall) {
        for (const std::uint32_t part : kCompositeStallParts) {
            codes.push_back(code + part);
        }
        added += static_cast<std::uint32_t>(std::size(kCompositeStallParts));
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

std::uint32_t WalkExternalEvents(IProperty* node, std::vector<std::uint32_t>& codes, std::uint32_t bitIndex,
                                 bool prioritized, const ExternalEventWalkStep& step)
{
    if (node == nullptr) {
        return 0;
    }
    if (node->GetNumSubProperties() != 0 || !IsBoolean(node)) {
        std::uint32_t added = 0;
        for (const Held<IProperty>& subProperty : SubPropertiesOf(*node)) {
            added += step(subProperty.get());
        }
        return added;
    }
    std::int32_t id = 0;
    if (!IsTicked(node) || !GetPropertyId(node, id) || id <= 0) {
        return 0;
    }
    // The id goes in whole, and the prioritized flag sits in the signal
    // class.
    using namespace QX_KEL::EventCode;
    codes.push_back(static_cast<std::uint32_t>(id) | bitIndex << kBitIndex.shift |
                    kCategory.Put(static_cast<std::uint32_t>(kExternalCategory)) |
                    kSignalClass.Put(prioritized ? 1u : 0u));
    return 1;
}

std::uint32_t CollectTriggerEvents(IProperty* root, const char* categoryName, std::vector<std::uint32_t>& codes,
                                   std::string& categoryText, const SelectedEventsWalk& walkSelected)
{
    IProperty* categorySetting = categoryName != nullptr ? FindProperty(root, categoryName) : nullptr;
    bool systemEvent = categorySetting == nullptr;
    if (!systemEvent) {
        const Held<TargetOperations::IStringProperty> text{CastIString(categorySetting)};
        categoryText = text ? text->GetValue() : "";
        // A system event with choices of its own is collected with the
        // category's other events.
        if (EventCategoryCode(categoryText.c_str()) == kSystemCategory) {
            IProperty* event = FindProperty(root, "System Event");
            systemEvent = event != nullptr && event->GetNumSubProperties() == 0;
        }
    }
    const std::uint32_t signalType = SignalTypeCode(GetStringProperty(root, "Signal Type"));

    if (systemEvent) {
        AppendSystemEvent(root, signalType, codes);
    } else if (!categoryText.empty()) {
        walkSelected(categorySetting, EventCategoryCode(categoryText.c_str()), codes);
        for (std::uint32_t& code : codes) {
            code |= QX_KEL::EventCode::kSignalClass.Put(signalType);
        }
    }
    return static_cast<std::uint32_t>(codes.size());
}

}  // namespace EvxTrace
