// The manager of the high-speed capture receiver ("PYLH V2 Trace") for a
// trace operation's core. It decides whether the core can be traced through
// the receiver at all (the core's trace data type, a "pti" or "tpiu" trace
// port and pin maps of 1, 2 or 4 data pins in the device database), offers
// four options (port width, buffer size, buffer type, synchronisation), keeps
// them in the core's channel settings file "TraceCntrl-<core>-PYLHV2STM.xml"
// and configures the core's channel from that file when the operation is
// enabled. Host thread only, inside calls of its owner.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "channel_settings.h"
#include "cpu_descriptor.h"
#include "trace_pin_mapper.h"
#include "trace_receiver_manager.h"

namespace TargetOperations {

// The trace data types of a core: an index into "None", "QX", "ARM", "STM",
// "SDTI".
constexpr int kTraceDataDsp = 1;
constexpr int kTraceDataArm = 2;
constexpr int kTraceDataSystemTrace = 3;

// The trace data type of the core the record describes: system trace for the
// Arm family's system-trace subfamily, else Arm or DSP by family. Throws
// Qx::Kel::Lumen::lumenToolsError "Could not determine Trace Data Type from
// CPUInfo." for any other family.
int ClassifyCore(const Qx::Kel::Trace::CpuDescriptor& cpu);

class RcvrMgrRIVO : public TraceReceiverManager {
public:
    // Loads the core's settings file and checks the device. Throws
    // Qx::Kel::Lumen::lumenToolsError with the reason when the receiver
    // cannot trace the core.
    explicit RcvrMgrRIVO(TraceOperation& owner);

    void RefreshProperties(IProperty* receiverNode) override;
    // Stops a recording under way first when this manager configured the
    // channel before. Any failure shows the applied options again.
    bool ConfigureReceiver() override;
    bool UnconfigureReceiver() override;
    TraceReceiverManager* Clone(TraceOperation* newOwner) override;

protected:
    ~RcvrMgrRIVO() override = default;

private:
    // The copy of Clone: the source's settings as both current and applied,
    // a pin mapper that has loaded no device.
    RcvrMgrRIVO(TraceOperation& owner, const RcvrMgrRIVO& source);

    void Build(IProperty& node);
    void ReadBack(IProperty& node);
    // The settings of the last successful configuration, shown again.
    void RestoreSettings();

    TraceOperation& operation_;
    bool configured_ = false;
    std::string settingsPath_;
    Qx::Kel::Trace::TracePinMapper pinMapper_;
    // The data-pin counts the device has a pin map for, ascending; only 1, 2
    // and 4 are offered.
    std::vector<std::uint32_t> supportedPinCounts_;
    Qx::Kel::Trace::RivoRcvr::ChannelSettings current_;
    Qx::Kel::Trace::RivoRcvr::ChannelSettings applied_;
    int traceDataType_ = 0;
    // Option name to option id, and option id to its row; rebuilt on every
    // build.
    std::map<std::string, int> pathToOption_;
    std::map<int, int> optionIndex_;
};

}  // namespace TargetOperations
