// The event-generator job: the events of the generator's eight external
// inputs, each a numeric event or an event chosen in the input's tree.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "evx_job_manager_interface.h"
#include "lumen_binding.h"
#include "property_tree_helpers.h"

namespace TargetOperations {

namespace {

using ReferenceCounting::Held;

constexpr const char* kXegEventFailure = "EVXOperationServer: Exception in setting XEG event: %s";

constexpr int kXegJobType = 0;
constexpr std::uint32_t kInputCount = 8;
// The kind number of input i's numeric event is this plus i.
constexpr std::uint32_t kNumericInputKind = 0x89000000;
// An input code carries its input number from this bit up.
constexpr unsigned kInputShift = 16;
constexpr std::string_view kNotConnected = "Not Connected";

// The text of a string property that names an event; null for any other
// property and for "Not Connected".
const char* ChosenText(IProperty* property)
{
    const Held<IStringProperty> text{CastIString(property)};
    const char* value = text ? text->GetValue() : nullptr;
    return value != nullptr && value != kNotConnected ? value : nullptr;
}

// The event number a numeric input's text begins with (blanks, an optional
// sign, digits), when it is a positive 32-bit integer; 0 for any other text.
std::uint32_t NumericEvent(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || number <= 0 || number > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return static_cast<std::uint32_t>(number);
}

// The property reached through the first sub-property, level by level,
// down to one without sub-properties; borrowed from the tree.
IProperty* FirstLeaf(IProperty* node)
{
    for (;;) {
        const std::vector<Held<IProperty>> children = EvxTrace::SubPropertiesOf(*node);
        if (children.empty()) {
            return node;
        }
        node = children.front().get();
    }
}

}  // namespace

std::int32_t JobManagerInterface::CreateXegEventJob(IProperty* jobProperty, const char** error)
{
    const Qx::Kel::Lumen::JobInfo info = KindJobInfo("Set XEGEVTs", kXegJobType);
    std::vector<std::uint32_t> codes;
    std::string inputName = "XEGEVT/External 0";
    for (std::uint32_t input = 0; input < kInputCount; ++input) {
        if (IProperty* numeric = FindPropertyByKind(jobProperty, kNumericInputKind + input)) {
            if (const std::uint32_t event = NumericEvent(ChosenText(numeric))) {
                codes.push_back(event);
            }
            continue;
        }
        inputName.back() = static_cast<char>('0' + input);
        IProperty* named = FindProperty(jobProperty, inputName.c_str());
        if (named == nullptr) {
            // The inputs are named in order: the first one missing ends them.
            break;
        }
        std::uint32_t code = input << kInputShift;
        IProperty* chosen = FirstLeaf(named);
        std::int32_t kind = 0;
        if (ChosenText(chosen) != nullptr && EvxTrace::GetPropertyId(chosen, kind)) {
            code |= static_cast<std::uint32_t>(kind);
        }
        codes.push_back(code);
    }
    return JobManagerCall(kXegEventFailure, lastError_, error)
        .AsJobRequest()
        .Run(-1, [&info, &codes](Qx::Kel::Lumen::JobMgrIF& jobManager) {
            return jobManager.SetXegEvents(info, &codes);
        });
}

}  // namespace TargetOperations
