// The effect handlers: from a word whose opcode space is known, and the
// extension words of its packet so far, what the word does.
#include "opcode_table.h"
#include "word_fields.h"

namespace q8x {

namespace {

// Condition code of a 4-bit condition field: 0 unconditional, 1-12 the two
// codes of each of six condition registers, 13 for fields naming none.
constexpr int32_t kConditionOfField[16] = {0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13};
// Condition code of the 2-bit condition field of the scalar loads and stores.
constexpr int32_t kConditionOfTwoBitField[4] = {1, 2, 3, 0};

int32_t Condition(uint32_t source, int first)
{
    return kConditionOfField[Field(source, first, first + 3)];
}

// The first source's code, or the fallback's when the first gives 0 (a 13
// stands: it names no register, but it is not "unconditional").
int32_t OrElse(int32_t first, int32_t fallback)
{
    return first != 0 ? first : fallback;
}

// Units of a pair: bit 1 of the word chooses unit 1 (clear) or 2 (set).
int32_t PairUnit(uint32_t word)
{
    return (word & 0x2) != 0 ? 2 : 1;
}

// The D unit of a D-unit arithmetic word: bits 1-6 are 30 for unit 1, 62 for unit 2.
int32_t ArithmeticDUnit(uint32_t word)
{
    return Field(word, 1, 6) == 30 ? 1 : 2;
}

// The D unit of a load word: bits 1-4 are 6 for unit 1, 10 for unit 2.
int32_t LoadDUnit(uint32_t word)
{
    return Field(word, 1, 4) == 6 ? 1 : 2;
}

// The lowest bit of the 4-bit field of unit 1 and of unit 2 within a
// condition-extension word.
struct UnitFields {
    int unit1;
    int unit2;
};
constexpr UnitFields kLUnitFields{28, 24};  // conditionExtension0
constexpr UnitFields kSUnitFields{20, 16};  // conditionExtension0
constexpr UnitFields kDUnitFields{12, 8};   // conditionExtension0, also lookup table, streams, stores
constexpr UnitFields kMUnitFields{28, 24};  // conditionExtension1
constexpr UnitFields kNUnitFields{12, 8};   // conditionExtension1
constexpr int kCUnitField = 20;             // conditionExtension1
constexpr int kBranchField = 16;            // conditionExtension1, branches and the P unit

void Set(InstructionEffect& effect, int32_t kind, int32_t condition, int32_t unitNumber,
         uint32_t cycles = 1, uint64_t target = 0)
{
    effect.kind = kind;
    effect.condition = condition;
    effect.cycles = cycles;
    effect.target = target;
    effect.unitNumber = unitNumber;
}

// The effect of a word executed by `unit` of a pair: its condition from the
// unit's field of the extension word, else (when that gives 0) the
// fallback's code; 0 for no fallback.
void SetUnitEffect(InstructionEffect& effect, int32_t kind, uint32_t extension, const UnitFields& fields,
                   int32_t unit, int32_t fallback = 0)
{
    const int32_t condition = Condition(extension, unit == 1 ? fields.unit1 : fields.unit2);
    Set(effect, kind, OrElse(condition, fallback), unit);
}

// A relative branch's target: the 64-byte block that holds the word plus the
// displacement (a `width`-bit two's-complement word count) times 4. All in
// unsigned 64-bit arithmetic: a target below 0 wraps.
uint64_t RelativeTarget(uint64_t address, uint64_t displacement, int width)
{
    const uint64_t sign = uint64_t{1} << (width - 1);
    const uint64_t extended = (displacement ^ sign) - sign;
    return (address & ~uint64_t{0x3F}) + (extended << 2);
}

}  // namespace

void OpcodeTable::EffectRelativeBranchNc(uint32_t word, InstructionEffect& effect, uint64_t address)
{
    Set(effect, EffectKind::BranchRelative, Condition(conditionExtension1, kBranchField), 0, 1,
        RelativeTarget(address, Field(word, 8, 31), 24));
}

void OpcodeTable::EffectRelativeBranch(uint32_t word, InstructionEffect& effect, uint64_t address)
{
    uint64_t target = 0;
    if ((word & (1u << 27)) == 0) {
        target = RelativeTarget(address, Field(word, 8, 26), 19);
    } else {
        // The constant-extension word carries the upper 27 bits of a 46-bit displacement.
        const uint64_t upper = Field(constantExtension0, 5, 31);
        target = RelativeTarget(address, (upper << 19) | Field(word, 8, 26), 46);
    }
    Set(effect, EffectKind::BranchRelative,
        OrElse(Condition(conditionExtension1, kBranchField), Condition(word, 28)), 0, 1, target);
}

void OpcodeTable::EffectOtherBranch(uint32_t word, InstructionEffect& effect)
{
    const uint32_t key = Field(word, 10, 13);
    const bool isReturn = key == 3 || key == 4;  // RET__BRO, RETS__BRO
    Set(effect, isReturn ? EffectKind::BranchIndirect : EffectKind::Sequential,
        OrElse(Condition(conditionExtension1, kBranchField), Condition(word, 28)), 0);
}

void OpcodeTable::EffectCUnit(uint32_t, InstructionEffect& effect)
{
    Set(effect, EffectKind::Sequential, Condition(conditionExtension1, kCUnitField), 0);
}

void OpcodeTable::EffectCUnitMove(uint32_t word, InstructionEffect& effect)
{
    Set(effect, EffectKind::Sequential,
        OrElse(Condition(conditionExtension1, kCUnitField), Condition(word, 20)), 0);
}

void OpcodeTable::EffectPUnit(uint32_t, InstructionEffect& effect)
{
    Set(effect, EffectKind::Sequential, Condition(conditionExtension1, kBranchField), 0);
}

void OpcodeTable::EffectLUnit(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Sequential, conditionExtension0, kLUnitFields, PairUnit(word));
}

void OpcodeTable::EffectLUnitMove(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Sequential, conditionExtension0, kLUnitFields, PairUnit(word),
                  Condition(word, 20));
}

void OpcodeTable::EffectSUnitOneSource(uint32_t word, InstructionEffect& effect)
{
    const uint32_t key = Field(word, 20, 25) * 8 + Field(word, 5, 7);
    const bool isBranch = key == 32 || key == 34;  // BA_D_S1S, CALLA_D_S1S
    SetUnitEffect(effect, isBranch ? EffectKind::BranchIndirect : EffectKind::Sequential, conditionExtension0,
                  kSUnitFields, PairUnit(word));
}

void OpcodeTable::EffectSUnitTwoSource(uint32_t word, InstructionEffect& effect)
{
    const bool isReturn = Field(word, 5, 13) == 352;  // RETE_DD_S2S
    SetUnitEffect(effect, isReturn ? EffectKind::BranchIndirect : EffectKind::Sequential, conditionExtension0,
                  kSUnitFields, PairUnit(word));
}

void OpcodeTable::EffectSUnit(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Sequential, conditionExtension0, kSUnitFields, PairUnit(word));
}

void OpcodeTable::EffectSUnitMove(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Sequential, conditionExtension0, kSUnitFields, PairUnit(word),
                  Condition(word, 20));
}

void OpcodeTable::EffectMUnit(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Sequential, conditionExtension1, kMUnitFields, PairUnit(word));
}

void OpcodeTable::EffectMUnitMove(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Sequential, conditionExtension1, kMUnitFields, PairUnit(word),
                  Condition(word, 20));
}

void OpcodeTable::EffectNUnit(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Sequential, conditionExtension1, kNUnitFields, PairUnit(word));
}

void OpcodeTable::EffectLookupTable(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Sequential, conditionExtension0, kDUnitFields, PairUnit(word));
}

void OpcodeTable::EffectStreamControl(uint32_t word, InstructionEffect& effect)
{
    const uint32_t key = Field(word, 5, 9);
    int32_t kind = EffectKind::Sequential;
    if (key == 1 || key == 9) {  // SEOPEN_DKV_SE, SEOPENSC_DKK_SE
        kind = EffectKind::StreamOpen;
    } else if (key == 8) {  // SERSTR_KKV_SE
        kind = EffectKind::StreamRestore;
    }
    SetUnitEffect(effect, kind, conditionExtension0, kDUnitFields, PairUnit(word));
}

void OpcodeTable::EffectStore(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Store, conditionExtension0, kDUnitFields, PairUnit(word));
}

void OpcodeTable::EffectScalarStore(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Store, conditionExtension0, kDUnitFields, PairUnit(word),
                  kConditionOfTwoBitField[Field(word, 8, 9)]);
}

void OpcodeTable::EffectDUnitArithmetic(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Sequential, conditionExtension0, kDUnitFields, ArithmeticDUnit(word));
}

void OpcodeTable::EffectScalarLoad(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Load, conditionExtension0, kDUnitFields, LoadDUnit(word),
                  kConditionOfTwoBitField[Field(word, 10, 11)]);
}

void OpcodeTable::EffectVectorLoad(uint32_t word, InstructionEffect& effect)
{
    SetUnitEffect(effect, EffectKind::Load, conditionExtension0, kDUnitFields, LoadDUnit(word));
}

void OpcodeTable::EffectUnitless(uint32_t word, InstructionEffect& effect)
{
    uint32_t cycles = 1;
    switch (Field(word, 14, 18)) {
    case 0:  // NOP_K_UNL: the count of cycles minus 1
        cycles = Field(word, 20, 25) + 1;
        break;
    case 1:  // IDLE__UNL: holds its packet until something wakes the core
        cycles = 0xFFFFFFFFu;
        break;
    default:
        break;
    }
    Set(effect, EffectKind::Sequential, 0, 0, cycles);
}

void OpcodeTable::SetConditionExtension0(uint32_t word, InstructionEffect& effect)
{
    conditionExtension0 = word;
    Set(effect, EffectKind::Extension, 0, 0, 0);
}

void OpcodeTable::SetConditionExtension1(uint32_t word, InstructionEffect& effect)
{
    conditionExtension1 = word;
    Set(effect, EffectKind::Extension, 0, 0, 0);
}

void OpcodeTable::SetConstantExtension(uint32_t word, InstructionEffect& effect)
{
    if ((word & 0x1F) == 23) {
        constantExtension0 = word;
    } else {
        constantExtension1 = word;
    }
    Set(effect, EffectKind::Extension, 0, 0, 0);
}

}  // namespace q8x
