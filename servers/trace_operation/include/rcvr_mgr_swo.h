// The manager of the serial-wire output ("SWO Trace") for a trace operation's
// core: trace that the debug probe forwards to the host over one of its COM
// ports. It keeps the core's options in the receiver's own options file
// "TraceCntrl-<core>-SWO.xml" (Qx::Kel::Trace::SerlineRcvr::ChannelOptionsHandler
// of the serial-wire receiver, which reads the same file when the channel is
// configured), offers the ports of the probe it finds through ProbeCaps4's
// board file, records the probe's firmware version that the outside
// swo_dataclient library tells, and configures the core's channel from the
// file when the operation is enabled. Every read-back of the host's values
// writes the file. Host thread only, inside calls of its owner.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "options_file_manager.h"
#include "serline_channel_options.h"

namespace TargetOperations {

// What the probe's board file says of its ECOM connection: the lines after
// the first that begin with a blank, "ecom_drvr" or "pod_drvr" the driver (at
// most 99 characters), "ecom_port" the port (its first 31 characters read as
// a C number: decimal, 0x hexadecimal or 0 octal); the last such line wins.
struct EcomConnection {
    static constexpr std::size_t kDriverLimit = 99;
    static constexpr std::size_t kPortTextLimit = 31;

    std::string driver;
    std::int32_t port = 0;
};
void ReadEcomConnection(std::FILE* boardFile, EcomConnection& connection);

class RcvrMgrSWO : public OptionListManager<Qx::Kel::Trace::SerlineRcvr::ChannelOptions,
                                            &Qx::Kel::Trace::SerlineRcvr::ChannelOptions::label> {
public:
    // Finds the probe and its firmware (neither ever fails the manager) and
    // loads the core's options file; a file without the eight options each
    // once leaves the defaults in use, and without a file the defaults are
    // written at once.
    explicit RcvrMgrSWO(TraceOperation& owner);

    // A manager for the new owner with this manager's options as its own and
    // as the applied ones, not configured.
    TraceReceiverManager* Clone(TraceOperation* newOwner) override;

protected:
    ~RcvrMgrSWO() override = default;

private:
    RcvrMgrSWO(TraceOperation& owner, const RcvrMgrSWO& source);

    // The probe kind from the board file's ECOM driver.
    void DetectProbe(const std::string& core);
    // The firmware version the data client tells for the ECOM connection;
    // "unknown" when there is none to ask.
    std::string FirmwareVersion() const;
    // The eight options each once, in id order, else the defaults.
    Qx::Kel::Trace::SerlineRcvr::ChannelOptionsList Complete(Qx::Kel::Trace::SerlineRcvr::ChannelOptionsList loaded);

    std::vector<ShownOption> ShownOptions() override;
    void AfterRead() override;
    void WriteOptions() override;

    Qx::Kel::Trace::SerlineRcvr::ChannelOptionsHandler optionsHandler_;
    // PRESCALAR and CLKFREQ are "Auto": worked out at every build.
    bool prescalerAuto_ = false;
    bool clockAuto_ = false;
    // Construction only: 0 the PYLNxx family, 1 the PYLL probe, 2 any.
    std::uint32_t probeKind_ = Qx::Kel::Trace::SerlineRcvr::kSwoProbeKindNeither;
    EcomConnection ecom_;
};

}  // namespace TargetOperations
