// The one place where a job manager interface is made: the operation server
// asks for the Arm form on an Arm core, the system-trace sub-operations
// always for the DSP form.
#pragma once

#include "evx_job_manager_interface.h"

namespace TargetOperations {

class IHostTarget;

// The name an interface registers under when the target's processor gives
// none it can use.
inline constexpr const char* kDummyCpuName = "DummyCPU";

// A new interface, the Arm form when arm is set, else the DSP form, for the
// processor name of the target's descriptor; kDummyCpuName when the target
// (or its descriptor) is missing or the name does not end within 256 bytes.
// The caller holds its one reference. What the constructor throws passes.
JobManagerInterface* CreateJobManagerInterface(IHostTarget* target, bool arm);

}  // namespace TargetOperations
