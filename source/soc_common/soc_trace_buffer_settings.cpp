// The trace buffers' settings: the route's settings file and the trace
// properties the host shows for them, both walked from the option table.
#include "soc_trace_buffer_settings.h"

#include <exception>

#include "EvxPropertyKit.h"
#include "attachable_property.h"
#include "platform_log.h"
#include "property_tree_helpers.h"
#include "soc_target_cell.h"
#include "uConfig.h"
#include "uString.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

using ReferenceCounting::Held;
using TargetOperations::IAttachableProperty;
using TargetOperations::IProperty;
using TargetOperations::IStringProperty;
using TargetOperations::StringProperty;
using TargetOperations::ValueAttribute;

// GetTraceConfiguration writes its keys under this section; the reads in this code look keys up by
// name alone.
constexpr const char* kSection = "CHANNEL-SETUP";

constexpr const char* kEtbTypeKey = "ETBTYPE";
constexpr const char* kCircularKey = "CIRCULARBUFFER";
constexpr const char* kTriggerKey = "TRIGGER";
constexpr const char* kAddressKey = "MEMTB_ADDRESS";
constexpr const char* kSizeKey = "MEMTB_SIZE";
constexpr const char* kStopOnFlushKey = "STOPONFLUSH";

constexpr const char* kRemoteMemory = "Remote-Memory";
constexpr const char* kAuto = "Auto";
// The buffer mode has two spellings, one for the settings file and one for the property. Each side
// compares for an exact match, so mixing them up would silently read as stop-on-full.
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
// These ids must agree with the ids in TraceBufferOptionTable, because OptionText,
// UpdateTraceOption and RowShown choose by them.
constexpr int32_t kBufferTypeRow = 3;
constexpr int32_t kTriggerTypeRow = 4;
constexpr int32_t kAddressRow = 5;
constexpr int32_t kSizeRow = 6;

// Gives the trigger word for the settings file. The loaders here set at most one of the three
// flags, and with none set the word is "None".
std::string TriggerText(const TraceBufferSettings_t& settings)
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
std::string OptionText(int32_t row, const TraceBufferSettings_t& settings)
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
        return "";
    }
}

// Takes the text of one property into the settings, the reverse of OptionText. Rows with an
// unknown id change nothing.
void UpdateTraceOption(int32_t row, const std::string& value, TraceBufferSettings_t& settings)
{
    switch (row) {
    case kConnectionTypeRow:
        // Any text other than the exact word clears the flag, so "Auto" and an unknown word both
        // mean no remote memory.
        settings.remote_memory = value == kRemoteMemory;
        break;
    case kBufferTypeRow:
        settings.circular = value == kCircular;
        break;
    case kTriggerTypeRow:
        // All three flags are set from the same value, so choosing "After" also clears before and
        // about, and "None" clears all three.
        settings.trigger_after = value == kAfter;
        settings.trigger_about = value == kAbout;
        settings.trigger_before = value == kBefore;
        break;
    case kAddressRow:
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
bool RowShown(const TraceOption_t& row, const TraceBufferSettings_t& settings)
{
    // With remote memory every row passes; without it the address and size rows drop out and the
    // others stay.
    return settings.remote_memory || (row.id != kAddressRow && row.id != kSizeRow);
}

// The option row of that exact name; null for none.
const TraceOption_t* RowNamed(const char* name)
{
    // The table has no stored length: a row with id 0 ends it, so no real option may use that id.
    for (const TraceOption_t* row = TraceBufferOptionTable; row->id != 0; ++row) {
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
    // A node counts as an option when its name is in the table and it can be cast to a string
    // property. Other nodes are passed over, but their children are still walked below.
    if (const TraceOption_t* row = RowNamed(node.GetName())) {
        if (const Held<IStringProperty> text{CastIString(&node)}) {
            visit(*row, text->GetValue());
        }
    }
    for (const auto& child : SubPropertiesOf(node)) {
        ForEachOption(*child, visit);
    }
}

// Throws when the key is missing, which the callers rely on: the optional readers catch it, and
// for a required key it makes the whole load fail.
std::string Text(const QX_KEL::uConfig& settings, const char* key)
{
    return settings.GetVariable(key).value;
}

// A key only a remote-memory file has leaves the text as it was elsewhere.
void ReadOptionalText(const QX_KEL::uConfig& settings, const char* key, std::string& text)
{
    // The assignment happens after the lookup has succeeded, so a missing key leaves text alone.
    // Other exceptions pass through to the caller and count there as a failed load.
    try {
        text = Text(settings, key);
    } catch (const QX_KEL::uConfig::name_error&) {
    }
}

// True when the key is missing or not a boolean word.
bool FlagOrTrue(const QX_KEL::uConfig& settings, const char* key)
{
    // Both the lookup and the conversion to a boolean are inside the try, so neither can make the
    // load fail.
    try {
        return QX_KEL::uString::ToBool(Text(settings, key).c_str());
    } catch (...) {
        return true;
    }
}

}  // namespace

// Compares what is in effect: two settings without remote memory are equal even if their stored
// addresses or sizes differ.
bool TraceBufferSettings_t::operator==(const TraceBufferSettings_t& other) const
{
    const bool flagsEqual = remote_memory == other.remote_memory && circular == other.circular &&
                            trigger_before == other.trigger_before && trigger_after == other.trigger_after &&
                            trigger_about == other.trigger_about && unit_flag == other.unit_flag &&
                            stop_on_flush == other.stop_on_flush;
    // Testing remote_memory on this side is enough, since flagsEqual already requires both sides
    // to have the same value.
    return flagsEqual && (!remote_memory || (memtb_address == other.memtb_address && memtb_size == other.memtb_size));
}

TraceBufferConfig_t::TraceBufferConfig_t(const TraceBufferConfigRow_t& row, const std::string& name)
    : row_(row), name_(name)
{
    SetDefaultTraceSettings();
}

// Resets the flags but leaves memtb_address and memtb_size as they are. The unit flag is touched
// only for a buffer whose row names a key for it.
void TraceBufferConfig_t::SetDefaultTraceSettings()
{
    stored_.remote_memory = false;
    stored_.circular = true;
    stored_.trigger_before = stored_.trigger_after = stored_.trigger_about = false;
    stored_.stop_on_flush = true;
    if (row_.unitFlagKey != nullptr) {
        stored_.unit_flag = true;
    }
}

// Builds one string property for each visible option row, fills in its allowed values and current
// text, and attaches it to root. A root that cannot take sub-properties gets none.
void TraceBufferConfig_t::AddTraceProperties(IProperty* root)
{
    const std::string function = ClassFunction(row_.className, "AddTraceProperties");
    auto* parent = dynamic_cast<IAttachableProperty*>(root);
    if (parent == nullptr) {
        return;
    }
    // Read once before the loop, so all the properties of one call agree on being read-only or
    // not.
    const bool locked = SettingsLocked();
    for (const TraceOption_t* row = TraceBufferOptionTable; row->id != 0; ++row) {
        // The choice follows the stored settings, so after a switch to remote memory the address
        // and size appear the next time the properties are added.
        if (!RowShown(*row, stored_)) {
            continue;
        }
        IAttachableProperty* option = ToStringAttachable(
            StringProperty::Construct(TargetOperations::NameAndDescription(row->name, row->description), ""));
        auto* property = dynamic_cast<StringProperty*>(option);
        if (property == nullptr) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "Failed to create property %s", row->name);
            continue;
        }
        for (const char* value : row->values) {
            // The value list of a row may have null entries, which are skipped.
            if (value != nullptr) {
                property->AddValueAttribute(ValueAttribute(value, 0, 0, false, ""));
            }
        }
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "%s: Setting property \"%s\" from trace option",
                     row_.classWord, row->name);
        property->SetValue(OptionText(row->id, stored_).c_str());
        property->SetReadOnly(locked);
        parent->AttachSubProperty(option);
        // Release comes last because the option is still needed while it is filled and attached;
        // it must not be used after this.
        option->Release();
    }
}

// Copies the texts of the property tree back into stored_, the reverse of AddTraceProperties.
// Options that are not in the tree keep their stored value.
void TraceBufferConfig_t::RefreshTraceProperties(IProperty* tree)
{
    const std::string function = ClassFunction(row_.className, "RefreshTraceProperties");
    if (tree == nullptr) {
        return;
    }
    // While the settings are locked the edits in the tree are dropped as a whole, so stored_
    // cannot change under an enabled TBR.
    if (SettingsLocked()) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Trace options not updated, TBR is enabled.");
        return;
    }
    auto update = [this, &function](const TraceOption_t& row, const char* value) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Setting trace option %s to %s", row.name, value);
        UpdateTraceOption(row.id, value, stored_);
    };
    ForEachOption(*tree, update);
}

// Loads stored_ from the settings file; despite the names, this is the reading side and
// GetTraceConfiguration the writing side. A failed load ends with the defaults both in stored_ and
// written to the settings.
void TraceBufferConfig_t::SetTraceConfiguration(QX_KEL::uConfig& settings)
{
    const std::string function = ClassFunction(row_.className, "SetTraceConfiguration");
    PLATFORM_LOG_ENTRY(function.c_str());
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Loading trace settings for %s", name_.c_str());
    // Leaving here also skips the fallback below, so a locked buffer neither changes its settings
    // nor overwrites the file.
    if (SettingsLocked()) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Settings not loaded, TBR is enabled.");
        return;
    }
    std::string failure;
    bool failed = false;
    try {
        // Works on a copy so that an exception half way cannot leave stored_ with a mix of old and
        // new values. Starting from stored_ lets absent optional keys keep their present text.
        TraceBufferSettings_t loaded = stored_;
        loaded.remote_memory = Text(settings, kEtbTypeKey) == kRemoteMemory;
        loaded.circular = Text(settings, kCircularKey) == kCircularInFile;
        const std::string trigger = Text(settings, kTriggerKey);
        // Any word other than these three, "None" included, leaves all the trigger flags false.
        loaded.trigger_before = trigger == kBefore;
        loaded.trigger_after = trigger == kAfter;
        loaded.trigger_about = trigger == kAbout;
        // Only a remote-memory file stores the addresses.
        ReadOptionalText(settings, kAddressKey, loaded.memtb_address);
        ReadOptionalText(settings, kSizeKey, loaded.memtb_size);
        loaded.stop_on_flush = FlagOrTrue(settings, kStopOnFlushKey);
        if (row_.unitFlagKey != nullptr) {
            loaded.unit_flag = FlagOrTrue(settings, row_.unitFlagKey);
        }
        // Reached only when every required key was read; this is the single point where the loaded
        // values take effect.
        stored_ = loaded;
    } catch (const std::exception& error) {
        failed = true;
        failure = std::string(" : ") + error.what();
    } catch (...) {
        failed = true;
    }
    if (!failed) {
        return;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(),
                 "%s : failed to load trace settings for %s, overwriting file with defaults%s", row_.classWord,
                 name_.c_str(), failure.c_str());
    SetDefaultTraceSettings();
    // Must follow the reset, since it writes whatever stored_ holds at that moment.
    GetTraceConfiguration(settings);
}

// Writes stored_ into the settings. Errors are logged and not passed on, so a caller cannot tell
// from the call whether the store worked.
void TraceBufferConfig_t::GetTraceConfiguration(QX_KEL::uConfig& settings)
{
    const std::string function = ClassFunction(row_.className, "GetTraceConfiguration");
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "%s : storing global settings", row_.classWord);
    try {
        settings.SetVariable(kEtbTypeKey, stored_.remote_memory ? kRemoteMemory : kAuto, kSection);
        settings.SetVariable(kCircularKey, stored_.circular ? kCircularInFile : kStopOnFullInFile, kSection);
        settings.SetVariable(kTriggerKey, TriggerText(stored_).c_str(), kSection);
        // The address and size keys are written for remote memory alone, which is why the load
        // treats them as optional.
        if (stored_.remote_memory) {
            settings.SetVariable(kAddressKey, stored_.memtb_address.c_str(), kSection);
            settings.SetVariable(kSizeKey, stored_.memtb_size.c_str(), kSection);
        }
    } catch (const std::exception& error) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "%s : error storing trace settings for %s: %s",
                     row_.classWord, name_.c_str(), error.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "%s : error storing trace settings for %s",
                     row_.classWord, name_.c_str());
    }
}

}  // namespace SocCommon
}  // namespace EvxTrace
