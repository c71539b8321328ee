// What the resources of one analysis system share beyond their own images:
// registers that several resource objects program together, each owning a
// part. The analysis system owns one of these and hands each resource that
// needs it a reference at construction, so that two CPUs' systems in one
// process never write each other's parts.
#pragma once

#include <cstdint>

namespace LumenArm {

struct AnalysisSystemState {
    // The trigger-control register: the 3-bit groups of the trigger
    // controls allocated, and the register's id, which is never looked up
    // by name.
    uint32_t triggerImage = 0;
    uint32_t triggerRegisterId = 0;
};

}  // namespace LumenArm
