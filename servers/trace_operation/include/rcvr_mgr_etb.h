// The manager of the on-chip embedded trace buffer ("ETB") for a trace
// operation's core. It keeps the core's options in the receiver's own options
// file "TraceCntrl-<core>-ETB.xml" (Qx::Kel::Trace::ChannelOptionsHandler of
// the on-chip receiver, which reads the same file when the channel is
// configured), shows them below the receiver node and configures the core's
// channel from the file when the operation is enabled.
//
// The options of both core families are kept; an Arm core shows the Arm
// advanced options, any other core the DSP ones, and both show the options
// that serve either (the buffer's kind, type, address and size). Host thread
// only, inside calls of its owner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "etb_options.h"
#include "options_file_manager.h"

namespace TargetOperations {

class RcvrMgrETB
    : public OptionListManager<Qx::Kel::Trace::ChannelOption, &Qx::Kel::Trace::ChannelOption::displayName> {
public:
    // Loads the core's options file; without one the defaults are written at
    // once. A file that cannot be read leaves the defaults in use and the
    // file as it is.
    explicit RcvrMgrETB(TraceOperation& owner);

    // A manager for the new owner with this manager's options as its own and
    // as the applied ones, not configured.
    TraceReceiverManager* Clone(TraceOperation* newOwner) override;

    // Whether a core of that CPU number is an Arm core: the hundred numbers
    // from the Arm family's number times 100 on.
    static bool IsArmCoreId(std::uint32_t cpuId);

protected:
    ~RcvrMgrETB() override = default;

private:
    RcvrMgrETB(TraceOperation& owner, const RcvrMgrETB& source);

    std::vector<ShownOption> ShownOptions() override;
    void WriteOptions() override;

    Qx::Kel::Trace::ChannelOptionsHandler optionsHandler_;
    bool isArmCore_ = false;
    // ETBTYPE is "Remote-Memory", DSP_STALLCPU is "1": worked out at every
    // build.
    bool remoteMemory_ = false;
    bool stallCpu_ = false;
};

}  // namespace TargetOperations
