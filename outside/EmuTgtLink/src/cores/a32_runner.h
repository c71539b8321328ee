// A simulated Arm core running A32 code from its memory, as far as its trace
// unit needs: the branches it takes or passes. It executes the data
// processing instructions with an immediate operand that set or test
// registers (MOV, ADD, SUB, CMP, with or without setting the flags) and the
// branches (B, BL, conditional or not); every other instruction runs as if it
// did nothing. A run ends at a branch to itself (the program's idle loop) or
// after a bounded number of instructions.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace EmuTgtLinkSimulation {

struct A32Run {
    // The address of the first instruction.
    uint32_t start = 0;
    // Whether each branch the run met was taken, in order.
    std::vector<bool> branches;
    // Whether the run ended in a branch to itself.
    bool idle = false;
};

class A32Runner {
public:
    // The word of the core's memory at an address.
    using ReadWord = std::function<uint32_t(uint32_t address)>;

    static constexpr unsigned kMaxInstructions = 4096;

    // From pc with the registers r0 to r14 as given (missing ones read 0).
    static A32Run Run(uint32_t pc, std::vector<uint32_t> registers, const ReadWord& read,
                      unsigned maxInstructions = kMaxInstructions);
};

}  // namespace EmuTgtLinkSimulation
