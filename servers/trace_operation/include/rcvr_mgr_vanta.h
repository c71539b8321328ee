// The manager of the external high-end trace receiver ("Vanta Trace") for a
// trace operation's core. Several cores of one target are traced through the
// one receiver at the same time, so beside the core's channel settings
// ("TraceCntrl-<core>-VANTA.xml") every manager of the process shares the
// receiver's global settings, what each core asks for, what each core's
// channel runs with and which managers configured their channels. Enabling
// checks that the receiver's trace pins and its 2 GiB of buffer serve every
// requested channel before the core's channel is configured; a refusal puts
// the shared state back as it was.
//
// Host thread only, inside calls of the owners; the shared state takes no
// lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "channel_options.h"
#include "trace_pin_mapper.h"
#include "trace_receiver_manager.h"
#include "vanta_global_options.h"

namespace TargetOperations {

class RcvrMgrVANTA;
// A row of the manager's option table.
struct VantaOptionRow;

// What all high-end receiver managers of the process share, by core name.
struct VantaReceiverState {
    // The global settings in force.
    Qx::Kel::Trace::VantaRcvr::GlobalOptions sharedGlobalOptions;
    // Empty until the first manager that needs connection settings sets it.
    std::string globalSettingsPath;
    std::map<std::string, Qx::Kel::Trace::VantaRcvr::ChannelOptions> requestedOptions;
    std::map<std::string, Qx::Kel::Trace::VantaRcvr::ChannelOptions> appliedOptions;
    std::map<std::string, RcvrMgrVANTA*> configuredManagers;
};

class RcvrMgrVANTA : public TraceReceiverManager {
public:
    // Checks the probe, loads the settings and the device's pin maps. Throws
    // Qx::Kel::Lumen::lumenToolsError with the reason when the receiver
    // cannot trace the core.
    explicit RcvrMgrVANTA(TraceOperation& owner);

    void RefreshProperties(IProperty* receiverNode) override;
    bool ConfigureReceiver() override;
    // The core leaves the shared state.
    bool UnconfigureReceiver() override;
    // Null when the copy's pin maps cannot be had.
    TraceReceiverManager* Clone(TraceOperation* newOwner) override;

    // The one shared state of the process.
    static VantaReceiverState& State();

protected:
    // Unconfigures, and takes the core out of the shared state wherever a
    // manager that lost its mark still stands in it.
    ~RcvrMgrVANTA() override;

private:
    friend struct RcvrMgrVANTATestAccess;

    struct PinChoice {
        std::uint32_t pins;
        std::string text;
    };
    // The copy of Clone.
    RcvrMgrVANTA(TraceOperation& owner, const RcvrMgrVANTA& source);

    // The data-pin counts the core's transmitter offers alone, largest
    // first; the requested count becomes one of them.
    void BuildPinChoices();
    void Build(IProperty& node);
    void AddRow(const VantaOptionRow& row, IAttachableProperty& parent);
    void Read(IProperty& node);
    bool RowFlag(const VantaOptionRow& row) const;
    std::vector<std::string> RowChoices(const VantaOptionRow& row) const;
    std::string RowText(const VantaOptionRow& row) const;

    // EMU0 and EMU1 as the global settings disable them; none while the
    // receiver has no connection settings of its own.
    Qx::Kel::Trace::PinList DisabledPins(const Qx::Kel::Trace::VantaRcvr::GlobalOptions& global) const;
    // Assigns pins to every requested core; on success the requests carry
    // their pin maps and the global settings the program. Otherwise the
    // reason for the host.
    bool PinCheck(std::map<std::string, Qx::Kel::Trace::VantaRcvr::ChannelOptions>& requested,
                  Qx::Kel::Trace::VantaRcvr::GlobalOptions& global, const Qx::Kel::Trace::PinList& disabled,
                  std::string& failure);
    // Why the pin check failed: an EMU pin that must carry trace, else the
    // pins in use. The trials work on copies of the shared state.
    std::string PinCheckFailure(const Qx::Kel::Trace::PinList& disabled, const std::string& checkText);
    // The other channels back to what they run with, the global settings
    // back to the kept ones, this core out of the shared state.
    void Revert(const Qx::Kel::Trace::VantaRcvr::GlobalOptions& kept);

    TraceOperation& operation_;
    bool configured_ = false;
    std::string coreName_;
    bool needsConnectionSettings_ = false;
    std::string settingsPath_;
    Qx::Kel::Trace::TracePinMapper pinMapper_;
    std::vector<PinChoice> pinChoices_;
    int traceDataType_ = 0;
    std::map<std::string, int> pathToRow_;
    std::map<int, int> rowIndex_;
    bool noAdvanced_ = false;
    Qx::Kel::Trace::VantaRcvr::GlobalOptions globalOptions_;
    Qx::Kel::Trace::VantaRcvr::ChannelOptions options_;
};

}  // namespace TargetOperations
