// The type codes of the buffer and formatter modules: the type text of a
// module's device definition, compared without regard to case, gives the
// module type and the device type the modules consult where their behaviour
// differs (the end-marker repair, the block read of the buffer, the release).
#pragma once

namespace Qx {
namespace Kel {
namespace Trace {

struct ModuleTypeRow {
    const char* typeText;
    int moduleType;
    int deviceType;
};

// The vector-DSP core's own buffer: module type 0, device type 4.
constexpr const char* kVectorDspBufferType = "QXVETB";

constexpr ModuleTypeRow kModuleTypes[] = {
    {"ETB11", 1, 1},
    {"CS_ETB", 2, 2},
    {"QXETB", 3, 3},
    {"DTF", 4, 0},
    {"VELL5DTF", 5, 0},
    {"RADTF", 6, 0},
    {"STM", 7, 0},
    {"CS_TBR", 8, 6},
    {kVectorDspBufferType, 0, 4},
};

// Any other non-empty type text.
constexpr ModuleTypeRow kOtherModuleType = {"", 0, 0};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
