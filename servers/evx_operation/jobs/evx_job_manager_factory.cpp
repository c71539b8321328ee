#include "evx_job_manager_factory.h"

#include <cstring>

#include "HostTarget.h"
#include "evx_arm_job_manager_interface.h"

namespace TargetOperations {

namespace {

constexpr int kNameBufferSize = 256;

}  // namespace

JobManagerInterface* CreateJobManagerInterface(IHostTarget* target, bool arm)
{
    IProcessorDescriptor* descriptor = nullptr;
    if (target != nullptr) {
        target->GetProcessorDescriptor(&descriptor);
    }
    // Zeroed, so that a descriptor that writes nothing leaves no stray bytes
    // for a name.
    char name[kNameBufferSize] = {};
    const char* cpuName = kDummyCpuName;
    if (descriptor != nullptr) {
        // The answer does not matter: a name ends within the buffer or is
        // unusable.
        descriptor->GetName(name, kNameBufferSize);
        if (std::memchr(name, '\0', sizeof name) != nullptr) {
            cpuName = name;
        }
    }
    if (arm) {
        return new ARMJobManagerInterface(cpuName);
    }
    return new JobManagerInterface(cpuName);
}

}  // namespace TargetOperations
