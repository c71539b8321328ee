// What the table makes of one word, decoded alone, in terms a table of
// cases can state.
#pragma once

#include <gtest/gtest.h>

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

// A word and what it must decode to on its own.
struct SpaceCase {
    const char* what;
    uint32_t word;
    const char* variantName;  // "invalid": no space accepts the word
    int32_t kind;
    int32_t condition;
    uint32_t cycles;
    int32_t unitNumber;
};

inline void ExpectOutcomes(const SpaceCase* begin, const SpaceCase* end)
{
    q8x::OpcodeTable table;
    for (const SpaceCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->what);
        const WordOutcome outcome = DecodeAlone(table, c->word);
        EXPECT_EQ(outcome.variantName, c->variantName);
        if (outcome.variantName != "invalid") {
            EXPECT_EQ(outcome.kind, c->kind);
            EXPECT_EQ(outcome.condition, c->condition);
            EXPECT_EQ(outcome.cycles, c->cycles);
            EXPECT_EQ(outcome.unitNumber, c->unitNumber);
        }
    }
}

}  // namespace q8xtesting
