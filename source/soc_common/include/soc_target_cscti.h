// The target of a cross-trigger interface: cross-trigger infrastructure of
// the CTI kind, which the device's cross-trigger manager finds among the
// targets and drives through XTriggerInfra_t. It maps one trigger line onto
// a channel, or a channel onto a trigger line, acknowledges trigger outputs
// and reads the trigger and channel states. It takes part in no trace route
// and runs no jobs.
//
// Connections are counted; programming connects on its own when needed, and
// that connection counts like any other. The channel count is 4 until the
// first connection reads the interface's own, which it keeps afterwards.
// Channel 3 is refused while the device keeps it out of use
// (DeviceBase_t::IsCtiChannel3Reserved). Each platform derives its own
// class, which gives it the platform's row: the class's name in the log
// records and how it connects.
#pragma once

#include <cstdint>
#include <string>

#include "cscti.h"
#include "soc_target_cell.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace SocCommon {

struct CsCtiRow_t {
    // "EvxTrace::<platform>::TargetCsCti_t".
    const char* className;
    CellKind_t kind;
};

class TargetCsCti_t : public TargetCellBase_t, public XTriggerInfra_t {
public:
    // The infrastructure kind of a CoreSight cross-trigger interface.
    static constexpr int32_t kCsCtiInfraType = 1;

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

protected:
    // Throws the device's std::runtime_error for a component the SoC lacks.
    TargetCsCti_t(SocDevice_t* device, const std::string& name, const CsCtiRow_t& row);

private:
    using StatusQuery = int (*)(cscti_state* handle, uint32_t index, bool* active);

    // The driver is opened here rather than through TargetCell_t, since its
    // open also gives the channel and trigger counts.
    int OpenDriver(IpTargetAccess_t* const* record) override;
    bool CloseDriver() override;
    bool DriverOpen() const override;

    // One status query, logged under the operation's name.
    bool QueryStatus(const char* operation, StatusQuery query, const char* registerName, int32_t index, bool& active);

    const CsCtiRow_t& row_;
    cscti_state* handle_ = nullptr;
    uint32_t channels_ = 4;
};

}  // namespace SocCommon
}  // namespace EvxTrace
