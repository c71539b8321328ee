#include "cores/a32_runner.h"

namespace EmuTgtLinkSimulation {

namespace {

struct Flags {
    bool n = false;
    bool z = false;
    bool c = false;
    bool v = false;
};

bool ConditionHolds(uint32_t condition, const Flags& flags)
{
    switch (condition) {
    case 0x0: return flags.z;
    case 0x1: return !flags.z;
    case 0x2: return flags.c;
    case 0x3: return !flags.c;
    case 0x4: return flags.n;
    case 0x5: return !flags.n;
    case 0x6: return flags.v;
    case 0x7: return !flags.v;
    case 0x8: return flags.c && !flags.z;
    case 0x9: return !flags.c || flags.z;
    case 0xA: return flags.n == flags.v;
    case 0xB: return flags.n != flags.v;
    case 0xC: return !flags.z && flags.n == flags.v;
    case 0xD: return flags.z || flags.n != flags.v;
    default: return true;  // AL, and the unconditional space
    }
}

// The immediate of a data processing instruction: 8 bits rotated right by
// twice the rotation field.
uint32_t Immediate(uint32_t instruction)
{
    const uint32_t value = instruction & 0xFF;
    const uint32_t rotation = 2 * ((instruction >> 8) & 0xF);
    return rotation == 0 ? value : (value >> rotation) | (value << (32 - rotation));
}

Flags Subtraction(uint32_t left, uint32_t right)
{
    const uint32_t result = left - right;
    Flags flags;
    flags.n = (result >> 31) != 0;
    flags.z = result == 0;
    flags.c = left >= right;
    flags.v = (((left ^ right) & (left ^ result)) >> 31) != 0;
    return flags;
}

Flags Addition(uint32_t left, uint32_t right)
{
    const uint32_t result = left + right;
    Flags flags;
    flags.n = (result >> 31) != 0;
    flags.z = result == 0;
    flags.c = result < left;
    flags.v = ((~(left ^ right) & (left ^ result)) >> 31) != 0;
    return flags;
}

}  // namespace

A32Run A32Runner::Run(uint32_t pc, std::vector<uint32_t> registers, const ReadWord& read, unsigned maxInstructions)
{
    registers.resize(15, 0);
    A32Run run;
    run.start = pc;
    Flags flags;
    for (unsigned executed = 0; executed < maxInstructions; ++executed) {
        const uint32_t instruction = read(pc);
        const uint32_t condition = instruction >> 28;
        const bool holds = ConditionHolds(condition, flags);
        if ((instruction & 0x0E000000) == 0x0A000000 && condition != 0xF) {
            // B and BL: the offset counts words from the instruction after
            // next.
            const int32_t offset = static_cast<int32_t>(instruction << 8) >> 6;
            const uint32_t target = pc + 8 + static_cast<uint32_t>(offset);
            run.branches.push_back(holds);
            if (holds && target == pc) {
                run.idle = true;
                return run;
            }
            if (holds && (instruction & 0x01000000) != 0) {
                registers[14] = pc + 4;
            }
            pc = holds ? target : pc + 4;
            continue;
        }
        if ((instruction & 0x0E000000) == 0x02000000 && holds) {
            const uint32_t opcode = (instruction >> 21) & 0xF;
            const bool setFlags = (instruction & 0x00100000) != 0;
            const uint32_t rn = (instruction >> 16) & 0xF;
            const uint32_t rd = (instruction >> 12) & 0xF;
            const uint32_t operand = Immediate(instruction);
            const uint32_t left = rn < 15 ? registers[rn] : pc + 8;
            switch (opcode) {
            case 0x2:  // SUB
                if (setFlags) flags = Subtraction(left, operand);
                if (rd < 15) registers[rd] = left - operand;
                break;
            case 0x4:  // ADD
                if (setFlags) flags = Addition(left, operand);
                if (rd < 15) registers[rd] = left + operand;
                break;
            case 0xA:  // CMP (the encodings without S are hints, such as NOP)
                if (setFlags) flags = Subtraction(left, operand);
                break;
            case 0xD:  // MOV
                if (rd < 15) registers[rd] = operand;
                if (setFlags) {
                    flags.n = (operand >> 31) != 0;
                    flags.z = operand == 0;
                }
                break;
            default:
                break;
            }
        }
        pc += 4;
    }
    return run;
}

}  // namespace EmuTgtLinkSimulation
