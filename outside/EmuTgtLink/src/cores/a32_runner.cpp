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

// The flags of a logical operation: N and Z of the result, C the carry out
// of the immediate's rotation (bit 31 of the operand when it rotated), V
// unchanged.
Flags Logical(Flags flags, uint32_t result, uint32_t instruction, uint32_t operand)
{
    flags.n = (result >> 31) != 0;
    flags.z = result == 0;
    if (((instruction >> 8) & 0xF) != 0) {
        flags.c = (operand >> 31) != 0;
    }
    return flags;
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

// left + right + carry in, with its flags.
Flags Addition(uint32_t left, uint32_t right, bool carry = false)
{
    const uint64_t wide = uint64_t{left} + right + (carry ? 1 : 0);
    const auto result = static_cast<uint32_t>(wide);
    Flags flags;
    flags.n = (result >> 31) != 0;
    flags.z = result == 0;
    flags.c = (wide >> 32) != 0;
    flags.v = ((~(left ^ right) & (left ^ result)) >> 31) != 0;
    return flags;
}

// One data processing instruction with an immediate operand, whose
// condition holds.
void DataProcessing(uint32_t instruction, uint32_t pc, std::vector<uint32_t>& registers, Flags& flags)
{
    const uint32_t opcode = (instruction >> 21) & 0xF;
    const bool setFlags = (instruction & 0x00100000) != 0;
    const uint32_t rn = (instruction >> 16) & 0xF;
    const uint32_t rd = (instruction >> 12) & 0xF;
    const uint32_t operand = Immediate(instruction);
    const uint32_t left = rn < 15 ? registers[rn] : pc + 8;
    // The compare and test encodings without S are other instructions
    // (hints such as NOP, MSR): nothing.
    const bool comparison = opcode >= 0x8 && opcode <= 0xB;
    if (comparison && !setFlags) {
        return;
    }
    uint32_t result = 0;
    Flags after = flags;
    switch (opcode) {
    case 0x0: result = left & operand; after = Logical(flags, result, instruction, operand); break;  // AND
    case 0x1: result = left ^ operand; after = Logical(flags, result, instruction, operand); break;  // EOR
    case 0x2: result = left - operand; after = Subtraction(left, operand); break;                   // SUB
    case 0x3: result = operand - left; after = Subtraction(operand, left); break;                   // RSB
    case 0x4: result = left + operand; after = Addition(left, operand); break;                      // ADD
    case 0x5: result = left + operand + flags.c; after = Addition(left, operand, flags.c); break;   // ADC
    case 0x6:                                                                                       // SBC
        result = left + ~operand + flags.c;
        after = Addition(left, ~operand, flags.c);
        break;
    case 0x7:  // RSC
        result = operand + ~left + flags.c;
        after = Addition(operand, ~left, flags.c);
        break;
    case 0x8: after = Logical(flags, left & operand, instruction, operand); break;  // TST
    case 0x9: after = Logical(flags, left ^ operand, instruction, operand); break;  // TEQ
    case 0xA: after = Subtraction(left, operand); break;                            // CMP
    case 0xB: after = Addition(left, operand); break;                               // CMN
    case 0xC: result = left | operand; after = Logical(flags, result, instruction, operand); break;   // ORR
    case 0xD: result = operand; after = Logical(flags, result, instruction, operand); break;          // MOV
    case 0xE: result = left & ~operand; after = Logical(flags, result, instruction, operand); break;  // BIC
    default: result = ~operand; after = Logical(flags, result, instruction, operand); break;          // MVN
    }
    if (setFlags) {
        flags = after;
    }
    if (!comparison && rd < 15) {
        registers[rd] = result;
    }
}

// The program's words as the run reads them, the last word read at each
// of 1024 word slots kept: a loop of a program of a few KiB reads the core's
// memory once an address.
class ProgramWords {
public:
    explicit ProgramWords(const A32Runner::ReadWord& read) : read_(read) {}

    uint32_t At(uint32_t address)
    {
        Slot& slot = slots_[(address >> 2) % kSlots];
        if (!slot.filled || slot.address != address) {
            slot = {address, read_(address), true};
        }
        return slot.word;
    }

private:
    struct Slot {
        uint32_t address = 0;
        uint32_t word = 0;
        bool filled = false;
    };
    static constexpr std::size_t kSlots = 1024;

    const A32Runner::ReadWord& read_;
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

}  // namespace

A32RunEnd A32Runner::Run(uint32_t pc, std::vector<uint32_t> registers, const ReadWord& read, uint64_t budget,
                         const OnBranch& onBranch)
{
    registers.resize(15, 0);
    ProgramWords program(read);
    A32RunEnd end;
    Flags flags;
    while (end.executed < budget) {
        const uint32_t instruction = program.At(pc);
        const uint32_t condition = instruction >> 28;
        const bool holds = ConditionHolds(condition, flags);
        ++end.executed;
        if ((instruction & 0x0E000000) == 0x0A000000 && condition != 0xF) {
            // B and BL: the offset counts words from the instruction after
            // next.
            const int32_t offset = static_cast<int32_t>(instruction << 8) >> 6;
            const uint32_t target = pc + 8 + static_cast<uint32_t>(offset);
            if (holds && (instruction & 0x01000000) != 0) {
                registers[14] = pc + 4;
            }
            const uint32_t next = holds ? target : pc + 4;
            onBranch(holds, next);
            if (holds && target == pc) {
                end.idle = true;
                return end;
            }
            pc = next;
            continue;
        }
        if ((instruction & 0x0E000000) == 0x02000000 && holds) {
            DataProcessing(instruction, pc, registers, flags);
        }
        pc += 4;
    }
    return end;
}

}  // namespace EmuTgtLinkSimulation
