// The high-end receiver's manager: construction, the option rows and the
// host's values; its configuration against the shared state is in
// rcvr_mgr_vanta_configure.cpp.
#include "rcvr_mgr_vanta.h"

#include <cstdio>
#include <iterator>

#include "capture_log.h"
#include "lumenToolsError.h"
#include "platform/filesystem.h"
#include "rcvr_mgr_rivo.h"
#include "rcvr_mgr_vanta_internal.h"
#include "receiver_option_tree.h"
#include "trace_operation.h"
#include "uString.h"

namespace TargetOperations {

using Qx::Kel::Trace::VantaRcvr::ChannelOptions;
using Qx::Kel::Trace::VantaRcvr::GlobalOptions;
using QX_KEL::uLogger;

namespace {

constexpr const char* kToken = "VANTA";
constexpr const char* kGlobalFileCore = "VantaRcvr";
constexpr const char* kGlobalGroupName = "Global Settings";
constexpr const char* kAdvancedGroupName = "Advanced Options";
// RowChoices leaves this size out of what is offered. Read and RowText work on the full list, so a
// saved index that points to it is still shown.
constexpr const char* kLargestBufferSize = "2 GB";
constexpr const char* kStopOnFull = "Stop-on-full";
// BuildPinChoices starts at this count and tries each one down to 1.
constexpr std::uint32_t kMostPins = 21;

constexpr const char* kConnections[] = {"USB", "Ethernet", nullptr};
constexpr const char* kBufferTypes[] = {kStopOnFull, "Circular", nullptr};

// The ids the rows of special meaning are read and written by.
enum RowId : int {
    // These must equal the ids in kRows. Ids missing here belong to rows that are handled through
    // their flag pointer alone.
    kConnectionType = 1,
    kIpAddress = 2,
    kUsbPort = 3,
    kNoEmu0 = 4,
    kNoEmu1 = 5,
    kPins = 6,
    kBufferSize = 8,
    kBufferType = 9,
    kStallDuringDbgm = 17,
    kStallDuringHpi = 18,
    kArmSmallFrameSize = 24,
};

// Which cores an advanced row is shown for.
enum Only : int { kAny, kDsp, kArm };

constexpr int kBool = PropertyValue::kBoolean;
constexpr int kText = PropertyValue::kString;
// The groups: none, or "Global Settings".
constexpr int kGlobalGroup = 1;

using C = ChannelOptions;
constexpr bool Y = true;
constexpr bool N = false;

// Four numbers of one to three decimal digits, each 0 to 255, separated by
// dots, and nothing else.
bool IsIpAddress(const std::string& text)
{
    std::size_t position = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (position >= text.size() || text[position] != '.') {
                return false;
            }
            ++position;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        // A part stops after three digits, so in "1234.0.0.1" the 4 stands where a dot is expected
        // and the text is refused. "256" is read in full and fails the range test. Leading zeros,
        // as in "001", are accepted.
        while (position < text.size() && text[position] >= '0' && text[position] <= '9' && digits < 3) {
            value = value * 10 + static_cast<unsigned>(text[position] - '0');
            ++position;
            ++digits;
        }
        if (digits == 0 || value > 255) {
            return false;
        }
    }
    // Text left over after the fourth part, such as a port or a blank, makes the address invalid.
    return position == text.size();
}

// A number with nothing behind it.
bool IsUsbPort(const std::string& text)
{
    int port = 0;
    char behind = 0;
    // The second conversion is there to catch trailing text: "5" converts one item and passes,
    // "5x" converts two and fails, and an empty text converts none. Leading blanks and a sign are
    // accepted, because %d takes them.
    return std::sscanf(text.c_str(), "%d%c", &port, &behind) == 1;
}

// The file name of the core's settings with the core's last name part made
// "VantaRcvr"; the folder stays as it is.
std::string GlobalSettingsPath(const std::string& settingsPath, const std::string& core)
{
    // Only the part after the last separator is changed, so a folder that happens to contain the
    // core's name is left alone. A path without a separator is treated as a file name from its
    // start.
    const std::size_t slash = settingsPath.rfind(Platform::kPathSeparator);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string fileName = settingsPath.substr(nameStart);
    const std::string corePart = LastNamePart(core);
    // A core name that ends in a slash has an empty last part, which gives nothing to search for;
    // the file name then stays as it is.
    if (!corePart.empty()) {
        QX_KEL::uString::Replace(fileName, corePart.c_str(), kGlobalFileCore);
    }
    return settingsPath.substr(0, nameStart) + fileName;
}

}  // namespace

// Describes one option row as data, so that building, showing and reading back share a single
// table. A row with a flag pointer needs no code of its own; one without needs a case in RowFlag
// or RowText and another in Read.
struct VantaOptionRow {
    int id;
    const char* name;
    int group;
    // Shown only while the receiver needs connection settings of its own.
    bool connection;
    // Below "Advanced Options".
    bool advanced;
    // Selects between a boolean and a string property, and Read skips a value whose kind differs.
    int kind;
    // The choices of a string row, ending at null; rows 6 and 8 take theirs
    // from the settings.
    const char* const* choices;
    // Looked at for advanced rows only; the other rows are not filtered by core type.
    int only;
    // The channel setting the row shows; none for the rows of a meaning of
    // their own.
    bool C::*flag;
};

namespace {

using Row = VantaOptionRow;

// clang-format off
// The rows in the order they are shown; each row's description is its name. Y and N: yes and no. The
// rows without a flag have a meaning of their own.
// id   name                                     grp conn adv kind   choices       only  flag
const Row kRows[] = {
    {1,  "Connection Type",                        1, Y, N, kText, kConnections, kAny, nullptr},
    {2,  "IP Address",                             1, Y, N, kText, nullptr,      kAny, nullptr},
    {3,  "USB Port",                               1, Y, N, kText, nullptr,      kAny, nullptr},
    {4,  "Do not use EMU0 for trace",              1, Y, N, kBool, nullptr,      kAny, nullptr},
    {5,  "Do not use EMU1 for trace",              1, Y, N, kBool, nullptr,      kAny, nullptr},
    {6,  "Pins",                                   0, N, N, kText, nullptr,      kAny, nullptr},
    {7,  "Synchronize with target",                0, N, N, kBool, nullptr,      kAny, &C::isSync},
    {8,  "Buffer size",                            0, N, N, kText, nullptr,      kAny, nullptr},
    {9,  "Trace Buffer Type",                      0, N, N, kText, kBufferTypes, kAny, nullptr},
    {10, "Trace program flow",                     0, N, Y, kBool, nullptr,      kDsp, &C::traceProgramFlow},
    {11, "Trace timing",                           0, N, Y, kBool, nullptr,      kDsp, &C::timingTrace},
    {12, "Trace memory reads",                     0, N, Y, kBool, nullptr,      kDsp, &C::traceMemoryReads},
    {13, "Trace memory writes",                    0, N, Y, kBool, nullptr,      kDsp, &C::traceMemoryWrites},
    {14, "Trace realtime interrupts",              0, N, Y, kBool, nullptr,      kDsp, &C::traceRealTimeInterrupts},
    {15, "Trace time of emulation halts",          0, N, Y, kBool, nullptr,      kDsp, &C::emulationHaltTimes},
    {16, "Stall CPU to prevent data loss",         0, N, Y, kBool, nullptr,      kDsp, &C::stallCpu},
    {17, "Stall during DBGM protected code",       0, N, Y, kBool, nullptr,      kDsp, &C::stallDuringDbgm},
    {18, "Stall during HPI protected code",        0, N, Y, kBool, nullptr,      kDsp, &C::stallDuringHpi},
    {19, "Use small frame size",                   0, N, Y, kBool, nullptr,      kDsp, &C::useSmallFrameSize},
    {20, "Stall CPU to prevent data loss",         0, N, Y, kBool, nullptr,      kArm, &C::armStallCpu},
    {21, "Monitor coprocessor register transfers", 0, N, Y, kBool, nullptr,      kArm, &C::armMonitorCprt},
    {22, "Suppress data trace on FIFO full",       0, N, Y, kBool, nullptr,      kArm, &C::armNoDataTraceOnFifoFull},
    {23, "Use cycle accurate tracing",             0, N, Y, kBool, nullptr,      kArm, &C::armCycleAccurateTrace},
    // Shown true when ARM_EXPORT_FRAMESIZE is 0.
    {24, "Use small frame size",                   0, N, Y, kBool, nullptr,      kArm, nullptr},
};
// clang-format on

}  // namespace

std::string LastNamePart(const std::string& core)
{
    // "board/core1" gives "core1", and a name without a slash is returned whole.
    const std::size_t slash = core.rfind('/');
    return slash == std::string::npos ? core : core.substr(slash + 1);
}

// The three maps are keyed by core and are cleared together, so that none keeps an entry for a
// core the others have dropped. Erasing a missing key does nothing, so callers need not check
// first.
void ForgetCore(const std::string& core)
{
    VantaReceiverState& state = RcvrMgrVANTA::State();
    state.requestedOptions.erase(core);
    state.appliedOptions.erase(core);
    state.configuredManagers.erase(core);
}

// One state serves the managers of different cores in the process. It is created on the first
// call.
VantaReceiverState& RcvrMgrVANTA::State()
{
    // Never destroyed: a manager may still go at the process's end.
    static VantaReceiverState& state = *new VantaReceiverState;
    return state;
}

RcvrMgrVANTA::RcvrMgrVANTA(TraceOperation& owner) : operation_(owner), coreName_(owner.GetCoreName())
{
    CaptureLog(uLogger::kMessage, "Trace Operation VANTA: Selected VANTA Core is \"%s\"", coreName_.c_str());
    const Qx::Kel::Trace::CpuDescriptor& cpu = *operation_.GetCoreInfo();
    CaptureLog(uLogger::kMessage, "Trace Operation VANTA: Core ID is \"%lu\"", static_cast<unsigned long>(cpu.cpuId));
    settingsPath_ = operation_.GetReceiverSettingsPath(coreName_, kToken);
    // Decides both whether the global settings file is read and whether the connection rows are
    // shown.
    needsConnectionSettings_ = Qx::Kel::Trace::VantaRcvr::CheckProbeConnection();

    VantaReceiverState& state = State();
    // An empty path means that no manager has loaded the global settings yet. The first one that
    // needs them derives the file from its own settings path; later ones find the path set and use
    // the shared values without reading again.
    if (needsConnectionSettings_ && state.globalSettingsPath.empty()) {
        state.globalSettingsPath = GlobalSettingsPath(settingsPath_, coreName_);
        CaptureLog(uLogger::kMessage, "Trace Operation VANTA: Attempting to load global settings from %s",
                   state.globalSettingsPath.c_str());
        state.sharedGlobalOptions.Load(state.globalSettingsPath);
    }
    // Each manager works on its own copy, so values the host enters do not reach the shared
    // options when they are read.
    globalOptions_ = state.sharedGlobalOptions;

    CaptureLog(uLogger::kMessage, "Trace Operation VANTA: Attempting to load settings from %s", settingsPath_.c_str());
    try {
        options_.Load(settingsPath_);
    } catch (...) {
        CaptureLog(uLogger::kError,
                   "Trace Operation VANTA: error occurred while loading options from %s; using default settings",
                   settingsPath_.c_str());
    }

    // Whatever goes wrong from here on, the core's shared entries are dropped before the exception
    // is passed on. The destructor cannot do that, because it does not run for an object whose
    // constructor throws.
    try {
        pinMapper_.LoadDeviceDatabase(coreName_);
        traceDataType_ = ClassifyCore(cpu);
        std::string key;
        std::string pinMap;
        const char* const firstKey = traceDataType_ == kTraceDataSystemTrace ? "pti"
                                     : traceDataType_ == kTraceDataDsp        ? "dsp"
                                                                              : nullptr;
        // Takes the first transmitter type that has an owner. A DSP core tries "dsp" and then
        // "tpiu"; an ARM core has a null first key and goes straight to "tpiu". Once key is set
        // there are no more lookups, so pinMap stays the owner that belongs to key.
        for (const char* candidate : {firstKey, "tpiu"}) {
            if (candidate != nullptr && key.empty()) {
                pinMap = pinMapper_.GetTypeOwner(candidate);
                if (!pinMap.empty()) {
                    key = candidate;
                }
            }
        }
        if (key.empty()) {
            throw Qx::Kel::Lumen::lumenToolsError("This receiver does not support tracing this device.",
                                                  Qx::Kel::Lumen::lumenToolsErrorIF::Error);
        }
        // Settings saved for another transmitter do not apply.
        if (options_.xmtrType != key || options_.xmtrVersion != pinMap) {
            options_.SetDefaults();
        }
        // Set after the possible reset, so that the defaults cannot replace them, and before
        // BuildPinChoices, which asks the mapper about this transmitter type.
        options_.xmtrType = key;
        options_.xmtrVersion = pinMap;
        BuildPinChoices();
        // Each advanced row is meant for a DSP or an ARM core. Other cores would get an empty
        // group, so it is left out for them.
        noAdvanced_ = traceDataType_ != kTraceDataDsp && traceDataType_ != kTraceDataArm;
    } catch (...) {
        ForgetCore(coreName_);
        throw;
    }
}

RcvrMgrVANTA::RcvrMgrVANTA(TraceOperation& owner, const RcvrMgrVANTA& source)
    : operation_(owner),
      coreName_(source.coreName_),
      needsConnectionSettings_(source.needsConnectionSettings_),
      settingsPath_(source.settingsPath_),
      traceDataType_(source.traceDataType_),
      noAdvanced_(source.noAdvanced_),
      globalOptions_(source.globalOptions_),
      options_(source.options_)
{
    // The mapper is not copied but loads the database again, and the pin choices are worked out
    // from it. The transmitter type is already in the copied options, so it is not chosen anew.
    // Both calls may throw, which Clone turns into null.
    pinMapper_.LoadDeviceDatabase(coreName_);
    BuildPinChoices();
}

RcvrMgrVANTA::~RcvrMgrVANTA()
{
    UnconfigureReceiver();
    // A manager whose mark another's global change took stays listed; it
    // must not outlive its entries.
    VantaReceiverState& state = State();
    // The names are collected first because ForgetCore erases from the very map this loop walks
    // through, which would invalidate the iterator.
    std::vector<std::string> cores;
    for (const auto& [core, manager] : state.configuredManagers) {
        if (manager == this) {
            cores.push_back(core);
        }
    }
    for (const std::string& core : cores) {
        ForgetCore(core);
    }
}

TraceReceiverManager* RcvrMgrVANTA::Clone(TraceOperation* newOwner)
{
    if (newOwner == nullptr) {
        return nullptr;
    }
    // A copy that cannot be built is reported as null, just like a missing owner, so callers have
    // a single result to test.
    try {
        return new RcvrMgrVANTA(*newOwner, *this);
    } catch (...) {
        return nullptr;
    }
}

void RcvrMgrVANTA::BuildPinChoices()
{
    pinChoices_.clear();
    // The choices end up in falling order, largest first. The count is unsigned, but the loop ends
    // when it reaches 0, before it could wrap round.
    for (std::uint32_t pins = kMostPins; pins >= 1; --pins) {
        Qx::Kel::Trace::PinAssignments assignments;
        std::string program;
        // Each count is tried with this core as the only request, so the choices show what the
        // device can do for it alone, without regard to pins other cores may want.
        const Qx::Kel::Trace::PinRequests alone{{coreName_, {options_.xmtrType, pins, false}}};
        if (pinMapper_.FindPinAssignment(assignments, program, alone, {})) {
            pinChoices_.push_back({pins, std::to_string(pins) + " pin"});
        }
    }
    // Without this check an empty list would reach back() below, which needs at least one element.
    if (pinChoices_.empty()) {
        throw Qx::Kel::Lumen::lumenToolsError("Internal pin map error.", Qx::Kel::Lumen::lumenToolsErrorIF::Error);
    }
    for (const PinChoice& choice : pinChoices_) {
        if (choice.pins == options_.numDataPins) {
            return;
        }
    }
    // A saved count that is not on offer gives way to the last choice, which is the smallest. With
    // 16, 4 and 2 on offer, a saved 8 becomes 2.
    options_.numDataPins = pinChoices_.back().pins;
}

// ---------------------------------------------------------------------------
// The option rows

void RcvrMgrVANTA::RefreshProperties(IProperty* receiverNode)
{
    if (receiverNode == nullptr) {
        return;
    }
    // An empty node is shown for the first time. For a filled one, Read takes over the values and
    // then rebuilds the rows itself, since one value can decide whether another row is shown.
    if (receiverNode->GetNumSubProperties() == 0) {
        Build(*receiverNode);
    } else {
        Read(*receiverNode);
    }
}

// Works in two passes. The first records the path and table position of the rows that suit the
// core, and the second attaches them. Rows that AddRow leaves out for now keep their path entry
// all the same.
void RcvrMgrVANTA::Build(IProperty& node)
{
    // This test also keeps the paths unique: "Stall CPU to prevent data loss" and "Use small frame
    // size" each occur once for DSP and once for ARM, and without it the later row would take over
    // the path of the earlier one.
    const auto shown = [this](const Row& row) {
        return !row.advanced || (row.only == kArm   ? traceDataType_ == kTraceDataArm
                                 : row.only == kDsp ? traceDataType_ == kTraceDataDsp
                                                          : true);
    };
    bool anyAdvanced = false;
    for (std::size_t position = 0; position < std::size(kRows); ++position) {
        const Row& row = kRows[position];
        anyAdvanced = anyAdvanced || row.advanced;
        if (!shown(row)) {
            continue;
        }
        // The path has to match the groups the row is attached under, for example "Global
        // Settings/USB Port" or "Advanced Options/Trace timing". The group names are spelled out
        // here, so they must change together with kGlobalGroupName and kAdvancedGroupName.
        const std::string path = std::string(row.advanced ? "Advanced Options/" : "") +
                                 (row.group == kGlobalGroup ? "Global Settings/" : "") + row.name;
        pathToRow_[path] = row.id;
        rowIndex_[row.id] = static_cast<int>(position);
    }
    auto* parent = dynamic_cast<IAttachableProperty*>(&node);
    if (parent == nullptr) {
        return;
    }
    for (const Row& row : kRows) {
        if (!row.advanced) {
            AddRow(row, *parent);
        }
    }
    if (!anyAdvanced || noAdvanced_) {
        return;
    }
    // If the group cannot be attached, its rows are left out and the plain rows above remain.
    if (IAttachableProperty* advanced = AttachOptionGroup(operation_, *parent, kAdvancedGroupName)) {
        for (const Row& row : kRows) {
            if (row.advanced && shown(row)) {
                AddRow(row, *advanced);
            }
        }
    }
}

void RcvrMgrVANTA::AddRow(const VantaOptionRow& row, IAttachableProperty& parent)
{
    // Some rows depend on the current values. Connection rows need a receiver with settings of its
    // own, USB shows the port and Ethernet the address, and the two stall refinements appear only
    // while stalling the CPU is on.
    if ((row.connection && !needsConnectionSettings_) || (row.id == kIpAddress && globalOptions_.isUsb) ||
        (row.id == kUsbPort && !globalOptions_.isUsb) ||
        ((row.id == kStallDuringDbgm || row.id == kStallDuringHpi) && !options_.stallCpu)) {
        return;
    }
    IAttachableProperty* target = &parent;
    if (row.group == kGlobalGroup) {
        // The group is created by the first row that goes into it, so it does not appear when all
        // of its rows are left out.
        target = FindOrAttachOptionGroup(operation_, parent, kGlobalGroupName);
        if (target == nullptr) {
            return;
        }
    }
    CaptureLog(uLogger::kMessage, "Trace Operation VANTA: Setting property \"%s\" from receiver option", row.name);
    if (row.kind == kBool) {
        AttachBooleanOption(operation_, *target, row.name, row.name, RowFlag(row));
    } else {
        AttachStringOption(operation_, *target, row.name, row.name, RowChoices(row), RowText(row));
    }
}

bool RcvrMgrVANTA::RowFlag(const VantaOptionRow& row) const
{
    switch (row.id) {
    case kNoEmu0:
        return globalOptions_.noEmu0;
    case kNoEmu1:
        return globalOptions_.noEmu1;
    case kArmSmallFrameSize:
        // The stored number is the reverse of what the row says: a frame size of 0 is shown as
        // true. Read applies the same rule the other way round.
        return options_.armExportFrameSize == 0;
    default:
        // Reads the channel setting through the row's member pointer; a row without one counts as
        // false.
        return row.flag != nullptr && options_.*row.flag;
    }
}

std::vector<std::string> RcvrMgrVANTA::RowChoices(const VantaOptionRow& row) const
{
    std::vector<std::string> choices;
    if (row.id == kPins) {
        for (const PinChoice& choice : pinChoices_) {
            choices.push_back(choice.text);
        }
    } else if (row.id == kBufferSize) {
        // Leaving a size out shifts the positions after it, so a place in this list is no index
        // into bufferSizes. That is why Read looks the chosen text up in the full list.
        for (const std::string& size : options_.bufferSizes) {
            if (size != kLargestBufferSize) {
                choices.push_back(size);
            }
        }
    } else if (row.choices != nullptr) {
        // Rows of free text, the address and the port, have no table of choices and give an empty
        // list.
        for (const char* const* choice = row.choices; *choice != nullptr; ++choice) {
            choices.emplace_back(*choice);
        }
    }
    return choices;
}

std::string RcvrMgrVANTA::RowText(const VantaOptionRow& row) const
{
    switch (row.id) {
    case kConnectionType:
        return globalOptions_.isUsb ? "USB" : "Ethernet";
    case kIpAddress:
        return globalOptions_.addrCurrentEth;
    case kUsbPort:
        return globalOptions_.addrCurrentUsb;
    case kPins:
        // BuildPinChoices makes sure that the current count is among the choices, and Read only
        // stores counts taken from them, so a match is expected here.
        for (const PinChoice& choice : pinChoices_) {
            if (choice.pins == options_.numDataPins) {
                return choice.text;
            }
        }
        return "";
    case kBufferSize:
        // An index beyond the sizes, as a settings file might hold, gives an empty text instead of
        // an access past the end.
        return options_.bufSizeCurrent < options_.bufferSizes.size() ? options_.bufferSizes[options_.bufSizeCurrent]
                                                                     : "";
    case kBufferType:
        return options_.isStopOnFull ? kStopOnFull : "Circular";
    default:
        return "";
    }
}

void RcvrMgrVANTA::Read(IProperty& node)
{
    // Only paths recorded by Build can be resolved, and rowIndex_ then leads from the id to the
    // table row. The ids start at 1 and the positions at 0, so an id cannot be used as an index.
    ForEachOptionValue(node, pathToRow_, [this](int id, const PropertyValue& value) {
        const Row& row = kRows[rowIndex_[id]];
        // A value of the wrong kind is skipped before value.boolean or value.string is used.
        if (value.kind != row.kind) {
            return;
        }
        CaptureLog(uLogger::kMessage, "Trace Operation VANTA: Setting receiver option \"%s\"", row.name);
        if (row.kind == kBool) {
            const bool flag = value.boolean->GetValue();
            if (row.id == kNoEmu0) {
                globalOptions_.noEmu0 = flag;
            } else if (row.id == kNoEmu1) {
                globalOptions_.noEmu1 = flag;
            } else if (row.id == kArmSmallFrameSize) {
                // True stores 0 and false stores 1, so RowFlag gives the same answer when the row
                // is built again.
                options_.armExportFrameSize = flag ? 0 : 1;
            } else if (row.flag != nullptr) {
                options_.*row.flag = flag;
            }
            return;
        }
        const std::string text = value.string->GetValue();
        switch (row.id) {
        case kConnectionType:
            // Any text other than "USB" selects Ethernet.
            globalOptions_.isUsb = text == "USB";
            break;
        case kIpAddress:
            // A refused address is logged and the old one stays, so the rebuilt row shows the last
            // valid value again. The USB port is treated the same way.
            if (IsIpAddress(text)) {
                globalOptions_.addrCurrentEth = text;
            } else {
                CaptureLog(uLogger::kError, "Trace Operation VANTA: Invalid IP address");
            }
            break;
        case kUsbPort:
            if (IsUsbPort(text)) {
                globalOptions_.addrCurrentUsb = text;
            } else {
                CaptureLog(uLogger::kError, "Trace Operation VANTA: Invalid USB port");
            }
            break;
        case kPins:
            // A text that fits no choice leaves the pin count unchanged.
            for (const PinChoice& choice : pinChoices_) {
                if (choice.text == text) {
                    options_.numDataPins = choice.pins;
                }
            }
            break;
        case kBufferSize:
            // The search covers the full list, so the result can be stored directly as the index
            // RowText uses. An unknown size keeps the old index.
            for (std::size_t index = 0; index < options_.bufferSizes.size(); ++index) {
                if (options_.bufferSizes[index] == text) {
                    options_.bufSizeCurrent = static_cast<unsigned>(index);
                    break;
                }
            }
            break;
        // Of the string rows only the buffer type has no case of its own; a new one would end up
        // here unless it is given one.
        default:
            options_.isStopOnFull = text == kStopOnFull;
            break;
        }
    });
    // The rows go only after all values have been read, and are then built from the new ones.
    // Changing the connection type from "USB" to "Ethernet", for example, replaces the port row
    // with the address row.
    RemoveOptionProperties(node);
    Build(node);
}

}  // namespace TargetOperations
