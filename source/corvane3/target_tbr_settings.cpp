// The trace buffer router's settings: the route's settings file and the
// trace properties the host shows for them, both walked from the router's
// option table.
#include <exception>
#include <string>

#include "EvxPropertyKit.h"
#include "attachable_property.h"
#include "corvane3_load_time_tables.h"
#include "platform_log.h"
#include "property_tree_helpers.h"
#include "target_tbr.h"
#include "uConfig.h"
#include "uString.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

using ReferenceCounting::Held;
using TargetOperations::IAttachableProperty;
using TargetOperations::IProperty;
using TargetOperations::IStringProperty;
using TargetOperations::StringProperty;
using TargetOperations::ValueAttribute;

constexpr const char* kClassName = "TargetTbr_t";
// Values are stored under this section but looked up by key alone.
constexpr const char* kSection = "CHANNEL-SETUP";

constexpr const char* kEtbTypeKey = "ETBTYPE";
constexpr const char* kCircularKey = "CIRCULARBUFFER";
constexpr const char* kTriggerKey = "TRIGGER";
constexpr const char* kAddressKey = "MEMTB_ADDRESS";
constexpr const char* kSizeKey = "MEMTB_SIZE";
constexpr const char* kStopOnFlushKey = "STOPONFLUSH";

constexpr const char* kRemoteMemory = "Remote-Memory";
constexpr const char* kAuto = "Auto";
// The file and the host's properties use different words for the buffer type: "Circular buffer" in
// the file is "Circular" in the property. Connection and trigger words are the same in both, so
// only the buffer type needs two sets of constants.
constexpr const char* kCircularInFile = "Circular buffer";
constexpr const char* kStopOnFullInFile = "Stop on buffer full";
constexpr const char* kCircular = "Circular";
constexpr const char* kStopOnFull = "Stop-on-full";
constexpr const char* kBefore = "Before";
constexpr const char* kAfter = "After";
constexpr const char* kAbout = "About";
constexpr const char* kNone = "None";

// The option rows by id.
constexpr int32_t kConnectionTypeRow = 2;
// These ids must agree with the id fields of TbrTraceOptionTable, where id 0 marks the end and so
// cannot name an option.
constexpr int32_t kBufferTypeRow = 3;
constexpr int32_t kTriggerTypeRow = 4;
constexpr int32_t kAddressRow = 5;
constexpr int32_t kSizeRow = 6;

// Gives the word for the settings file. The flags are tested in a different order than in
// OptionText, which makes no difference while at most one is set; the code here that parses a
// trigger text keeps it so.
std::string TriggerText(const TbrTraceSettings_t& settings)
{
    if (settings.trigger_before) {
        return kBefore;
    }
    if (settings.trigger_after) {
        return kAfter;
    }
    return settings.trigger_about ? kAbout : kNone;
}

// The text the property of the row shows for the settings.
std::string OptionText(int32_t row, const TbrTraceSettings_t& settings)
{
    switch (row) {
    case kConnectionTypeRow:
        return settings.remote_memory ? kRemoteMemory : kAuto;
    case kBufferTypeRow:
        return settings.circular ? kCircular : kStopOnFull;
    case kTriggerTypeRow:
        if (settings.trigger_about) {
            return kAbout;
        }
        if (settings.trigger_after) {
            return kAfter;
        }
        return settings.trigger_before ? kBefore : kNone;
    case kAddressRow:
        return settings.memtb_address;
    case kSizeRow:
        return settings.memtb_size;
    default:
        // A table row without a case here still gets a property, showing empty text.
        return "";
    }
}

// The reverse of OptionText: turns the property's text back into settings. The text must match
// exactly, and unknown words are not reported.
void UpdateTraceOption(int32_t row, const std::string& value, TbrTraceSettings_t& settings)
{
    switch (row) {
    case kConnectionTypeRow:
        // Any text other than "Remote-Memory" selects the automatic connection, not just "Auto".
        settings.remote_memory = value == kRemoteMemory;
        break;
    case kBufferTypeRow:
        settings.circular = value == kCircular;
        break;
    case kTriggerTypeRow:
        // All three flags are set from the one text, so choosing "After" also clears an earlier
        // "Before". "None" or an unknown word clears all three.
        settings.trigger_after = value == kAfter;
        settings.trigger_about = value == kAbout;
        settings.trigger_before = value == kBefore;
        break;
    case kAddressRow:
        // Address and size are kept as text and are not checked for being numbers.
        settings.memtb_address = value;
        break;
    case kSizeRow:
        settings.memtb_size = value;
        break;
    default:
        break;
    }
}

// Rows 5 and 6 describe a remote-memory connection only.
bool RowShown(const TraceOption_t& row, const TbrTraceSettings_t& settings)
{
    // With an automatic connection row 5 gives false and row 3 gives true; with remote memory
    // every row is shown.
    return settings.remote_memory || (row.id != kAddressRow && row.id != kSizeRow);
}

// The option row of that exact name; null for none.
const TraceOption_t* RowNamed(const char* name)
{
    for (const TraceOption_t* row = TbrTraceOptionTable; row->id != 0; ++row) {
        // The null test comes first because building a std::string from a null pointer is
        // undefined behaviour.
        if (name != nullptr && std::string(name) == row->name) {
            return row;
        }
    }
    return nullptr;
}

// Each option property of the tree, at any depth, in pre-order.
template <typename Visit>
void ForEachOption(IProperty& node, Visit& visit)
{
    if (const TraceOption_t* row = RowNamed(node.GetName())) {
        // A property that has an option's name but is not a string is passed over, though its
        // children are still walked.
        if (const Held<IStringProperty> text{CastIString(&node)}) {
            visit(*row, text->GetValue());
        }
    }
    for (const auto& child : SubPropertiesOf(node)) {
        // The visitor is passed by reference, so the same callable serves the whole tree.
        ForEachOption(*child, visit);
    }
}

std::string Text(const QX_KEL::uConfig& settings, const char* key)
{
    // A missing key raises name_error, which callers either turn into a default or let count as a
    // failed load.
    return settings.GetVariable(key).value;
}

// A key only a remote-memory file has reads as empty text elsewhere.
std::string OptionalText(const QX_KEL::uConfig& settings, const char* key)
{
    // Only a missing key is forgiven; any other exception still reaches the caller and fails the
    // load.
    try {
        return Text(settings, key);
    } catch (const QX_KEL::uConfig::name_error&) {
        return "";
    }
}

// True when the key is missing or not a boolean word.
bool StopOnFlush(const QX_KEL::uConfig& settings)
{
    try {
        return QX_KEL::uString::ToBool(Text(settings, kStopOnFlushKey).c_str());
    } catch (...) {
        return true;
    }
}

}  // namespace

void TargetTbr_t::AddTraceProperties(IProperty* root)
{
    static constexpr const char* kFunction = "EvxTrace::Corvane3::TargetTbr_t::AddTraceProperties";
    auto* parent = dynamic_cast<IAttachableProperty*>(root);
    // Also covers a null root, since a dynamic_cast of null gives null.
    if (parent == nullptr) {
        return;
    }
    for (const TraceOption_t* row = TbrTraceOptionTable; row->id != 0; ++row) {
        // Decided from the settings stored at this moment: after a switch to remote memory, the
        // address and size properties appear only when the properties are next built.
        if (!RowShown(*row, stored_)) {
            continue;
        }
        IAttachableProperty* option =
            ToStringAttachable(StringProperty::Construct(TargetOperations::NameAndDescription(row->name,
                                                                                             row->description),
                                                         ""));
        // The attachable interface is needed for attaching and releasing, the concrete type for
        // the choices, the value and the read-only state, so both pointers to the one object are
        // kept.
        auto* property = dynamic_cast<StringProperty*>(option);
        if (property == nullptr) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Failed to create property %s", row->name);
            continue;
        }
        for (const char* value : row->values) {
            // A row may have fewer choices than its array has slots; the unused ones are null.
            if (value != nullptr) {
                property->AddValueAttribute(ValueAttribute(value, 0, 0, false, ""));
            }
        }
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s: Setting property \"%s\" from trace option", kClassName,
                     row->name);
        property->SetValue(OptionText(row->id, stored_).c_str());
        // Locked while the router is enabled, in line with RefreshTraceProperties and
        // SetTraceConfiguration, which refuse changes in that state.
        property->SetReadOnly(enabled_);
        parent->AttachSubProperty(option);
        // Gives up the reference held here. It must follow the attaching, as releasing the last
        // reference earlier would destroy the property.
        option->Release();
    }
}

void TargetTbr_t::RefreshTraceProperties(IProperty* tree)
{
    static constexpr const char* kFunction = "EvxTrace::Corvane3::TargetTbr_t::RefreshTraceProperties";
    if (tree == nullptr) {
        return;
    }
    if (enabled_) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Trace options not updated, TBR is enabled.");
        return;
    }
    // Writes each value straight into stored_, so if two properties carry the same option name,
    // the one visited later wins. Address and size are taken even when the connection is
    // automatic.
    auto update = [this](const TraceOption_t& row, const char* value) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Setting trace option %s to %s", row.name, value);
        UpdateTraceOption(row.id, value, stored_);
    };
    ForEachOption(*tree, update);
}

// Loads all or nothing: either every setting comes from the file, or the defaults are restored and
// written back to it. While the router is enabled neither happens.
void TargetTbr_t::SetTraceConfiguration(QX_KEL::uConfig& settings)
{
    static constexpr const char* kFunction = "EvxTrace::Corvane3::TargetTbr_t::SetTraceConfiguration";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Loading trace settings for %s", Name().c_str());
    if (enabled_) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Settings not loaded, TBR is enabled.");
        return;
    }
    std::string failure;
    bool failed = false;
    try {
        // Works on a copy so that an exception halfway leaves stored_ untouched. Starting from the
        // current settings keeps any field the file does not cover.
        TbrTraceSettings_t loaded = stored_;
        // The connection, buffer and trigger keys are required: if one is missing, the exception
        // leads to the defaults below. An unknown word is no failure and is read as "Auto",
        // stop-on-full or no trigger.
        loaded.remote_memory = Text(settings, kEtbTypeKey) == kRemoteMemory;
        loaded.circular = Text(settings, kCircularKey) == kCircularInFile;
        const std::string trigger = Text(settings, kTriggerKey);
        loaded.trigger_before = trigger == kBefore;
        loaded.trigger_after = trigger == kAfter;
        loaded.trigger_about = trigger == kAbout;
        // Only a remote-memory file stores the addresses.
        loaded.memtb_address = OptionalText(settings, kAddressKey);
        // A file without the key gives empty text, which replaces an address or size left from an
        // earlier load.
        loaded.memtb_size = OptionalText(settings, kSizeKey);
        loaded.stop_on_flush = StopOnFlush(settings);
        // Reached only when every read has succeeded, so this is the single point where the loaded
        // settings take effect.
        stored_ = loaded;
    } catch (const std::exception& error) {
        failed = true;
        failure = std::string(" : ") + error.what();
    } catch (...) {
        // Something other than a standard exception carries no text, so the log line ends without
        // a reason.
        failed = true;
    }
    if (!failed) {
        return;
    }
    PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction,
                 "%s : failed to load trace settings for %s, overwriting file with defaults%s", kClassName,
                 Name().c_str(), failure.c_str());
    // The defaults must be in place before the call below, which writes whatever stored_ holds.
    stored_.SetDefaults();
    GetTraceConfiguration(settings);
}

// The settings object is the output here: the stored values are written into it. The stop-on-flush
// key is read on loading but not written here.
void TargetTbr_t::GetTraceConfiguration(QX_KEL::uConfig& settings)
{
    static constexpr const char* kFunction = "EvxTrace::Corvane3::TargetTbr_t::GetTraceConfiguration";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s : storing global settings", kClassName);
    try {
        settings.SetVariable(kEtbTypeKey, stored_.remote_memory ? kRemoteMemory : kAuto, kSection);
        settings.SetVariable(kCircularKey, stored_.circular ? kCircularInFile : kStopOnFullInFile, kSection);
        settings.SetVariable(kTriggerKey, TriggerText(stored_).c_str(), kSection);
        // For an automatic connection the two keys are not touched, so values already in the
        // settings object stay there.
        if (stored_.remote_memory) {
            settings.SetVariable(kAddressKey, stored_.memtb_address.c_str(), kSection);
            settings.SetVariable(kSizeKey, stored_.memtb_size.c_str(), kSection);
        }
    } catch (const std::exception& error) {
        // Errors end here in the log, so callers are not told, and keys stored before the failure
        // remain.
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s : error storing trace settings for %s: %s", kClassName,
                     Name().c_str(), error.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s : error storing trace settings for %s", kClassName,
                     Name().c_str());
    }
}

}  // namespace Corvane3
}  // namespace EvxTrace
