// The target of a cross-trigger interface (DebugCellCsCti_n, CoreBayCsCti_n,
// ...): cross-trigger infrastructure of the CTI kind, which the device's
// cross-trigger manager finds among the targets and drives through
// XTriggerInfra_t. It maps one trigger line onto a channel, or a channel onto
// a trigger line, acknowledges trigger outputs and reads the trigger and
// channel states. It takes part in no trace route and runs no jobs.
//
// Connections are counted; programming connects on its own when needed, and
// that connection counts like any other. The channel count is 4 until the
// first connection reads the interface's own, which it keeps afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "cscti.h"
#include "target_cell.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetCsCti_t final : public TargetCellBase_t, public XTriggerInfra_t {
public:
    // The infrastructure kind of a CoreSight cross-trigger interface.
    static constexpr int32_t kCsCtiInfraType = 1;

    TargetCsCti_t(Corvane3Device_t* device, const std::string& name);
    ~TargetCsCti_t() override;

    int32_t GetXtrigInfraType() override;
    bool XtrigInfraConnect(std::string& error) override;
    int32_t GetXtrigInfraNumChannels(std::string& error) override;
    // Programming failures of the interface itself are logged and leave the
    // error text as it is.
    bool XtrigInfraProgram(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut,
                           std::string& error) override;
    bool XtrigAck(int32_t channel, int32_t triggerIndex, std::string& error) override;
    void XtrigInfraDisconnect() override;
    bool XtrigInfraReadRegisters() override;
    bool XtrigInfraIsTrigInActive(int32_t index, bool& active) override;
    bool XtrigInfraIsTrigOutActive(int32_t index, bool& active) override;
    bool XtrigInfraIsChannelInActive(int32_t index, bool& active) override;
    bool XtrigInfraIsChannelOutActive(int32_t index, bool& active) override;

private:
    using StatusQuery = int (*)(cscti_state* handle, uint32_t index, bool* active);

    // The driver is opened here rather than through TargetCell_t, since its
    // open also gives the channel and trigger counts.
    int OpenDriver(IpTargetAccess_t* const* record) override;
    void CloseDriver() override;
    bool DriverOpen() const override;

    // One status query; function names the operation in the log.
    bool QueryStatus(const char* function, StatusQuery query, const char* registerName, int32_t index, bool& active);

    cscti_state* handle_ = nullptr;
    uint32_t channels_ = 4;
};

}  // namespace Corvane3
}  // namespace EvxTrace
