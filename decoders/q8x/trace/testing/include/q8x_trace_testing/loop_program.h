// A small vector-DSP program of real instruction encodings, for the tests
// and benchmarks that decode trace through the real opcode table:
//
//   0x1000  LDW_MR_D2SS  (load through D1)  || VABSB_VV_S1S
//   0x1008  B_K_BRK 0x1000                    (relative branch back)
//   0x100C  VABSB_VV_S1S                      (after the loop)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace q8xtesting {

constexpr uint64_t kLoopStart = 0x1000;
constexpr uint64_t kLoopBranch = 0x1008;
constexpr uint64_t kLoopExit = 0x100C;
constexpr uint32_t kLoopLoadWord = 0x00000D4D;    // load through D1, the packet goes on
constexpr uint32_t kLoopVectorWord = 0x00000024;  // sequential, ends its packet
constexpr uint32_t kLoopBranchWord = 0x0000005E;  // relative branch to the 64-byte block's start

// The program's bytes from kLoopStart, little-endian.
std::vector<uint8_t> LoopProgramBytes();

// The PC trace of the program going round the loop: an alignment sequence
// and a PC sync at kLoopStart (sync ids 1, 2, ... as the core counts them),
// then `branchBytesPerSync` bytes of taken branch decisions (eight rounds of
// the loop each), again and again until the trace holds at least
// `minimumBytes` bytes; a last alignment and sync end it.
std::vector<uint8_t> LoopTrace(std::size_t minimumBytes, int branchBytesPerSync);

}  // namespace q8xtesting
