/*
 * Keeps a receiver's options in step between the values a derived manager holds, the property
 * nodes the host edits, and the settings file the channel is configured from. RefreshProperties
 * takes edits from the nodes into the options and rebuilds the nodes from them. ConfigureReceiver
 * writes the file, configures the channel and records the values as applied, or goes back to the
 * last applied ones. Build fills pathToOption_ and the next Read uses it to find the option behind
 * each node. settingsPath_ must be set before anything is saved.
 */
#include "options_file_manager.h"

#include <cstdlib>

#include "capture_log.h"
#include "platform/filesystem.h"
#include "receiver_channel.h"
#include "receiver_option_tree.h"
#include "trace_operation.h"

namespace TargetOperations {

using QX_KEL::uLogger;

namespace {

constexpr const char* kAdvanced = "Advanced";

}  // namespace

OptionsFileManager::OptionsFileManager(TraceOperation& owner, const char* logPrefix, const char* device)
    : operation_(owner), logPrefix_(logPrefix), device_(device)
{
}

void OptionsFileManager::LogCore() const
{
    const std::string core = operation_.GetCoreName();
    CaptureLog(uLogger::kMessage, "%s: Selected %s Core is \"%s\"", logPrefix_, device_, core.c_str());
    CaptureLog(uLogger::kMessage, "%s: Core ID is \"%lu\"", logPrefix_,
               static_cast<unsigned long>(operation_.GetCoreInfo()->cpuId));
}

bool OptionsFileManager::LocateSettingsFile()
{
    // The path is kept even when no file exists there, so that a later SaveSettings can create it.
    settingsPath_ = operation_.GetReceiverSettingsPath(operation_.GetCoreName(), device_);
    CaptureLog(uLogger::kMessage, "%s: Attempting to load settings from %s", logPrefix_, settingsPath_.c_str());
    const bool exists = Platform::FileExists(settingsPath_);
    CaptureLog(uLogger::kMessage, "%s: Settings file %s", logPrefix_, exists ? "exists" : "does not exist");
    return exists;
}

void OptionsFileManager::LogUnreadableSettings() const
{
    CaptureLog(uLogger::kError, "%s: error occurred while loading options from %s; using default settings",
               logPrefix_, settingsPath_.c_str());
    CaptureLog(uLogger::kError,
               "%s: the settings file was NOT deleted, so this problem will continue to occur until the issue with "
               "the settings file is resolved",
               logPrefix_);
}

void OptionsFileManager::RefreshProperties(IProperty* receiverNode)
{
    if (receiverNode == nullptr) {
        return;
    }
    if (receiverNode->GetNumSubProperties() == 0) {
        Build(*receiverNode);
        return;
    }
    // Reading has to come before the removal, because the host's edits exist only in the nodes.
    // The rebuild is needed since an edited value can change which other options are shown.
    Read(*receiverNode);
    RemoveOptionProperties(*receiverNode);
    Build(*receiverNode);
    AfterRead();
}

void OptionsFileManager::Build(IProperty& node)
{
    auto* parent = dynamic_cast<IAttachableProperty*>(&node);
    const std::vector<ShownOption> options = ShownOptions();
    // Cleared first, so that options no longer listed leave no stale ids behind for Read.
    pathToOption_.clear();
    for (const ShownOption& option : options) {
        // An advanced option labelled "Size" in group "Data Export" gets "Advanced/Data
        // Export/Size", a plain one "Data Export/Size". If two options share a path, the later one
        // in the list keeps it.
        const std::string path = std::string(option.advanced ? "Advanced/" : "") + option.groupLabel + "/" +
                                 option.propertyLabel;
        pathToOption_[path] = option.id;
    }
    if (parent == nullptr) {
        return;
    }
    // The first pass attaches the plain options and only notes the advanced ones, so the
    // "Advanced" group comes after them and is left out when not needed. firstPass decides whether
    // that group is made, advancedPass which options go into it.
    bool advancedNeeded = false;
    for (const ShownOption& option : options) {
        if (!option.firstPass) {
            continue;
        }
        if (option.advanced) {
            advancedNeeded = true;
        } else {
            AddOption(option, *parent);
        }
    }
    if (!advancedNeeded) {
        return;
    }
    IAttachableProperty* advanced = AttachOptionGroup(operation_, *parent, kAdvanced);
    if (advanced == nullptr) {
        return;
    }
    for (const ShownOption& option : options) {
        if (option.advanced && option.advancedPass) {
            AddOption(option, *advanced);
        }
    }
}

void OptionsFileManager::AddOption(const ShownOption& option, IAttachableProperty& parent)
{
    // The group is made before shown is tested, so a hidden option still brings its group into the
    // tree.
    IAttachableProperty* group = FindOrAttachOptionGroup(operation_, parent, option.groupLabel.c_str());
    if (group == nullptr || !option.shown) {
        return;
    }
    const char* name = option.propertyLabel.c_str();
    const char* description = option.description.c_str();
    switch (option.kind) {
    case kFlag:
        // Any nonzero number counts as set: "1" gives true, while "0" and text that is not a
        // number give false.
        AttachBooleanOption(operation_, *group, name, description, std::atoi(option.value.c_str()) != 0);
        break;
    case kChoice:
    case kChoiceWithSpecial:
        if (StringProperty* made =
                AttachStringOption(operation_, *group, name, description, option.choices, option.value)) {
            if (option.choiceWithheld) {
                made->SetFlag(false);
            }
        }
        break;
    case kFreeText:
        AttachStringOption(operation_, *group, name, description, {}, option.value);
        break;
    default:
        break;
    }
}

void OptionsFileManager::Read(IProperty& node)
{
    ForEachOptionValue(node, pathToOption_, [this](int id, const PropertyValue& value) {
        std::string text;
        // A value without a file text leaves its option as it was.
        if (!OptionFileText(value, text)) {
            return;
        }
        const std::string description = TakeValue(id, text);
        CaptureLog(uLogger::kMessage, "%s: updating value for %s to \"%s\"", logPrefix_, description.c_str(),
                   text.c_str());
    });
}

bool OptionsFileManager::SaveSettings()
{
    CaptureLog(uLogger::kMessage, "%s: writing receiver settings file %s", logPrefix_, settingsPath_.c_str());
    // Whatever WriteOptions throws ends here as false, so callers need no handler of their own.
    try {
        WriteOptions();
        return true;
    } catch (...) {
        CaptureLog(uLogger::kError, "%s: failed to write %s", logPrefix_, settingsPath_.c_str());
        return false;
    }
}

bool OptionsFileManager::ConfigureReceiver()
{
    // Reverting rebuilds the owner's tree, which may let this manager go.
    AddRef();
    // Gives the reference added above back on every return path.
    const ReferenceCounting::Held<OptionsFileManager> keepAlive(this);

    CaptureLog(uLogger::kMessage, "%s: calibrating %s", logPrefix_, device_);
    if (configured_) {
        // Recording is stopped before the options are compared, so a call with unchanged settings
        // also leaves the core's recording stopped.
        if (operation_.GetCoreState() == Qx::Kel::Trace::traceChannelRecording && !StopCoreRecording(operation_)) {
            operation_.SetError("could not halt the CPU");
            Revert();
            return false;
        }
        if (!OptionsChanged()) {
            CaptureLog(uLogger::kMessage, "%s: channel is already configured with these settings", logPrefix_);
            return true;
        }
    }
    // When writing fails, configured_ keeps its value, as the channel has not been touched yet.
    if (!SaveSettings()) {
        operation_.SetError("could not write receiver configuration file \"" + settingsPath_ + "\"");
        Revert();
        return false;
    }
    // Cleared before the attempt: after a failure Revert brings back the applied options, and with
    // the flag still set the next call would find no change and skip configuring the channel.
    configured_ = false;
    if (!ConfigureCoreChannel(operation_, logPrefix_, settingsPath_)) {
        Revert();
        return false;
    }
    configured_ = true;
    // From here on these values are what Revert returns to and what OptionsChanged compares with.
    KeepAsApplied();
    return true;
}

bool OptionsFileManager::UnconfigureReceiver()
{
    // Does nothing and leaves configured_ set, so enabling again with the same options takes the
    // short way through ConfigureReceiver.
    return true;
}

void OptionsFileManager::Revert()
{
    // The options go first, because the rebuilt nodes show the values held at that moment.
    RestoreApplied();
    operation_.RebuildPropertyTree();
}

}  // namespace TargetOperations
