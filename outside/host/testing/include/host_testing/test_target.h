// A host target for the tests, as the debugger hands one to an operation
// server's export: a core with a processor descriptor of any name length (or
// no descriptor at all) and a power state (or none). It records the buffer
// sizes its name was read with, so a test sees the reader grow its buffer.
// A name that does not fit is refused, or copied as far as it fits, without
// a terminator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostTarget.h"

namespace HostTesting {

class TestTarget : public TargetOperations::IHostTarget {
public:
    // A core of that name; without a name the target has no descriptor.
    explicit TestTarget(std::optional<std::string> coreName, std::uint32_t cpuId = 0);
    TestTarget(const TestTarget&) = delete;
    TestTarget& operator=(const TestTarget&) = delete;
    ~TestTarget() = default;

    // The power state GetPowerState(1) answers from now on; none answers
    // null.
    void SetPowerState(std::optional<int> state);

    // From now on a name that does not fit the buffer fills all of it, with
    // no terminator, and the read answers -1 all the same.
    void FillBufferWithLongName() { descriptor_.fillsBuffer = true; }

    // The buffer sizes of the name reads, in order.
    const std::vector<int>& NameReadSizes() const { return descriptor_.readSizes; }

    void GetProcessorDescriptor(TargetOperations::IProcessorDescriptor** descriptor) override;
    std::uint32_t GetCpuId() override { return cpuId_; }
    std::int32_t GetValue() override { return 0; }
    TargetOperations::IPowerState* GetPowerState(int kind) override;

private:
    class Descriptor : public TargetOperations::IProcessorDescriptor {
    public:
        std::uint32_t GetIdWord() override { return 0; }
        std::uint32_t GetProcessorId() override { return cpuId; }
        int GetName(char* buffer, int size) override;

        std::string name;
        std::uint32_t cpuId = 0;
        bool fillsBuffer = false;
        std::vector<int> readSizes;
    };

    class PowerState : public TargetOperations::IPowerState {
    public:
        int GetState() override { return state; }

        int state = 0;
    };

    const bool hasDescriptor_;
    const std::uint32_t cpuId_;
    Descriptor descriptor_;
    std::optional<PowerState> powerState_;
};

}  // namespace HostTesting
