// What the core targets (DSP and Arm alike, of every SoC platform) share to
// reach their debug blocks: the access bundle over a component's target
// adapter, and the text of a driver result code, which the cell targets
// (soc_target_cell.h) report too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "target_access.h"

namespace EvxTrace {

class DeviceBase_t;

namespace SocCommon {

// A new bundle over the target adapter of the component with that id, on the
// page; null with the reason in error when the device is not a SoC device
// (SocDevice_t), the component has no adapter or memory runs out. The texts
// name the device's database ("... in the corvane2 database"). Throws
// nothing.
std::unique_ptr<TargetAccess_t> CreateTargetAccess(DeviceBase_t* device, int32_t componentId, uint8_t page,
                                                   std::string& error);

// The text of a driver result code, read into a buffer of the call's own.
void GetDriverErrorText(int32_t code, std::string& text);
// True for the driver result 0; otherwise the code's text goes into error.
bool DriverCallSucceeded(int32_t result, std::string& error);

}  // namespace SocCommon

// The third-generation platform's code names them as before.
namespace Corvane3 {
using SocCommon::CreateTargetAccess;
using SocCommon::DriverCallSucceeded;
using SocCommon::GetDriverErrorText;
}  // namespace Corvane3

}  // namespace EvxTrace
