// The high-end receiver manager's configuration: the checks of every
// requested channel against the receiver's pins and buffer, the channel's
// configuration and the way back when either is refused.
#include <algorithm>
#include <exception>

#include "capture_log.h"
#include "channel_server.h"
#include "rcvr_mgr_vanta.h"
#include "rcvr_mgr_vanta_internal.h"
#include "receiver_channel.h"
#include "trace_operation.h"
#include "uEnvironment.h"
#include "uString.h"

namespace TargetOperations {

using Qx::Kel::Trace::PinList;
using Qx::Kel::Trace::VantaRcvr::ChannelOptions;
using Qx::Kel::Trace::VantaRcvr::GlobalOptions;
using QX_KEL::uLogger;

namespace {

using RequestedOptions = std::map<std::string, ChannelOptions>;

// These numbers are the ones the pin mapper takes in its list of disabled pins, and the ones
// looked for in a channel's pin map text.
constexpr std::uint32_t kEmu0 = 0;
constexpr std::uint32_t kEmu1 = 1;
// The receiver's buffer, shared by every channel; a channel's is 64 KiB
// doubled as often as its size index says.
constexpr std::uint64_t kReceiverBuffer = std::uint64_t(1) << 31;
constexpr std::uint64_t kSmallestBuffer = 65536;

// With the server's enhanced error texts the hints about other devices are
// left out. Read at each use: the server sets it when it is made.
bool EnhancedErrors()
{
    // An unset variable and any text other than exactly "1" both mean the ordinary error texts.
    const char* value = QX_KEL::uEnvironment::GetVariable("QX_TRACE_EOU_ENH");
    return value != nullptr && std::string(value) == "1";
}

// Every number other than 0 comes out as EMU1, so only the two pins above may be passed;
// DisabledPins yields no others.
const char* PinName(std::uint32_t pin)
{
    return pin == kEmu0 ? "EMU0" : "EMU1";
}

// A pin map that cannot be read as numbers counts as not holding the pin, so a caller building an
// error text is not interrupted by an exception.
bool Holds(const std::string& pinMap, std::uint32_t pin)
{
    PinList pins;
    try {
        QX_KEL::uString::SplitToUInts(pinMap, pins);
    } catch (const std::exception&) {
        return false;
    }
    return std::find(pins.begin(), pins.end(), pin) != pins.end();
}

// Whether the channels' buffers together fit the receiver's.
bool BuffersFit(const RequestedOptions& requested)
{
    std::uint64_t total = 0;
    for (const auto& [core, options] : requested) {
        // An index this large cannot fit on its own, and must not be shifted.
        if (options.bufSizeCurrent >= 32) {
            return false;
        }
        // Index 15 gives 65536 << 15 = 2^31, which fills the receiver with one channel. Two
        // channels at index 14 take 2^30 each and still fit, since the limit itself is allowed; a
        // third channel of any size is then refused.
        total += kSmallestBuffer << options.bufSizeCurrent;
    }
    return total <= kReceiverBuffer;
}

// A core missing from either list counts as different, so a channel that was never applied, or was
// forgotten since, is not taken for up to date.
bool Differs(const VantaReceiverState& state, const std::string& core)
{
    const auto requested = state.requestedOptions.find(core);
    const auto applied = state.appliedOptions.find(core);
    return requested == state.requestedOptions.end() || applied == state.appliedOptions.end() ||
           requested->second.IsDifferent(applied->second);
}

// The managers listed as configured, taken before their owners are called:
// rebuilding an owner's tree may let its manager go, which then leaves the
// list.
std::vector<std::pair<std::string, RcvrMgrVANTA*>> ConfiguredManagers()
{
    const auto& listed = RcvrMgrVANTA::State().configuredManagers;
    return {listed.begin(), listed.end()};
}

// Compares the pointer without following it, so it may be asked about a manager that is already
// gone. The name alone would not do: another manager may have been listed for the same core
// meanwhile.
bool StillListed(const std::string& core, const RcvrMgrVANTA* manager)
{
    const auto& listed = RcvrMgrVANTA::State().configuredManagers;
    const auto found = listed.find(core);
    return found != listed.end() && found->second == manager;
}

}  // namespace

// A manager that needs no connection settings disables nothing, whatever the two flags say. EMU0
// comes before EMU1, which is also their order in the error text.
PinList RcvrMgrVANTA::DisabledPins(const GlobalOptions& global) const
{
    PinList pins;
    if (needsConnectionSettings_) {
        if (global.noEmu0) {
            pins.push_back(kEmu0);
        }
        if (global.noEmu1) {
            pins.push_back(kEmu1);
        }
    }
    return pins;
}

// Assigns pins to all requested channels at once, since one channel's demand can move another's
// pins. The channel options and the program are written only when the mapper finds a solution. The
// caller must have entered this manager's core in the requested options, because the failure text
// looks up its pin count there.
bool RcvrMgrVANTA::PinCheck(RequestedOptions& requested, GlobalOptions& global, const PinList& disabled,
                            std::string& failure)
{
    Qx::Kel::Trace::PinRequests requests;
    for (const auto& [core, options] : requested) {
        requests[core] = {options.xmtrType, options.numDataPins, false};
    }
    Qx::Kel::Trace::PinAssignments assignments;
    std::string program;
    if (pinMapper_.FindPinAssignment(assignments, program, requests, disabled)) {
        if (needsConnectionSettings_) {
            global.drmProg = program;
        }
        for (auto& [core, options] : requested) {
            const Qx::Kel::Trace::PinAssignment& assignment = assignments[core];
            options.pinMap.clear();
            QX_KEL::uString::JoinInts(options.pinMap, assignment.pins);
            // Pin count and type are read back from the requests after the mapper has run, so an
            // adjustment it makes there reaches the channel's options.
            options.numDataPins = requests[core].dataPins;
            options.xmtrType = requests[core].traceType;
            options.xmtrVersion = assignment.owner;
        }
        return true;
    }
    failure = "Please ensure " + std::to_string(requested[coreName_].numDataPins) +
              " pins are available for this operation to proceed.";
    if (!disabled.empty()) {
        std::string names;
        for (const std::uint32_t pin : disabled) {
            // With both pins disabled this gives "EMU0, EMU1".
            names += (names.empty() ? "" : ", ") + std::string(PinName(pin));
        }
        failure += "  Pins " + names + " are disabled for tracing.  Enabling one or more of these pins may also help.";
    }
    return false;
}

// Finds the disabled pin to blame by repeating PinCheck with one pin at a time given back. With
// EMU0 and EMU1 both disabled it tries first with only EMU1 disabled, then with only EMU0. If
// neither trial fits, for example because both pins are needed together, the general text is
// returned with PinCheck's own text inside it.
std::string RcvrMgrVANTA::PinCheckFailure(const PinList& disabled, const std::string& checkText)
{
    const VantaReceiverState& state = State();
    for (const std::uint32_t pin : {kEmu0, kEmu1}) {
        if (std::find(disabled.begin(), disabled.end(), pin) == disabled.end()) {
            continue;
        }
        // Would the channels fit with this pin given back to trace?
        PinList allowed = disabled;
        // The search cannot miss here, as pins outside the list were skipped above.
        allowed.erase(std::find(allowed.begin(), allowed.end(), pin));
        // The trial works on copies because PinCheck overwrites what it is given when it succeeds,
        // and the shared state must not take on a trial's pins.
        RequestedOptions requested = state.requestedOptions;
        GlobalOptions global = state.sharedGlobalOptions;
        std::string unused;
        if (!PinCheck(requested, global, allowed, unused)) {
            continue;
        }
        std::string holder;
        for (const auto& [core, options] : requested) {
            if (Holds(options.pinMap, pin)) {
                // The first core in name order that received the pin is named, by its last part
                // only: "vell2/Armv8a_0" becomes "Armv8a_0".
                holder = LastNamePart(core);
                break;
            }
        }
        return std::string("Pin ") + PinName(pin) + " cannot be disabled because it is needed for tracing " + holder +
               ".  Reducing the number of pins used by this device may help." +
               (EnhancedErrors() ? ""
                                 : "  Setting the receiver to \"None\" for any devices that are not being traced "
                                   "may also help.");
    }
    return "Unable to increase the trace pins for this device because one or more of the pins it needs are already "
           "in use.  " +
           checkText +
           (EnhancedErrors() ? "  Enabling EMU0/EMU1 for tracing may help."
                             : "  Setting the receiver to \"None\" for any devices that are not being traced, or "
                               "enabling EMU0/EMU1 for tracing may help.");
}

// Enters this core's wishes in the shared state first, because the checks weigh all channels
// together, and takes them back through Revert on a refusal. Only after all checks pass are
// recordings stopped, settings stored and the channel configured. The applied options and the list
// of configured managers change last, once the channel server has accepted.
bool RcvrMgrVANTA::ConfigureReceiver()
{
    // Rebuilding the owners' trees may let this manager go too.
    AddRef();
    // Takes over the reference added above and gives it back on every way out, so members can
    // still be used after a tree has been rebuilt.
    const ReferenceCounting::Held<RcvrMgrVANTA> keepAlive(this);

    CaptureLog(uLogger::kMessage, "Trace Operation VANTA: calibrating VANTA receiver");
    VantaReceiverState& state = State();
    const GlobalOptions kept = state.sharedGlobalOptions;
    // Must be worked out before the next line, which makes the two sides equal.
    const bool globalChanged = globalOptions_.IsDifferent(state.sharedGlobalOptions);
    state.sharedGlobalOptions = globalOptions_;
    state.requestedOptions[coreName_] = options_;
    const auto refuse = [this, &kept](const std::string& text) {
        operation_.SetError(text);
        Revert(kept);
        return false;
    };

    // The first check asks for a single pin per channel with none disabled. If even that fails,
    // the number of channels or the trace type is the obstacle, and no advice about pins would
    // help.
    Qx::Kel::Trace::PinRequests oneEach;
    for (const auto& [core, options] : state.requestedOptions) {
        oneEach[core] = {options.xmtrType, 1, false};
    }
    Qx::Kel::Trace::PinAssignments assignments;
    std::string program;
    if (!pinMapper_.FindPinAssignment(assignments, program, oneEach, {})) {
        if (state.requestedOptions.size() > 1) {
            return refuse(std::string("This receiver does not support tracing this many channels of this trace type.") +
                          (EnhancedErrors() ? "" : "  Setting the receiver to \"None\" for unused channels may help."));
        }
        return refuse("This receiver does not support this trace type with this device.");
    }

    const PinList disabled = DisabledPins(state.sharedGlobalOptions);
    std::string checkText;
    // Now with the full pin counts and the disabled pins. On success the requested options of
    // every channel, not just this one, hold their newly assigned pins.
    if (!PinCheck(state.requestedOptions, state.sharedGlobalOptions, disabled, checkText)) {
        return refuse(PinCheckFailure(disabled, checkText));
    }
    if (!BuffersFit(state.requestedOptions)) {
        return refuse("unable to change the buffer size");
    }
    // Compared only after PinCheck has filled in pins, type and version, so the comparison is
    // between final values. A repeated request that changes nothing for this channel ends here
    // without stopping a recording.
    if (configured_ && !Differs(state, coreName_)) {
        return true;
    }

    if (globalChanged) {
        for (const auto& [core, manager] : ConfiguredManagers()) {
            if (manager != this && StillListed(core, manager)) {
                // The shared settings changed beneath this manager too; with the flag cleared, its
                // next configuration cannot take the early return above.
                manager->configured_ = false;
                manager->operation_.RebuildPropertyTree();
            }
        }
    }
    for (const auto& [core, manager] : ConfiguredManagers()) {
        // The new assignment may have moved pins of other cores, so every recording channel whose
        // options changed is stopped, while unchanged ones go on. The listing is tested first
        // because the manager must not be followed once it is gone.
        if (!StillListed(core, manager) || !Differs(state, core) ||
            manager->operation_.GetCoreState() != Qx::Kel::Trace::traceChannelRecording) {
            continue;
        }
        if (!StopCoreRecording(manager->operation_)) {
            return refuse("could not halt all running CPUs");
        }
    }

    // Without a manager that needs connection settings there is no path: the
    // store only logs its failure.
    state.sharedGlobalOptions.Store(state.globalSettingsPath);
    ChannelOptions& requested = state.requestedOptions[coreName_];
    std::vector<std::string> pins;
    QX_KEL::uString::Split(pins, requested.pinMap.c_str(), ",");
    // One entry of the pin map is not counted as a data pin: "4,5,6,7,8" has five entries and
    // gives 4. The test for an empty list keeps the unsigned subtraction from wrapping round.
    requested.numDataPins = pins.empty() ? 0 : static_cast<unsigned>(pins.size() - 1);
    // The file has to be written before the channel is configured, since the channel server is
    // given only its path.
    requested.Store(settingsPath_);

    // Cleared before the attempt, so that a failure leaves the manager unconfigured and the next
    // call goes through all the steps again.
    configured_ = false;
    if (!ConfigureCoreChannel(operation_, "Trace Operation VANTA", settingsPath_)) {
        // Reverts directly instead of through refuse, which would replace the error text set
        // during the channel's configuration.
        Revert(kept);
        return false;
    }
    ChannelOptions applied;
    // Both lists take the options as the file now holds them, not as they were asked for. Being
    // equal, they make Differs false until something new is requested.
    applied.Load(settingsPath_);
    state.appliedOptions[coreName_] = applied;
    state.requestedOptions[coreName_] = applied;
    configured_ = true;
    state.configuredManagers[coreName_] = this;
    return true;
}

// Puts the requests of the configured managers back to what was last applied and rebuilds their
// trees to match. This core is then forgotten altogether, its applied options included, so Differs
// holds for it and its next attempt is not cut short even where its configured flag is still set.
void RcvrMgrVANTA::Revert(const GlobalOptions& kept)
{
    VantaReceiverState& state = State();
    for (const auto& [core, manager] : ConfiguredManagers()) {
        if (!StillListed(core, manager)) {
            continue;
        }
        const auto applied = state.appliedOptions.find(core);
        if (applied != state.appliedOptions.end()) {
            state.requestedOptions[core] = applied->second;
        }
        manager->operation_.RebuildPropertyTree();
    }
    state.sharedGlobalOptions = kept;
    ForgetCore(coreName_);
}

// Only the bookkeeping changes; neither the channel server nor the settings file is touched. A
// second call finds the flag cleared and does nothing.
bool RcvrMgrVANTA::UnconfigureReceiver()
{
    if (configured_) {
        ForgetCore(coreName_);
        configured_ = false;
    }
    return true;
}

}  // namespace TargetOperations
