// The Arm test decoder library (arm_test_library.cpp): the hooks an Arm
// decoder library defines, over the CPU table a test chooses and the
// scripted sample manager (decoder_testing/sample_manager_script.h).
#pragma once

#include "arm_decoder_tables.h"

namespace ArmDecoderTesting {

// The table the CPU-info filler reads; Cortex until a test chooses.
Qx::Kel::Trace::ArmCpuTable& TestCpuTable();

}  // namespace ArmDecoderTesting
