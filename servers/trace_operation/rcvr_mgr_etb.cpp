/*
 * Supplies the ETB receiver's options to the shared option handling: it loads them, chooses which
 * to show for the core's family and under which labels, and saves them. ShownOptions works from
 * the current options_ on each call, so an edited value can make dependent options appear or
 * vanish at the next build. The labels also form the paths by which edited nodes are matched to
 * options, so they matter for more than display.
 */
#include "rcvr_mgr_etb.h"

#include "capture_log.h"
#include "device_numbers.h"
#include "trace_operation.h"

namespace TargetOperations {

using Qx::Kel::Trace::ChannelOption;
using QX_KEL::uLogger;

namespace {

constexpr const char* kPrefix = "Trace Operation ETB";
constexpr const char* kToken = "ETB";
constexpr const char* kRemoteMemory = "Remote-Memory";
// The choice of CIRCULARBUFFER that is never offered.
constexpr const char* kStopOnBufferFull = "Stop on buffer full";

struct Label {
    const char* text;
    const char* label;
};

// The groups' labels by group text; any other group is its own label.
constexpr Label kGroupLabels[] = {
    {"Options to Minimize Trace Data Loss", "Minimize Data Loss"},
    {"Global Data Stream Enables", "Global Data Stream"},
    {"Trace Collection Options During Emulation Halts", "Halt Collection Options"},
    {"Data Export Options", "Data Export"},
};

struct PropertyLabel {
    int id;
    const char* label;
};

// The properties' labels by option id; any other option is shown by its
// description.
constexpr PropertyLabel kPropertyLabels[] = {
    {Qx::Kel::Trace::eETB_ENABLETARGETSYNCHRONIZATION, "Synchronize with target"},
    {Qx::Kel::Trace::eETB_CIRCULARBUFFER, "Buffer Type"},
    {Qx::Kel::Trace::eETB_DSP_DBGMHPISTALLS, "Stall during DBGM/HPI"},
    {Qx::Kel::Trace::eETB_DSP_TRACERTI, "Real-Time Interrupts"},
    {Qx::Kel::Trace::eETB_DSP_TRACEEMUHALTS, "Emulation Halt Time"},
    {Qx::Kel::Trace::eETB_MEMETB_ADDRESS, "Buffer/IP Address"},
    {Qx::Kel::Trace::eETB_MEMETB_SIZE, "Buffer Size/Core ID"},
};

std::string GroupLabel(const std::string& group)
{
    // The match is exact; a group text that differs in a single character keeps its own text as
    // label.
    for (const Label& row : kGroupLabels) {
        if (group == row.text) {
            return row.label;
        }
    }
    return group;
}

std::string PropertyLabelOf(const ChannelOption& option)
{
    for (const PropertyLabel& row : kPropertyLabels) {
        if (option.id == row.id) {
            return row.label;
        }
    }
    return option.displayName;
}

}  // namespace

bool RcvrMgrETB::IsArmCoreId(std::uint32_t cpuId)
{
    // The integer division drops the last two digits, so an id of 1234 would belong to family 12.
    return cpuId / 100 == EvxTrace::CPU_FAMILY_ARM;
}

RcvrMgrETB::RcvrMgrETB(TraceOperation& owner) : OptionListManager(owner, kPrefix, kToken)
{
    LogCore();
    isArmCore_ = IsArmCoreId(operation_.GetCoreInfo()->cpuId);
    CaptureLog(uLogger::kMessage, "Trace Operation ETB: Core is %s", isArmCore_ ? "an ARM core" : "not an ARM core");
    if (LocateSettingsFile()) {
        try {
            TakeOptions(optionsHandler_.Load(settingsPath_));
        } catch (...) {
            LogUnreadableSettings();
            // The defaults are used but not saved here, which leaves the unreadable file as it is
            // for the user to look at.
            TakeOptions(optionsHandler_.Load(""));
        }
    } else {
        TakeOptions(optionsHandler_.Load(""));
        // The result is not needed: the options are usable without a file, and ConfigureReceiver
        // writes it again and reports a failure.
        SaveSettings();
    }
}

RcvrMgrETB::RcvrMgrETB(TraceOperation& owner, const RcvrMgrETB& source)
    : OptionListManager(owner, kPrefix, kToken), isArmCore_(source.isArmCore_)
{
    // Path and options come from the source rather than from the file, so edits not yet saved
    // carry over to the copy.
    settingsPath_ = source.settingsPath_;
    TakeOptions(source.options_);
}

TraceReceiverManager* RcvrMgrETB::Clone(TraceOperation* newOwner)
{
    return newOwner != nullptr ? new RcvrMgrETB(*newOwner, *this) : nullptr;
}

std::vector<OptionsFileManager::ShownOption> RcvrMgrETB::ShownOptions()
{
    remoteMemory_ = false;
    stallCpu_ = false;
    // Both flags need a full pass before any entry is made, because a dependent option may stand
    // in the list ahead of the one it depends on.
    for (const ChannelOption& option : options_) {
        remoteMemory_ = remoteMemory_ || (option.id == Qx::Kel::Trace::eETB_ETBTYPE && option.value == kRemoteMemory);
        stallCpu_ = stallCpu_ || (option.id == Qx::Kel::Trace::eETB_DSP_STALLCPU && option.value == "1");
    }
    std::vector<ShownOption> shown;
    for (const ChannelOption& option : options_) {
        ShownOption entry;
        entry.id = option.id;
        entry.kind = option.controlKind;
        entry.advanced = option.advanced != 0;
        // An option for both families, or for neither, serves every core;
        // one of the other family's only is never shown at the node.
        const bool ownFamily = isArmCore_ ? option.arm != 0 : option.dsp != 0;
        const bool otherFamily = isArmCore_ ? option.dsp != 0 : option.arm != 0;
        // On an ARM core, an option with arm 1 and dsp 0 passes both tests and one with arm 0 and
        // dsp 1 passes neither. With both 0 it passes only the first, with both 1 it passes both.
        entry.firstPass = ownFamily || !otherFamily;
        entry.advancedPass = ownFamily;
        const bool remoteOnly =
            option.id == Qx::Kel::Trace::eETB_MEMETB_ADDRESS || option.id == Qx::Kel::Trace::eETB_MEMETB_SIZE;
        // The address and size need the remote memory type, the DBGM/HPI stall option needs the
        // CPU stall. A hidden option stays in the list, so its value is kept and its path still
        // registered.
        entry.shown = !(remoteOnly && !remoteMemory_) &&
                      !(option.id == Qx::Kel::Trace::eETB_DSP_DBGMHPISTALLS && !stallCpu_);
        entry.groupLabel = GroupLabel(option.group);
        entry.propertyLabel = PropertyLabelOf(option);
        entry.description = option.displayName;
        for (const std::string& choice : option.choices) {
            if (option.id == Qx::Kel::Trace::eETB_CIRCULARBUFFER && choice == kStopOnBufferFull) {
                entry.choiceWithheld = true;
            } else {
                entry.choices.push_back(choice);
            }
        }
        // Passed on as it is, even when it equals the choice withheld above.
        entry.value = option.value;
        shown.push_back(std::move(entry));
    }
    return shown;
}

void RcvrMgrETB::WriteOptions()
{
    // Writes the whole list, including options not shown for this core, so their values are not
    // lost from the file.
    optionsHandler_.Save(options_, settingsPath_);
}

}  // namespace TargetOperations
