// The target of a microcontroller's serial-wire output unit (Swo_0): the
// CoreSight TPIU used as an asynchronous serial-wire trace port, driven by
// the SWO_* driver (source/swo). The core's ITM-over-SWO route connects it,
// takes the core's ATB trace id from it (48 to 79), flushes it, bypasses
// its formatter and programs the prescaler the receiver settled on; it
// reaches these operations by casting the target to this class.
//
// A cell target of the SoC frame (soc_target_cell.h): connections are
// counted, the driver is opened through the debug access port's adapter at
// the component's base address and page, and a target destroyed while
// connected closes its driver. Its processor is the Arm family's; its
// source attributes read "0"; it keeps no trace settings.
#pragma once

#include <cstdint>
#include <string>

#include "soc_target_cell.h"
#include "swo.h"

namespace EvxTrace {
namespace Brisk {

class BriskDevice_t;

class TargetSwo_t final : public SocCommon::TargetCell_t<SwoState_t, SWO_open, SWO_close>,
                          public TraceConfig_t,
                          public SocCommon::CellModule_t {
public:
    // The device's lookup errors pass on.
    TargetSwo_t(BriskDevice_t* device, const std::string& name);

    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    // The Arm family with the component name.
    void _GetCpuInfo(CpuInfo_t& info) override;

    // The unit has no trace properties and no settings.
    void RefreshTraceProperties(TargetOperations::IProperty*) override;
    void AddTraceProperties(TargetOperations::IProperty*) override;
    void SetTraceConfiguration(QX_KEL::uConfig& settings) override;
    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;
    // "ZEL Source" and "ZEL_Protocol" read "0".
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;
    // Accepts any attribute and keeps nothing.
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;

    bool AllocateAtid(uint32_t& atid, std::string& error);
    // Ids outside 48 to 79 are ignored.
    void ReleaseAtid(uint32_t atid);

    // The operations below act on the connected unit; without a connection
    // the driver refuses the missing handle.
    bool Flush(std::string& error);
    // Serial-wire output bypasses the formatter.
    void DisableFormatter(std::string& error);
    // The prescaler is ACPR's 13 bits: above 8191 refused before any access.
    bool ConfigurePrescaler(uint32_t prescaler, std::string& error);

private:
    SocCommon::AtidPool_t atids_;
    char cpuName_[1024] = {};
};

}  // namespace Brisk
}  // namespace EvxTrace
