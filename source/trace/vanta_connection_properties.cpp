// Three receiver settings of a connection offered to the host as properties
// of the route's tree: "Pins" (the number of trace data pins), "Buffer size"
// and "Trace Buffer Type". The host's edits go into the requested settings;
// the next enable applies them.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "EvxPropertyKit.h"
#include "attachable_property.h"
#include "property_tree_helpers.h"
#include "trace_receiver_vanta.h"
#include "trace_vanta_connection.h"
#include "vanta_receiver_log.h"

namespace EvxTrace {
namespace Trace {

namespace {

using ReferenceCounting::Held;
using TargetOperations::IAttachableProperty;
using TargetOperations::IProperty;
using TargetOperations::IStringProperty;

constexpr const char* kAddProperties = "EvxTrace::Trace::VantaConnection_t::AddTraceProperties";
constexpr const char* kSetPropertyFromOption = "EvxTrace::Trace::VantaConnection_t::SetPropertyFromOption";
constexpr const char* kSetOptionFromProperty = "EvxTrace::Trace::VantaConnection_t::SetOptionFromProperty";

constexpr int32_t kPinsRow = 1;
constexpr int32_t kBufferSizeRow = 2;
constexpr int32_t kBufferTypeRow = 3;

constexpr const char* kStopOnFull = "Stop-on-full";
constexpr const char* kCircular = "Circular";
// The receiver cannot hold a buffer of this size, so it is never offered.
constexpr const char* kRefusedBufferSize = "2 GB";

// The number the text states in plain decimal digits; false for anything
// else (a sign, blanks, other characters, too many digits).
bool ParseDecimal(const char* text, uint32_t& value)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    uint64_t number = 0;
    for (const char* digit = text; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return false;
        }
        number = number * 10 + static_cast<uint64_t>(*digit - '0');
        if (number > UINT32_MAX) {
            return false;
        }
    }
    value = static_cast<uint32_t>(number);
    return true;
}

}  // namespace

std::vector<std::string> VantaConnection_t::OfferedValues(const TraceOption_t& row) const
{
    std::vector<std::string> values;
    switch (row.id) {
    case kPinsRow:
        for (const uint32_t width : tracePins_) {
            values.push_back(std::to_string(width));
        }
        break;
    case kBufferSizeRow:
        for (const std::string& size : requested_.bufferSizes) {
            if (size != kRefusedBufferSize) {
                values.push_back(size);
            }
        }
        break;
    default:
        for (const char* value : row.values) {
            if (value != nullptr) {
                values.emplace_back(value);
            }
        }
        break;
    }
    return values;
}

void VantaConnection_t::AddTraceProperties(IProperty* root)
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    VANTA_LOG_ENTRY(kAddProperties);
    propertyIds_.clear();
    auto* parent = dynamic_cast<IAttachableProperty*>(root);
    if (parent == nullptr) {
        return;
    }
    for (const TraceOption_t* row = VantaTraceOptionTable; row->id != 0; ++row) {
        propertyIds_[row->name] = row->id;
        optionRows_[row->id] = row;
    }
    for (const TraceOption_t* row = VantaTraceOptionTable; row->id != 0; ++row) {
        IAttachableProperty* option = nullptr;
        if (row->type == TraceOptionBoolean) {
            option = MakeBooleanProperty(row->name, false);
        } else if (row->type == TraceOptionTextChoice) {
            option = MakeStringProperty(row->name, "");
            if (auto* text = dynamic_cast<TargetOperations::StringProperty*>(option)) {
                for (const std::string& value : OfferedValues(*row)) {
                    text->AddValueAttribute(TargetOperations::ValueAttribute(value.c_str(), 0, 0, false, ""));
                }
            }
        }
        if (option == nullptr) {
            continue;
        }
        if (auto* property = dynamic_cast<TargetOperations::Property*>(option)) {
            property->SetDescription(row->description);
        }
        SetPropertyFromOption(*row, dynamic_cast<IProperty*>(option));
        parent->AttachSubProperty(option);
        option->Release();
    }
}

void VantaConnection_t::SetPropertyFromOption(const TraceOption_t& row, IProperty* property)
{
    VANTA_LOG(PLATFORM_LOG_PLATFORM, kSetPropertyFromOption, "Setting property \"%s\" from receiver option",
              row.name);
    const Held<IStringProperty> text{CastIString(property)};
    if (text == nullptr) {
        return;
    }
    switch (row.id) {
    case kPinsRow:
        text->SetValue(std::to_string(requested_.numDataPins).c_str());
        break;
    case kBufferSizeRow:
        if (requested_.bufSizeCurrent < requested_.bufferSizes.size()) {
            text->SetValue(requested_.bufferSizes[requested_.bufSizeCurrent].c_str());
        }
        break;
    case kBufferTypeRow:
        text->SetValue(requested_.isStopOnFull ? kStopOnFull : kCircular);
        break;
    default:
        break;
    }
}

void VantaConnection_t::RefreshTraceProperties(IProperty* property)
{
    if (property == nullptr) {
        return;
    }
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    RefreshProperties(*property, "");
}

void VantaConnection_t::RefreshProperties(IProperty& node, const std::string& parentPath)
{
    for (const Held<IProperty>& child : SubPropertiesOf(node)) {
        const char* name = child->GetName();
        const std::string path = parentPath.empty() ? std::string(name != nullptr ? name : "")
                                                    : parentPath + "/" + (name != nullptr ? name : "");
        // Only the top-level names are the receiver's; a deeper property of
        // the same name belongs to someone else.
        const auto id = propertyIds_.find(path);
        if (id != propertyIds_.end() && optionRows_.count(id->second) != 0) {
            SetOptionFromProperty(*optionRows_[id->second], child.get());
        }
        RefreshProperties(*child, path);
    }
}

void VantaConnection_t::SetOptionFromProperty(const TraceOption_t& row, IProperty* property)
{
    VANTA_LOG(PLATFORM_LOG_PLATFORM, kSetOptionFromProperty, "Setting receiver option \"%s\"", row.name);
    const Held<IStringProperty> text{CastIString(property)};
    if (text == nullptr) {
        return;
    }
    const char* value = text->GetValue();
    const std::string chosen = value != nullptr ? value : "";
    switch (row.id) {
    case kPinsRow: {
        if (tracePins_.empty()) {
            break;
        }
        // Only a width the port offers: anything else would configure the
        // receiver for pins that are not there.
        uint32_t width = 0;
        if (ParseDecimal(value, width) &&
            std::find(tracePins_.begin(), tracePins_.end(), width) != tracePins_.end()) {
            requested_.numDataPins = width;
        } else {
            VANTA_LOG(PLATFORM_LOG_ERROR, kSetOptionFromProperty, "Pin count \"%s\" is not offered; kept %u",
                      chosen.c_str(), requested_.numDataPins);
        }
        break;
    }
    case kBufferSizeRow:
        for (size_t index = 0; index < requested_.bufferSizes.size(); ++index) {
            if (requested_.bufferSizes[index] == chosen && chosen != kRefusedBufferSize) {
                requested_.bufSizeCurrent = static_cast<unsigned>(index);
                break;
            }
        }
        break;
    case kBufferTypeRow:
        requested_.isStopOnFull = chosen == kStopOnFull;
        break;
    default:
        break;
    }
}

}  // namespace Trace
}  // namespace EvxTrace
