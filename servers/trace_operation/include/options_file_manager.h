// What the managers of the receivers that keep their options in a receiver
// options file share (the on-chip buffer's "ETB" and the serial-wire "SWO
// Trace"): the options shown below the receiver node, each in a group under
// its label, the advanced ones below "Advanced"; the host's values read back
// by path; and the configuration of the channel from the file, which the
// receiver reads itself.
//
// A manager supplies its options as the tree shows them and takes the host's
// values back; the frame walks the tree, writes the file and configures the
// channel. Host thread only, inside calls of the owner.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "trace_receiver_manager.h"

namespace TargetOperations {

class OptionsFileManager : public TraceReceiverManager {
public:
    // Builds the options below the node when it has none; otherwise reads
    // the host's values back, builds the options again (so that the options
    // that depend on others appear or vanish) and lets the manager act on the
    // values read (AfterRead).
    void RefreshProperties(IProperty* receiverNode) override;
    // Stops a recording under way and compares the options with the applied
    // ones when the channel was configured before: unchanged options are in
    // force already. Otherwise writes the file and has the channel server
    // configure the channel from it. Any failure shows the applied options
    // again.
    bool ConfigureReceiver() override;
    bool UnconfigureReceiver() override;

protected:
    // The options-file kinds of an option.
    static constexpr int kFlag = 0;
    static constexpr int kChoice = 1;
    static constexpr int kChoiceWithSpecial = 2;
    static constexpr int kFreeText = 5;

    // One option as the tree shows it.
    struct ShownOption {
        int id = 0;
        int kind = kFlag;
        bool advanced = false;
        // Taken by the pass over the node (an advanced option there only
        // asks for "Advanced"), and by the pass below "Advanced".
        bool firstPass = true;
        bool advancedPass = true;
        // False: only the option's group is made, no property.
        bool shown = true;
        std::string groupLabel;
        std::string propertyLabel;
        std::string description;
        // The choices offered; a choice withheld clears the property's flag.
        std::vector<std::string> choices;
        bool choiceWithheld = false;
        std::string value;
    };

    // logPrefix: "Trace Operation ETB"; device: the receiver's word, "ETB",
    // which names the settings file and the log's core and calibration lines.
    OptionsFileManager(TraceOperation& owner, const char* logPrefix, const char* device);
    ~OptionsFileManager() override = default;

    // "<prefix>: Selected <device> Core is "<core>"" and the core's id.
    void LogCore() const;
    // The core's settings file into settingsPath_, logged, and whether it is
    // there. A file that is there but cannot be opened counts as there: one
    // that cannot be read, never one to write over.
    bool LocateSettingsFile();
    // The error records of a settings file that cannot be loaded.
    void LogUnreadableSettings() const;

    // The options in their order, with what depends on other options worked
    // out anew.
    virtual std::vector<ShownOption> ShownOptions() = 0;
    // The host's text for the option of that id; answers the option's
    // description, for the log.
    virtual std::string TakeValue(int id, const std::string& text) = 0;
    virtual void AfterRead() {}
    // Writes the options into the settings file; throws on failure.
    virtual void WriteOptions() = 0;
    // Whether an option's value differs from the applied one.
    virtual bool OptionsChanged() const = 0;
    // The options are in force now; the applied options come back.
    virtual void KeepAsApplied() = 0;
    virtual void RestoreApplied() = 0;

    // Writes the settings file: false, with the error record "<prefix>:
    // failed to write <path>", when it cannot.
    bool SaveSettings();

    TraceOperation& operation_;
    const char* const logPrefix_;
    bool configured_ = false;
    std::string settingsPath_;

private:
    void Build(IProperty& node);
    void AddOption(const ShownOption& option, IAttachableProperty& parent);
    void Read(IProperty& node);
    // The applied options shown again: the owner's tree is rebuilt.
    void Revert();

    const char* const device_;
    // The path of each option's property below the node, rebuilt on every
    // build.
    std::map<std::string, int> pathToOption_;
};

// The frame over a list of the receiver's option records (each with its id,
// its value and the description member named): the options shown and
// edited, those applied last, and where each id stands in the list.
template <typename Option, std::string Option::*kDescription>
class OptionListManager : public OptionsFileManager {
protected:
    using OptionsFileManager::OptionsFileManager;
    ~OptionListManager() override = default;

    // The options as loaded: applied too, each id indexed.
    void TakeOptions(std::vector<Option> options)
    {
        options_ = std::move(options);
        appliedOptions_ = options_;
        optionIndex_.clear();
        for (std::size_t index = 0; index < options_.size(); ++index) {
            optionIndex_[static_cast<int>(options_[index].id)] = index;
        }
    }
    // The option of that id; null when the list has none.
    Option* Find(int id)
    {
        const auto found = optionIndex_.find(id);
        return found != optionIndex_.end() && found->second < options_.size() ? &options_[found->second] : nullptr;
    }

    std::string TakeValue(int id, const std::string& text) override
    {
        Option* option = Find(id);
        if (option == nullptr) {
            return std::string();
        }
        option->value = text;
        return option->*kDescription;
    }

    // Option by option; a list of another length counts as changed.
    bool OptionsChanged() const override
    {
        if (options_.size() != appliedOptions_.size()) {
            return true;
        }
        for (std::size_t index = 0; index < options_.size(); ++index) {
            if (options_[index].value != appliedOptions_[index].value) {
                return true;
            }
        }
        return false;
    }
    void KeepAsApplied() override { appliedOptions_ = options_; }
    void RestoreApplied() override { options_ = appliedOptions_; }

    std::vector<Option> options_;
    std::vector<Option> appliedOptions_;
    std::map<int, std::size_t> optionIndex_;
};

}  // namespace TargetOperations
