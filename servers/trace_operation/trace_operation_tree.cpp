// The trace operation's tree: the receiver choice built from the channel
// server's receivers, the choice kept per core in TraceCntrl.ini, the refresh
// that swaps the receiver's manager, the import of the host's edits and the
// dump of a tree into the log.
#include <cinttypes>
#include <string>
#include <vector>

#include "capture_operation_server.h"
#include "lumenToolsError.h"
#include "property_tree_helpers.h"
#include "receiver_names.h"
#include "trace_operation.h"
#include "trace_operation_internal.h"
#include "trace_receiver_manager.h"
#include "uConfig.h"

namespace TargetOperations {

using QX_KEL::uLogger;
using ReferenceCounting::Held;

namespace {

// The property face of a property the server made, holding the server's
// reference; null, with that reference dropped, when it has none.
Held<IProperty> PropertyFace(IAttachableProperty* made)
{
    auto* property = dynamic_cast<IProperty*>(made);
    if (property == nullptr && made != nullptr) {
        made->Release();
    }
    return Held<IProperty>(property);
}

const char* BooleanText(bool value)
{
    return value ? "true" : "false";
}

// Copies a received value of the kind the two share into the own property;
// whether the value differed.
bool CopyValue(const char* name, PropertyValue& own, PropertyValue& received)
{
    switch (own.kind) {
    case PropertyValue::kBoolean: {
        const bool before = own.boolean->GetValue();
        const bool after = received.boolean->GetValue();
        CaptureLog(uLogger::kMessage, "Trace Operation: Copying bool property \"%s\": %s->%s", name,
                   BooleanText(before), BooleanText(after));
        own.boolean->SetValue(after);
        return before != after;
    }
    case PropertyValue::kInteger: {
        const std::uint64_t before = own.integer->GetValue();
        const std::uint64_t after = received.integer->GetValue();
        CaptureLog(uLogger::kMessage, "Trace Operation: Copying integer property \"%s\": %" PRIu64 "->%" PRIu64,
                   name, before, after);
        own.integer->SetValue(after);
        return before != after;
    }
    case PropertyValue::kLocation: {
        unsigned beforePage = 0;
        unsigned afterPage = 0;
        const std::uint32_t before = own.location->GetValue(&beforePage);
        const std::uint32_t after = received.location->GetValue(&afterPage);
        CaptureLog(uLogger::kMessage, "Trace Operation: Copying location property \"%s\": (%d, %d)->(%d, %d)", name,
                   static_cast<int>(before), static_cast<int>(beforePage), static_cast<int>(after),
                   static_cast<int>(afterPage));
        own.location->SetValue(after, afterPage);
        return before != after || beforePage != afterPage;
    }
    case PropertyValue::kString: {
        const std::string before = own.string->GetValue();
        const std::string after = received.string->GetValue();
        CaptureLog(uLogger::kMessage, "Trace Operation: Copying string property \"%s\": \"%s\"->\"%s\"", name,
                   before.c_str(), after.c_str());
        own.string->SetValue(after.c_str());
        return before != after;
    }
    default:
        return false;
    }
}

void DumpRecord(unsigned indent, const char* format, const char* text)
{
    CaptureLog(uLogger::kMessage, format, std::string(2 * indent, ' ').c_str(), text);
}

void DumpValue(IProperty* property, unsigned indent)
{
    const std::string blanks(2 * indent, ' ');
    PropertyValue value = TraceOperation::QueryPropertyValue(property);
    switch (value.kind) {
    case PropertyValue::kBoolean:
        DumpRecord(indent, "Trace Operation: %s[%s]", BooleanText(value.boolean->GetValue()));
        break;
    case PropertyValue::kInteger: {
        CaptureLog(uLogger::kMessage, "Trace Operation: %s[%" PRIu64 "]", blanks.c_str(), value.integer->GetValue());
        std::vector<std::uint64_t> choices(value.integer->GetNumAllowedValues());
        if (!choices.empty()) {
            value.integer->GetAllowedValues(choices.data());
        }
        for (const std::uint64_t choice : choices) {
            CaptureLog(uLogger::kMessage, "Trace Operation: %s<%" PRIu64 ">", blanks.c_str(), choice);
        }
        std::uint64_t minimum = 0;
        std::uint64_t maximum = 0;
        if (value.integer->GetRange(&minimum, &maximum)) {
            CaptureLog(uLogger::kMessage, "Trace Operation: %s<%" PRIu64 "-%" PRIu64 ">", blanks.c_str(), minimum,
                       maximum);
        }
        break;
    }
    case PropertyValue::kLocation: {
        unsigned page = 0;
        const std::uint32_t address = value.location->GetValue(&page);
        CaptureLog(uLogger::kMessage, "Trace Operation: %s[%04x:%08x]", blanks.c_str(), page, address);
        break;
    }
    case PropertyValue::kString: {
        DumpRecord(indent, "Trace Operation: %s[%s]", value.string->GetValue());
        std::vector<const char*> choices(value.string->GetNumAllowedValues(), nullptr);
        if (!choices.empty()) {
            value.string->GetAllowedValues(choices.data());
        }
        for (const char* choice : choices) {
            DumpRecord(indent, "Trace Operation: %s<%s>", choice != nullptr ? choice : "");
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

void DumpPropTree(IProperty* property, unsigned depth)
{
    if (property == nullptr) {
        return;
    }
    DumpRecord(depth, "Trace Operation: %s%s", property->GetName());
    DumpValue(property, depth + 2);
    for (const Held<IProperty>& child : EvxTrace::SubPropertiesOf(*property)) {
        DumpPropTree(child.get(), depth + 1);
    }
}

PropertyValue TraceOperation::QueryPropertyValue(IProperty* property)
{
    PropertyValue value;
    if (property == nullptr) {
        return value;
    }
    value.boolean.reset(CastIBoolean(property));
    if (value.boolean) {
        value.kind = PropertyValue::kBoolean;
        return value;
    }
    value.integer.reset(CastIInteger(property));
    if (value.integer) {
        value.kind = PropertyValue::kInteger;
        return value;
    }
    value.string.reset(CastIString(property));
    if (value.string) {
        value.kind = PropertyValue::kString;
        return value;
    }
    value.location.reset(CastILocation(property));
    if (value.location) {
        value.kind = PropertyValue::kLocation;
    }
    return value;
}

// ---------------------------------------------------------------------------
// Building and refreshing

void TraceOperation::BuildPropTree()
{
    root_ = BuildReceiverTree();
    RefreshPropTree();
}

Held<IProperty> TraceOperation::BuildReceiverTree()
{
    Held<IProperty> group = PropertyFace(server_->CreateProperty(groupName_));
    Held<IProperty> receiver = PropertyFace(server_->CreateStringProperty(receiverPropertyName_, ""));
    auto* attachableGroup = dynamic_cast<IAttachableProperty*>(group.get());
    auto* choices = dynamic_cast<StringProperty*>(receiver.get());
    Qx::Kel::Trace::CChannelServer* channelServer = LiveChannelServer();
    if (attachableGroup == nullptr || choices == nullptr || channelServer == nullptr) {
        return nullptr;
    }
    try {
        const int count = channelServer->GetNumRcvrs();
        CaptureLog(uLogger::kMessage, "Trace Operation: Available Receivers:");
        for (int index = 0; index < count; ++index) {
            std::string name;
            std::string secondText;
            std::vector<std::string> cpus;
            channelServer->GetRcvrInfo(index, name, secondText, cpus);
            if (name == EvxTrace::Trace::kTracePodReceiverName) {
                continue;
            }
            receiverIds_[name] = index;
            if (name != EvxTrace::Trace::kNoReceiverName) {
                choices->AddAllowedValue(name.c_str());
                choices->AddValueAttribute(ValueAttribute(name.c_str(), 0, 0, false, ""));
                CaptureLog(uLogger::kMessage, "Trace Operation: \t\"%s\"", name.c_str());
            }
        }
    } catch (...) {
        return nullptr;
    }
    choices->SetValue(LoadReceiverChoice().c_str());
    if (!attachableGroup->AttachSubProperty(choices)) {
        return nullptr;
    }
    return group;
}

std::string TraceOperation::LoadReceiverChoice()
{
    const std::string core = GetCoreName();
    CaptureLog(uLogger::kMessage, "Trace Operation: getting receiver info from %s for %s", settingsPath_.c_str(),
               core.c_str());
    try {
        QX_KEL::uConfig settings;
        settings.SetPath(settingsPath_.c_str());
        settings.Read();
        return settings.GetVariable(core.c_str(), settingsSection_).value;
    } catch (...) {
        CaptureLog(uLogger::kError, "Trace Operation: error getting receiver info from %s", settingsPath_.c_str());
        return EvxTrace::Trace::kNoReceiverName;
    }
}

void TraceOperation::SaveReceiverChoice()
{
    const std::string receiver = GetSelectedReceiver().name;
    const std::string core = GetCoreName();
    CaptureLog(uLogger::kMessage, "Trace Operation: saving receiver info to %s for %s", settingsPath_.c_str(),
               core.c_str());
    QX_KEL::uConfig settings;
    try {
        settings.SetPath(settingsPath_.c_str());
        settings.Read();
    } catch (...) {
        CaptureLog(uLogger::kError, "Trace Operation: file does not exist -- creating new file");
    }
    try {
        settings.SetVariable(core.c_str(), receiver.c_str(), settingsSection_);
        settings.Write();
    } catch (...) {
        CaptureLog(uLogger::kError, "Trace Operation: error saving receiver to %s", settingsPath_.c_str());
    }
}

void TraceOperation::RefreshPropTree()
{
    if (!root_) {
        return;
    }
    if (std::string(root_->GetName()) != groupName_) {
        BuildPropTree();
        return;
    }
    RefreshReceiver();
}

void TraceOperation::RefreshReceiver()
{
    const SelectedReceiver selected = GetSelectedReceiver();
    CaptureLog(uLogger::kMessage, "Trace Operation: Selected Receiver is \"%s\" (%d)", selected.name.c_str(),
               selected.id);
    auto* node = dynamic_cast<Property*>(selected.node);
    if (selected.id != currentReceiverId_) {
        CaptureLog(uLogger::kMessage,
                   "Trace Operation: New receiver detected -- removing current receiver property subtree");
        if (node != nullptr) {
            node->RemoveAllSubProperties();
        }
        ReleaseManager();
        currentReceiverId_ = selected.id;
    }
    if (manager_ == nullptr) {
        if (node != nullptr) {
            node->SetDescription("Selected receiver");
        }
        managerError_ = "Receiver failed to initialize for this device.";
        manager_ = CreateReceiverManager(selected.name, *this);
    }
    if (manager_ != nullptr) {
        manager_->RefreshProperties(selected.node);
        CaptureLog(uLogger::kMessage, "Trace Operation: Property tree after refresh:");
        DumpPropTree(root_.get());
    }
}

TraceOperation::SelectedReceiver TraceOperation::GetSelectedReceiver()
{
    SelectedReceiver selected;
    selected.node = FindProperty({groupName_, receiverPropertyName_});
    if (selected.node == nullptr) {
        return selected;
    }
    const PropertyValue value = QueryPropertyValue(selected.node);
    if (value.kind == PropertyValue::kString) {
        selected.name = value.string->GetValue();
        const auto id = receiverIds_.find(selected.name);
        if (id != receiverIds_.end()) {
            selected.id = id->second;
        }
    }
    return selected;
}

IProperty* TraceOperation::FindProperty(const std::vector<std::string>& path)
{
    std::vector<Held<IProperty>> heldLevel;
    std::vector<IProperty*> level{root_.get()};
    for (std::size_t depth = 0; depth < path.size(); ++depth) {
        IProperty* match = nullptr;
        for (IProperty* candidate : level) {
            if (candidate != nullptr && path[depth] == candidate->GetName()) {
                match = candidate;
                break;
            }
        }
        if (match == nullptr || depth + 1 == path.size()) {
            // Borrowed: the tree holds the property after the list goes.
            return match;
        }
        heldLevel = EvxTrace::SubPropertiesOf(*match);
        level = EvxTrace::PointersOf(heldLevel);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The host's edits

bool TraceOperation::ImportProperties(IProperty** trees, int count)
{
    QX_TRACE_OPERATION_ENTRY("ImportProperties");
    return root_ && ImportLevel({root_.get()}, std::vector<IProperty*>(trees, trees + count));
}

bool TraceOperation::ImportLevel(const std::vector<IProperty*>& own, const std::vector<IProperty*>& received)
{
    bool changed = false;
    for (IProperty* incoming : received) {
        if (incoming == nullptr) {
            continue;
        }
        IProperty* partner = nullptr;
        for (IProperty* candidate : own) {
            if (candidate != nullptr && std::string(candidate->GetName()) == incoming->GetName()) {
                partner = candidate;
                break;
            }
        }
        if (partner == nullptr) {
            continue;
        }
        PropertyValue ownValue = QueryPropertyValue(partner);
        PropertyValue receivedValue = QueryPropertyValue(incoming);
        if (ownValue.kind != receivedValue.kind) {
            continue;
        }
        changed = CopyValue(partner->GetName(), ownValue, receivedValue) || changed;
        if (partner->GetNumSubProperties() != 0 && incoming->GetNumSubProperties() != 0) {
            const std::vector<Held<IProperty>> ownChildren = EvxTrace::SubPropertiesOf(*partner);
            const std::vector<Held<IProperty>> receivedChildren = EvxTrace::SubPropertiesOf(*incoming);
            changed = ImportLevel(EvxTrace::PointersOf(ownChildren), EvxTrace::PointersOf(receivedChildren)) ||
                      changed;
        }
    }
    return changed;
}

}  // namespace TargetOperations
