// A simulated Arm core running A32 code from its memory, as far as its trace
// unit needs: the branches it takes or passes. It executes the data
// processing instructions with an immediate operand (AND, EOR, SUB, RSB,
// ADD, ADC, SBC, RSC, TST, TEQ, CMP, CMN, ORR, MOV, BIC, MVN, with or without
// setting the flags; the hints such as NOP do nothing) and the branches (B,
// BL, conditional or not); every other instruction runs as if it did
// nothing. A run ends at a branch to itself (the program's idle loop) or once
// it has executed its budget of instructions.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace EmuTgtLinkSimulation {

struct A32RunEnd {
    // The instructions executed, the idle branch included.
    uint64_t executed = 0;
    // Whether the run ended in a branch to itself.
    bool idle = false;
};

class A32Runner {
public:
    // The word of the core's memory at an address. The program does not
    // change while the core runs it, so a run reads each address of a small
    // program once.
    using ReadWord = std::function<uint32_t(uint32_t address)>;
    // Each branch the run meets, in order: whether it was taken and the
    // address the core goes on at.
    using OnBranch = std::function<void(bool taken, uint32_t next)>;

    // From pc with the registers r0 to r14 as given (missing ones read 0).
    static A32RunEnd Run(uint32_t pc, std::vector<uint32_t> registers, const ReadWord& read, uint64_t budget,
                         const OnBranch& onBranch);
};

}  // namespace EmuTgtLinkSimulation
