/*
 * Holds the settings of one receiver for the selected core and moves them between a settings file,
 * a property tree and the core's trace channel. Construction loads the file, finds the port type
 * the device has and settles on a pin count that both receiver and device support. From then on
 * RefreshProperties exchanges values between the tree and current_, and ConfigureReceiver stores
 * current_ before it configures the channel from that file. applied_ holds the settings a failed
 * configuration goes back to. The option ids tie the row table, the path map and the switches of
 * Build and ReadBack together.
 */
#include "rcvr_mgr_rivo.h"

#include <algorithm>
#include <iterator>

#include "capture_log.h"
#include "channel_server.h"
#include "device_numbers.h"
#include "lumenToolsError.h"
#include "receiver_channel.h"
#include "receiver_option_tree.h"
#include "trace_operation.h"

namespace TargetOperations {

using QX_KEL::uLogger;
using Qx::Kel::Trace::RivoRcvr::ChannelSettings;

namespace {

constexpr const char* kToken = "PYLHV2STM";
constexpr const char* kNotSupported = "This receiver does not support tracing this device.";
constexpr const char* kStopOnFull = "Stop-on-full";
// These are only the candidates put to the pin mapper. Its answer is filtered through Offered
// later, so 0, 3 and 5 may be reported as supported without being shown or chosen.
constexpr std::uint32_t kPinCountsTried[] = {0, 1, 2, 3, 4, 5};

constexpr int kPortWidth = 1;
constexpr int kBufferSize = 2;
constexpr int kBufferType = 3;
constexpr int kSynchronize = 4;

// Choices left out of an initializer are null, so a row can name at most ten and still keep its
// end mark. kind decides which kind of property Build attaches and which kind ReadBack accepts.
struct RivoOption {
    int id;
    const char* name;
    const char* description;
    int kind;
    // The list ends at the first null entry.
    const char* choices[11];
};

// The options in the order they are shown. The port widths offered are those
// of the device's pin maps; the buffer sizes are the settings' own.
constexpr RivoOption kOptions[] = {
    {kPortWidth, "Port width", "Port width", PropertyValue::kString, {"1 pin", "2 pin", "4 pin"}},
    {kBufferSize, "Buffer size", "Buffer size", PropertyValue::kString, {}},
    {kBufferType, "Trace Buffer Type", "Trace Buffer Type", PropertyValue::kString, {kStopOnFull, "Circular"}},
    {kSynchronize, "Synchronize with target", "Synchronize with target", PropertyValue::kBoolean, {}},
};

// The port widths the receiver can drive.
constexpr std::uint32_t kOfferedPinCounts[] = {1, 2, 4};

// Being marked as not returning, it lets ClassifyCore end in a call to it without a return value.
[[noreturn]] void Fail(const char* text)
{
    throw Qx::Kel::Lumen::lumenToolsError(text, Qx::Kel::Lumen::lumenToolsErrorIF::Error);
}

bool Offered(std::uint32_t pins)
{
    return std::find(std::begin(kOfferedPinCounts), std::end(kOfferedPinCounts), pins) != std::end(kOfferedPinCounts);
}

bool Contains(const std::vector<std::uint32_t>& counts, std::uint32_t pins)
{
    return std::find(counts.begin(), counts.end(), pins) != counts.end();
}

// ReadBack compares against the same wording in its own literals, so the two have to change
// together: 2 gives "2 pin" here and "2 pin" gives 2 there.
std::string PinText(std::uint32_t pins)
{
    return std::to_string(pins) + " pin";
}

}  // namespace

int ClassifyCore(const Qx::Kel::Trace::CpuDescriptor& cpu)
{
    // The subfamily test has to come first: a system trace core is also of the ARM family and
    // would otherwise be classed as plain ARM.
    if (cpu.family == EvxTrace::CPU_FAMILY_ARM && cpu.subfamily == EvxTrace::CPU_SUBFAMILY_SYSTRACE) {
        return kTraceDataSystemTrace;
    }
    if (cpu.family == EvxTrace::CPU_FAMILY_ARM) {
        return kTraceDataArm;
    }
    if (cpu.family == EvxTrace::CPU_FAMILY_DSP) {
        return kTraceDataDsp;
    }
    Fail("Could not determine Trace Data Type from CPUInfo.");
}

RcvrMgrRIVO::RcvrMgrRIVO(TraceOperation& owner) : operation_(owner)
{
    const std::string core = operation_.GetCoreName();
    CaptureLog(uLogger::kMessage, "Trace Operation PYLHV2STM: Selected RIVO Core is \"%s\"", core.c_str());
    const Qx::Kel::Trace::CpuDescriptor& cpu = *operation_.GetCoreInfo();
    CaptureLog(uLogger::kMessage, "Trace Operation PYLHV2STM: Core ID is \"%lu\"",
               static_cast<unsigned long>(cpu.cpuId));

    settingsPath_ = operation_.GetReceiverSettingsPath(core, kToken);
    CaptureLog(uLogger::kMessage, "Trace Operation PYLHV2STM: Attempting to load settings from %s",
               settingsPath_.c_str());
    // A failed load does not end construction. It goes on with what current_ holds, and the checks
    // below apply to that as well.
    try {
        current_.Load(settingsPath_);
    } catch (...) {
        CaptureLog(uLogger::kError,
                   "Trace Operation PYLHV2STM: error occurred while loading options from %s; using default settings",
                   settingsPath_.c_str());
    }
    // The load does not check the index against the choices; one beyond them
    // is an unusable file like any other.
    if (current_.bufSizeCurrent >= current_.bufSizeChoices.size()) {
        CaptureLog(uLogger::kWarning,
                   "RIVO Receiver : failed to load settings, overwriting file with defaults : unsupported buffer size "
                   "index (%u)",
                   static_cast<unsigned>(current_.bufSizeCurrent));
        // The defaults replace the whole set, not just the index, and are stored at once so that
        // the next start does not meet the same bad index.
        current_.SetDefaults();
        current_.Store(settingsPath_);
    }
    // A pin map from the file is not used: it is emptied here and again before ConfigureReceiver
    // stores the settings. DrmKey is no member of this class, so emptying it reaches beyond this
    // manager.
    current_.pinMap.clear();
    Qx::Kel::Trace::RivoRcvr::DrmKey.clear();

    traceDataType_ = ClassifyCore(cpu);
    pinMapper_.LoadDeviceDatabase(core);
    std::string port;
    // "pti" is considered for system trace cores alone, and only if the device has an owner for
    // it. A system trace core without one still gets "tpiu" when that has an owner; a core with
    // neither is refused.
    if (traceDataType_ == kTraceDataSystemTrace && !pinMapper_.GetTypeOwner("pti").empty()) {
        port = "pti";
    } else if (!pinMapper_.GetTypeOwner("tpiu").empty()) {
        port = "tpiu";
    } else {
        Fail(kNotSupported);
    }
    current_.drmXmtr = port;

    pinMapper_.GetSupportedPinCounts(supportedPinCounts_, port,
                                     Qx::Kel::Trace::PinList(std::begin(kPinCountsTried), std::end(kPinCountsTried)));
    // The fallback width is the first usable one in the mapper's own order. If it reports 3 and
    // then 4, the 3 is passed over and 4 is taken.
    const auto firstOffered = std::find_if(supportedPinCounts_.begin(), supportedPinCounts_.end(), Offered);
    if (firstOffered == supportedPinCounts_.end()) {
        Fail(kNotSupported);
    }
    // A saved width the device cannot serve falls back to one it can; never
    // to one the receiver refuses.
    if (!Offered(current_.numPins) || !Contains(supportedPinCounts_, current_.numPins)) {
        current_.numPins = *firstOffered;
    }
    // This gives a first configuration that fails something to go back to.
    applied_ = current_;
}

// The copy takes the source's current values as its applied ones too, even if the source has not
// configured them yet. configured_ and pinMapper_ are not taken over; supportedPinCounts_ already
// holds what the rows need from the mapper.
RcvrMgrRIVO::RcvrMgrRIVO(TraceOperation& owner, const RcvrMgrRIVO& source)
    : operation_(owner),
      settingsPath_(source.settingsPath_),
      supportedPinCounts_(source.supportedPinCounts_),
      current_(source.current_),
      applied_(source.current_),
      traceDataType_(source.traceDataType_)
{
}

TraceReceiverManager* RcvrMgrRIVO::Clone(TraceOperation* newOwner)
{
    return newOwner != nullptr ? new RcvrMgrRIVO(*newOwner, *this) : nullptr;
}

void RcvrMgrRIVO::RefreshProperties(IProperty* receiverNode)
{
    if (receiverNode == nullptr) {
        return;
    }
    // A node without children is being shown for the first time and is only built. Otherwise the
    // host's values must be read before the rows are removed, or they would be lost with them.
    if (receiverNode->GetNumSubProperties() != 0) {
        ReadBack(*receiverNode);
        RemoveOptionProperties(*receiverNode);
    }
    Build(*receiverNode);
}

void RcvrMgrRIVO::Build(IProperty& node)
{
    auto* parent = dynamic_cast<IAttachableProperty*>(&node);
    pathToOption_.clear();
    // Both lookups are filled before the parent check, so they are complete even for a node that
    // cannot take children. ReadBack relies on them to get from a path to an id and from an id to
    // a row.
    for (std::size_t row = 0; row < std::size(kOptions); ++row) {
        const RivoOption& option = kOptions[row];
        pathToOption_[option.name] = option.id;
        optionIndex_[option.id] = static_cast<int>(row);
        if (parent == nullptr) {
            continue;
        }
        if (option.kind == PropertyValue::kBoolean) {
            AttachBooleanOption(operation_, *parent, option.name, option.description, current_.isSync);
            continue;
        }
        std::vector<std::string> choices;
        std::string value;
        switch (option.id) {
        case kPortWidth:
            for (const std::uint32_t pins : kOfferedPinCounts) {
                if (Contains(supportedPinCounts_, pins)) {
                    choices.push_back(PinText(pins));
                }
            }
            // A count other than 2 or 4 is shown as "1 pin", which mirrors ReadBack, where an
            // unknown text becomes 1.
            value = PinText(current_.numPins == 2 || current_.numPins == 4 ? current_.numPins : 1);
            break;
        case kBufferSize:
            choices = current_.bufSizeChoices;
            // With an index beyond the list the value stays empty instead of being read past the
            // end.
            if (current_.bufSizeCurrent < choices.size()) {
                value = choices[current_.bufSizeCurrent];
            }
            break;
        // Only the buffer type gets here, since the boolean row has already been handled above. A
        // further string option would need a case of its own.
        default:
            for (const char* const* choice = option.choices; *choice != nullptr; ++choice) {
                choices.emplace_back(*choice);
            }
            value = current_.isStopOnFull ? kStopOnFull : "Circular";
            break;
        }
        AttachStringOption(operation_, *parent, option.name, option.description, choices, value);
    }
}

void RcvrMgrRIVO::ReadBack(IProperty& node)
{
    ForEachOptionValue(node, pathToOption_, [this](int id, const PropertyValue& value) {
        const RivoOption& option = kOptions[optionIndex_[id]];
        // The kind is checked before the value is touched, because the code below uses
        // value.boolean or value.string according to the row's kind.
        if (value.kind != option.kind) {
            return;
        }
        if (option.id == kSynchronize) {
            current_.isSync = value.boolean->GetValue();
            return;
        }
        const std::string text = value.string->GetValue();
        switch (option.id) {
        case kPortWidth:
            current_.numPins = text == "2 pin" ? 2 : text == "4 pin" ? 4 : 1;
            break;
        case kBufferSize: {
            const auto& choices = current_.bufSizeChoices;
            const auto choice = std::find(choices.begin(), choices.end(), text);
            // A text that matches no choice leaves the old index in place. A match in third place
            // gives index 2.
            if (choice != choices.end()) {
                current_.bufSizeCurrent = static_cast<std::uint32_t>(choice - choices.begin());
            }
            break;
        }
        default:
            current_.isStopOnFull = text == kStopOnFull;
            break;
        }
    });
}

bool RcvrMgrRIVO::ConfigureReceiver()
{
    // Restoring rebuilds the owner's tree, which may let this manager go.
    AddRef();
    const ReferenceCounting::Held<RcvrMgrRIVO> keepAlive(this);

    CaptureLog(uLogger::kMessage, "Trace Operation PYLHV2STM: calibrating pylhv2");
    // Recording is stopped only if this manager has configured the channel before. If the stop
    // fails, nothing has been stored yet and the settings go back to the applied ones.
    if (configured_ && operation_.GetCoreState() == Qx::Kel::Trace::traceChannelRecording &&
        !StopCoreRecording(operation_)) {
        operation_.SetError("could not halt the CPU");
        RestoreSettings();
        return false;
    }
    current_.pinMap.clear();
    CaptureLog(uLogger::kMessage, "Trace Operation PYLHV2STM: writing receiver settings file %s",
               settingsPath_.c_str());
    // The file has to be written first, because the channel is configured from its path and not
    // from current_.
    current_.Store(settingsPath_);

    // Cleared before the attempt, so that a failure leaves the manager marked as not configured.
    // Only success sets it again and makes current_ the new applied_.
    configured_ = false;
    if (!ConfigureCoreChannel(operation_, "Trace Operation PYLHV2STM", settingsPath_)) {
        RestoreSettings();
        return false;
    }
    configured_ = true;
    applied_ = current_;
    return true;
}

bool RcvrMgrRIVO::UnconfigureReceiver()
{
    // There is nothing to undo here. configured_ and applied_ keep their values, so a later
    // ConfigureReceiver still stops a recording core first.
    return true;
}

void RcvrMgrRIVO::RestoreSettings()
{
    // The values go back before the tree is rebuilt, so that rows built from them show the applied
    // settings. The caller must hold a reference across this call, as ConfigureReceiver does.
    current_ = applied_;
    operation_.RebuildPropertyTree();
}

}  // namespace TargetOperations
