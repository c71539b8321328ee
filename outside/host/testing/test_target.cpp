#include "host_testing/test_target.h"

#include <cstring>

namespace HostTesting {

TestTarget::TestTarget(std::optional<std::string> coreName, std::uint32_t cpuId)
    : hasDescriptor_(coreName.has_value()), cpuId_(cpuId)
{
    descriptor_.name = coreName.value_or("");
    descriptor_.cpuId = cpuId;
}

void TestTarget::SetPowerState(std::optional<int> state)
{
    if (state) {
        powerState_.emplace();
        powerState_->state = *state;
    } else {
        powerState_.reset();
    }
}

void TestTarget::GetProcessorDescriptor(TargetOperations::IProcessorDescriptor** descriptor)
{
    if (descriptor != nullptr) {
        *descriptor = hasDescriptor_ ? &descriptor_ : nullptr;
    }
}

TargetOperations::IPowerState* TestTarget::GetPowerState(int kind)
{
    return kind == 1 && powerState_ ? &*powerState_ : nullptr;
}

int TestTarget::Descriptor::GetName(char* buffer, int size)
{
    readSizes.push_back(size);
    if (buffer == nullptr || size < 0) {
        return -1;
    }
    if (name.size() >= static_cast<std::size_t>(size)) {
        if (fillsBuffer) {
            std::memcpy(buffer, name.data(), static_cast<std::size_t>(size));
        }
        return -1;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<int>(name.size());
}

}  // namespace HostTesting
