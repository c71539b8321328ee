#include "q8x_trace_testing/loop_program.h"

namespace q8xtesting {

std::vector<uint8_t> LoopProgramBytes()
{
    std::vector<uint8_t> bytes;
    for (const uint32_t word : {kLoopLoadWord, kLoopVectorWord, kLoopBranchWord, kLoopVectorWord}) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    return bytes;
}

}  // namespace q8xtesting
