#include "thumb_interpreter.h"

namespace SimTargetModel {

namespace {

constexpr uint32_t kPc = 15;
constexpr uint32_t kN = 1u << 31;
constexpr uint32_t kZ = 1u << 30;
constexpr uint32_t kC = 1u << 29;
constexpr uint32_t kV = 1u << 28;

struct Sum {
    uint32_t value;
    bool carry;
    bool overflow;
};

// x + y + carry, with the carry out and the signed overflow.
Sum AddWithCarry(uint32_t x, uint32_t y, bool carryIn)
{
    const uint64_t unsignedSum = static_cast<uint64_t>(x) + y + (carryIn ? 1 : 0);
    const uint32_t value = static_cast<uint32_t>(unsignedSum);
    const bool overflow = ((~(x ^ y) & (x ^ value)) >> 31) != 0;
    return {value, (unsignedSum >> 32) != 0, overflow};
}

int32_t SignExtend(uint32_t value, uint32_t bits)
{
    const uint32_t sign = 1u << (bits - 1);
    return static_cast<int32_t>((value ^ sign) - sign);
}

// One instruction: the fields of its halfword, the state it changes.
class Instruction {
public:
    Instruction(ThumbState& state, CoreBus& bus, uint16_t halfword)
        : state_(state), bus_(bus), op_(halfword), pc_(state.r[kPc])
    {
    }

    Outcome Execute()
    {
        const Outcome outcome = Dispatch();
        if (outcome == Outcome::kRetired) {
            state_.r[kPc] = next_;
        }
        return outcome;
    }

private:
    uint32_t Bits(uint32_t high, uint32_t low) const { return (op_ >> low) & ((1u << (high - low + 1)) - 1); }
    // A register as an instruction reads it: PC is its address plus 4.
    uint32_t Reg(uint32_t index) const { return index == kPc ? pc_ + 4 : state_.r[index]; }
    bool Flag(uint32_t flag) const { return (state_.xpsr & flag) != 0; }

    void SetFlag(uint32_t flag, bool set) { state_.xpsr = set ? state_.xpsr | flag : state_.xpsr & ~flag; }
    void SetNZ(uint32_t result)
    {
        SetFlag(kN, (result >> 31) != 0);
        SetFlag(kZ, result == 0);
    }
    uint32_t SetNZCV(const Sum& sum)
    {
        SetNZ(sum.value);
        SetFlag(kC, sum.carry);
        SetFlag(kV, sum.overflow);
        return sum.value;
    }
    // A write to PC branches (bit 0, the Thumb bit, dropped).
    void WriteReg(uint32_t index, uint32_t value)
    {
        if (index == kPc) {
            next_ = value & ~1u;
        } else {
            state_.r[index] = value;
        }
    }

    Outcome Dispatch()
    {
        switch (op_ >> 11) {
        case 0x00:
        case 0x01:
        case 0x02:
            return ShiftImmediate();
        case 0x03:
            return AddSubtractThree();
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07:
            return ImmediateEight();
        case 0x08:
            return Bits(10, 10) == 0 ? DataProcessing() : HighRegisters();
        case 0x09:
            return LoadLiteral();
        case 0x0A:
        case 0x0B:
            return LoadStoreRegister();
        case 0x0C:
        case 0x0D:
        case 0x0E:
        case 0x0F:
            return LoadStoreImmediate(Bits(12, 12) != 0 ? 1 : 4);
        case 0x10:
        case 0x11:
            return LoadStoreImmediate(2);
        case 0x17:
            return Miscellaneous();
        case 0x1A:
        case 0x1B:
            return ConditionalBranch();
        case 0x1C:
            next_ = pc_ + 4 + SignExtend(Bits(10, 0) << 1, 12);
            return Outcome::kRetired;
        default:
            return Outcome::kUnsupported;
        }
    }

    // LSLS, LSRS, ASRS by an immediate (0 means 32 for the right shifts).
    Outcome ShiftImmediate()
    {
        const uint32_t kind = Bits(12, 11);
        const uint32_t amount = Bits(10, 6);
        const uint32_t value = state_.r[Bits(5, 3)];
        uint32_t result = value;
        if (kind == 0) {
            if (amount != 0) {
                SetFlag(kC, ((value >> (32 - amount)) & 1) != 0);
                result = value << amount;
            }
        } else {
            const uint32_t shift = amount == 0 ? 32 : amount;
            SetFlag(kC, ((value >> (shift - 1)) & 1) != 0);
            if (kind == 1) {
                result = shift == 32 ? 0 : value >> shift;
            } else {
                const bool negative = (value >> 31) != 0;
                result = shift == 32 ? (negative ? ~0u : 0) : static_cast<uint32_t>(static_cast<int32_t>(value) >> shift);
            }
        }
        state_.r[Bits(2, 0)] = result;
        SetNZ(result);
        return Outcome::kRetired;
    }

    // ADDS and SUBS of a register or a 3-bit immediate.
    Outcome AddSubtractThree()
    {
        const uint32_t operand = Bits(10, 10) != 0 ? Bits(8, 6) : state_.r[Bits(8, 6)];
        const uint32_t first = state_.r[Bits(5, 3)];
        const bool subtract = Bits(9, 9) != 0;
        state_.r[Bits(2, 0)] = SetNZCV(subtract ? AddWithCarry(first, ~operand, true) : AddWithCarry(first, operand, false));
        return Outcome::kRetired;
    }

    // MOVS, CMP, ADDS, SUBS with an 8-bit immediate.
    Outcome ImmediateEight()
    {
        const uint32_t target = Bits(10, 8);
        const uint32_t immediate = Bits(7, 0);
        const uint32_t value = state_.r[target];
        switch (Bits(12, 11)) {
        case 0:
            state_.r[target] = immediate;
            SetNZ(immediate);
            break;
        case 1:
            SetNZCV(AddWithCarry(value, ~immediate, true));
            break;
        case 2:
            state_.r[target] = SetNZCV(AddWithCarry(value, immediate, false));
            break;
        default:
            state_.r[target] = SetNZCV(AddWithCarry(value, ~immediate, true));
            break;
        }
        return Outcome::kRetired;
    }

    // The register ALU forms: Rdn = Rdn op Rm (NEGS: Rd = 0 - Rm).
    Outcome DataProcessing()
    {
        const uint32_t target = Bits(2, 0);
        const uint32_t left = state_.r[target];
        const uint32_t right = state_.r[Bits(5, 3)];
        uint32_t result = 0;
        bool writes = true;
        switch (Bits(9, 6)) {
        case 0x0:  // ANDS
            SetNZ(result = left & right);
            break;
        case 0x1:  // EORS
            SetNZ(result = left ^ right);
            break;
        case 0x5:  // ADCS
            result = SetNZCV(AddWithCarry(left, right, Flag(kC)));
            break;
        case 0x6:  // SBCS
            result = SetNZCV(AddWithCarry(left, ~right, Flag(kC)));
            break;
        case 0x8:  // TST
            SetNZ(left & right);
            writes = false;
            break;
        case 0x9:  // NEGS
            result = SetNZCV(AddWithCarry(~right, 0, true));
            break;
        case 0xA:  // CMP
            SetNZCV(AddWithCarry(left, ~right, true));
            writes = false;
            break;
        case 0xB:  // CMN
            SetNZCV(AddWithCarry(left, right, false));
            writes = false;
            break;
        case 0xC:  // ORRS
            SetNZ(result = left | right);
            break;
        case 0xD:  // MULS
            SetNZ(result = left * right);
            break;
        case 0xE:  // BICS
            SetNZ(result = left & ~right);
            break;
        case 0xF:  // MVNS
            SetNZ(result = ~right);
            break;
        default:  // the register shifts and rotation
            return Outcome::kUnsupported;
        }
        if (writes) {
            state_.r[target] = result;
        }
        return Outcome::kRetired;
    }

    // ADD, CMP and MOV of any two registers (no flags but CMP's); BX and BLX
    // are not in the set.
    Outcome HighRegisters()
    {
        const uint32_t target = (Bits(7, 7) << 3) | Bits(2, 0);
        const uint32_t source = Reg(Bits(6, 3));
        switch (Bits(9, 8)) {
        case 0:
            WriteReg(target, Reg(target) + source);
            return Outcome::kRetired;
        case 1:
            SetNZCV(AddWithCarry(Reg(target), ~source, true));
            return Outcome::kRetired;
        case 2:
            WriteReg(target, source);
            return Outcome::kRetired;
        default:
            return Outcome::kUnsupported;
        }
    }

    // LDR Rt, [PC, #imm8 x 4] from the word-aligned PC.
    Outcome LoadLiteral()
    {
        const uint32_t address = ((pc_ + 4) & ~3u) + Bits(7, 0) * 4;
        return Load(address, 4, Bits(10, 8));
    }

    // STR, STRH, STRB, LDR, LDRH, LDRB at Rn + Rm; the sign-extending loads
    // are not in the set.
    Outcome LoadStoreRegister()
    {
        static constexpr struct {
            uint32_t size;  // 0: not in the set
            bool load;
        } kForms[] = {{4, false}, {2, false}, {1, false}, {0, true}, {4, true}, {2, true}, {1, true}, {0, true}};
        const auto& form = kForms[Bits(11, 9)];
        if (form.size == 0) {
            return Outcome::kUnsupported;
        }
        const uint32_t address = state_.r[Bits(5, 3)] + state_.r[Bits(8, 6)];
        return form.load ? Load(address, form.size, Bits(2, 0)) : Store(address, form.size, state_.r[Bits(2, 0)]);
    }

    // STR/LDR, STRB/LDRB and STRH/LDRH at Rn + imm5 x size.
    Outcome LoadStoreImmediate(uint32_t size)
    {
        const uint32_t address = state_.r[Bits(5, 3)] + Bits(10, 6) * size;
        return Bits(11, 11) != 0 ? Load(address, size, Bits(2, 0)) : Store(address, size, state_.r[Bits(2, 0)]);
    }

    Outcome Load(uint32_t address, uint32_t size, uint32_t target)
    {
        uint32_t value = 0;
        if (!bus_.Load(address, size, value)) {
            return Outcome::kDataFault;
        }
        state_.r[target] = value;
        return Outcome::kRetired;
    }

    Outcome Store(uint32_t address, uint32_t size, uint32_t value)
    {
        const uint32_t mask = size == 4 ? ~0u : (1u << (8 * size)) - 1;
        return bus_.Store(address, size, value & mask) ? Outcome::kRetired : Outcome::kDataFault;
    }

    // BKPT and NOP; the other hints and IT are not in the set.
    Outcome Miscellaneous()
    {
        if (Bits(10, 8) == 6) {
            return Outcome::kBreakpoint;
        }
        return op_ == 0xBF00 ? Outcome::kRetired : Outcome::kUnsupported;
    }

    Outcome ConditionalBranch()
    {
        const uint32_t condition = Bits(11, 8);
        if (condition >= 14) {  // UDF and SVC
            return Outcome::kUnsupported;
        }
        if (ConditionHolds(condition)) {
            next_ = pc_ + 4 + SignExtend(Bits(7, 0) << 1, 9);
        }
        return Outcome::kRetired;
    }

    bool ConditionHolds(uint32_t condition) const
    {
        const bool n = Flag(kN);
        const bool z = Flag(kZ);
        const bool c = Flag(kC);
        const bool v = Flag(kV);
        bool holds = false;
        switch (condition >> 1) {
        case 0:
            holds = z;
            break;
        case 1:
            holds = c;
            break;
        case 2:
            holds = n;
            break;
        case 3:
            holds = v;
            break;
        case 4:
            holds = c && !z;
            break;
        case 5:
            holds = n == v;
            break;
        default:
            holds = !z && n == v;
            break;
        }
        // Odd conditions are the even ones' opposites.
        return (condition & 1) != 0 ? !holds : holds;
    }

    ThumbState& state_;
    CoreBus& bus_;
    const uint16_t op_;
    const uint32_t pc_;
    uint32_t next_ = pc_ + 2;
};

}  // namespace

Executed ExecuteOne(ThumbState& state, CoreBus& bus)
{
    uint32_t fetched = 0;
    if (!bus.Load(state.r[kPc], 2, fetched)) {
        return {Outcome::kFetchFault, 0};
    }
    const auto halfword = static_cast<uint16_t>(fetched);
    return {Instruction(state, bus, halfword).Execute(), halfword};
}

}  // namespace SimTargetModel
