/*
 * Passes each operation on to the probe library with the handle read afresh from the owner's
 * variable, and returns the library's status as it came. The DC-DC operations first check the
 * controller kind, and NoOperation succeeds without touching the probe. Nothing is kept between
 * calls.
 */
#include "emulator_comm.h"

#include "last_error.h"
#include "pyll_access.h"

namespace Joulemark {

namespace {

// The kind of the DC-DC energy controller, the only one with such
// operations.
constexpr uint32_t kDcdcController = 1;
// What RestartDcdc sets the controller's supply to, in mV.
constexpr uint32_t kDcdcRestartMillivolts = 3300;

}  // namespace

int32_t EmulatorComm_PYLL::Start()
{
    return JM_Start(Probe());
}

int32_t EmulatorComm_PYLL::Stop()
{
    return JM_Stop(Probe());
}

int32_t EmulatorComm_PYLL::NoOperation()
{
    return 0;
}

int32_t EmulatorComm_PYLL::Calibrate(int32_t loadIndex, uint32_t* sum, uint32_t* count)
{
    return JM_Calibrate(Probe(), loadIndex, sum, count);
}

int32_t EmulatorComm_PYLL::Setup(uint32_t deviceKind, uint32_t samplingFrequency, uint32_t mode, uint8_t trigger)
{
    return JM_Setup(Probe(), deviceKind, samplingFrequency, mode, trigger);
}

int32_t EmulatorComm_PYLL::SetupRange(uint32_t range)
{
    return JM_Setup_Range(Probe(), range);
}

int32_t EmulatorComm_PYLL::SetupDig(uint32_t digital)
{
    return JM_Setup_Dig(Probe(), digital);
}

// For another kind *version is left unwritten, so callers must look at the status before they use
// it.
int32_t EmulatorComm_PYLL::GetDcdcVersion(uint32_t kind, uint32_t* version)
{
    return kind == kDcdcController ? JM_DCDC_GetMCUVersion(Probe(), version) : kNotOfferedByProbe;
}

int32_t EmulatorComm_PYLL::RestartDcdc(uint32_t kind)
{
    if (kind != kDcdcController) {
        return kNotOfferedByProbe;
    }
    const int32_t restarted = JM_DCDC_RestartMCU(Probe());
    // The supply is set only after a successful restart. A failed restart returns its own status
    // and leaves the voltage alone; otherwise the result is that of JM_DCDC_SetVcc.
    return restarted != 0 ? restarted : JM_DCDC_SetVcc(Probe(), kDcdcRestartMillivolts);
}

int32_t EmulatorComm_PYLL::PowerDownDcdc(uint32_t kind)
{
    return kind == kDcdcController ? JM_DCDC_PowerDownMCU(Probe()) : kNotOfferedByProbe;
}

int32_t EmulatorComm_PYLL::Cleanup()
{
    return JM_Cleanup(Probe());
}

int32_t EmulatorComm_PYLL::ProductTest(uint32_t test, uint32_t* result)
{
    return PYL_ProductTest(Probe(), test, result);
}

int32_t EmulatorComm_PYLL::ReadDataPort(void* buffer, uint32_t bufferBytes, int32_t* bytesRead)
{
    return PYL_ReadDataPort(Probe(), buffer, bufferBytes, bytesRead);
}

// The version is zeroed before the call, so it holds 0 if the library fails without writing it;
// the pointer must not be null.
int32_t EmulatorComm_PYLL::GetHardwareVersion(uint32_t* version)
{
    *version = 0;
    // Only receives the firmware version that PYL_Version reports alongside, and is then dropped.
    uint32_t firmware = 0;
    return PYL_Version(Probe(), &firmware, version);
}

}  // namespace Joulemark
