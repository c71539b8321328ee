// The debugger host's processor numbering, as far as the core debug-resource
// APIs and the simulated SoCs use it: one place for both, so that what the
// simulation reports is what the APIs recognise.
//
// A processor description (Qx::Kel::Lumen::ProcessorInfo) gives a packed
// descriptor and a processor number. The descriptor holds the processor
// family in bits 31..22 and the kind in (descriptor >> 10) & 0xEFF (the mask
// leaves bit 8 of the kind out); its processor number is family * 100 +
// kind. An eight-digit processor number reads as family * 100000 + kind *
// 1000 + the core's index.
#pragma once

#include <cstdint>

namespace TargetOperations {

// The family of the Arm cores the APIs serve: an eight-digit processor
// number 112KKnnn names Arm core kind KK (core nnn of that kind), and so does
// a descriptor whose family is 112, with its kind.
constexpr uint32_t kArmCoreFamily = 112;

// The processor numbers (descriptor family * 100 + kind) of the debug access
// ports through which the trace macrocells are reached as memory: 603 is the
// simulated SoCs' CsDap_0; no simulated SoC has a 602.
constexpr uint32_t kDebugPortProcessorNumbers[2] = {602, 603};

constexpr uint32_t DescriptorFamily(uint32_t descriptor)
{
    return descriptor >> 22;
}

constexpr uint32_t DescriptorKind(uint32_t descriptor)
{
    return (descriptor >> 10) & 0xEFF;
}

// family * 100 + kind.
constexpr uint32_t DescriptorProcessorNumber(uint32_t descriptor)
{
    return DescriptorFamily(descriptor) * 100 + DescriptorKind(descriptor);
}

// The descriptor of a processor number family * 100 + kind (a kind below
// 100), with the target-type bits 0.
constexpr uint32_t ProcessorNumberDescriptor(uint32_t processorNumber)
{
    return (processorNumber / 100) << 22 | (processorNumber % 100) << 10;
}

constexpr bool IsDebugPortProcessorNumber(uint32_t processorNumber)
{
    return processorNumber == kDebugPortProcessorNumbers[0] || processorNumber == kDebugPortProcessorNumbers[1];
}

// The eight-digit number of core index (below 1000) of an Arm core kind
// (below 100).
constexpr uint32_t ArmCoreProcessorNumber(uint32_t coreKind, uint32_t index)
{
    return kArmCoreFamily * 100000 + coreKind * 1000 + index;
}

static_assert(DescriptorProcessorNumber(ProcessorNumberDescriptor(603)) == 603, "the numbering round-trips");
static_assert(ArmCoreProcessorNumber(13, 2) == 11213002, "112KKnnn");

}  // namespace TargetOperations
