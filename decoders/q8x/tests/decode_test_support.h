// What the table makes of one word, decoded alone, in terms a table of
// cases can state.
#pragma once

#include <stdexcept>
#include <string>

#include "opcode_table.h"

namespace q8xtesting {

struct WordOutcome {
    std::string variantName;  // "invalid" when no space accepts the word
    int32_t kind = 0;
    int32_t condition = 0;
    uint32_t cycles = 0;
    int32_t unitNumber = 0;
};

inline WordOutcome DecodeAlone(q8x::OpcodeTable& table, uint32_t word)
{
    WordOutcome outcome;
    const q8x::WordClass found = table.ClassifyWord(word);
    if (found.kind != q8x::WordClass::Kind::Found) {
        outcome.variantName = found.kind == q8x::WordClass::Kind::Invalid ? "invalid" : "extension";
        return outcome;
    }
    outcome.variantName = table.FindDescriptor(found.position, found.key)->second.variantName;
    table.ClearExtensionWords();
    q8x::InstructionEffect effect;
    table.DecodeInstruction(word, effect, 0);
    outcome.kind = effect.kind;
    outcome.condition = effect.condition;
    outcome.cycles = effect.cycles;
    outcome.unitNumber = effect.unitNumber;
    return outcome;
}

}  // namespace q8xtesting
