// Helpers for the column rules of the opcode spaces: key lists written as the
// row lists give them, and the parts of the names and formats of a row.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "opcode_records.h"
#include "opcode_table.h"

namespace q8xtesting {

// The keys of a list such as "9-23,56,58": single keys and ranges a-b.
inline std::set<int32_t> KeysOf(const std::string& list)
{
    std::set<int32_t> keys;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        const std::size_t dash = item.find('-');
        const int32_t first = std::stoi(item.substr(0, dash));
        const int32_t last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
        for (int32_t key = first; key <= last; ++key) {
            keys.insert(key);
        }
    }
    return keys;
}

// The names of a comma-separated list.
inline std::set<std::string> NamesOf(const std::string& list)
{
    std::set<std::string> names;
    std::istringstream items(list);
    for (std::string name; std::getline(items, name, ',');) {
        names.insert(name);
    }
    return names;
}

inline bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The operation of a row: its form name before the last underscore.
inline std::string OperationName(const q8x::OpcodeDescriptor& row)
{
    return row.formName.substr(0, row.formName.rfind('_'));
}

// The underscore-separated fields of an operand format, the prefix first
// (an empty format gives one empty field).
inline std::vector<std::string> FormatFields(const std::string& operandFormat)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t underscore; (underscore = operandFormat.find('_', start)) != std::string::npos;
         start = underscore + 1) {
        fields.push_back(operandFormat.substr(start, underscore - start));
    }
    fields.push_back(operandFormat.substr(start));
    return fields;
}

// The format fields of the operands by the common rule: a register operand's
// letter, the first v, r or d operand that is read marked with "x", and
// `constant` (the space's constant field) for each k operand.
inline std::vector<std::string> OperandFields(const std::string& kinds, const std::string& access,
                                              const std::string& constant)
{
    std::vector<std::string> fields;
    bool marked = false;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const char kind = kinds[i];
        if (kind == 'k') {
            fields.push_back(constant);
        } else if (!marked && access[i] == 'r' && std::string("vrd").find(kind) != std::string::npos) {
            fields.push_back(std::string("x") + kind);
            marked = true;
        } else {
            fields.push_back(std::string(1, kind));
        }
    }
    return fields;
}

// A value of one column for rows of a space: those whose key is in `keys`,
// or every row of the space when `keys` is null.
struct KeyedValue {
    const char* space;
    int32_t value;
    const char* keys;
};

// The values that the entries give the row under `key` of `space`: one
// when the lists name the row once, none when they leave it out.
template <std::size_t N>
std::vector<int32_t> ValuesAt(const KeyedValue (&entries)[N], const std::string& space, int32_t key)
{
    std::vector<int32_t> values;
    for (const KeyedValue& entry : entries) {
        if (space == entry.space && (entry.keys == nullptr || KeysOf(entry.keys).count(key) != 0)) {
            values.push_back(entry.value);
        }
    }
    return values;
}

// A value of one column for the rows named in a comma-separated list.
struct NamedValue {
    int32_t value;
    std::string names;
};

// The values that the entries give the row `variantName`: one when the lists
// name it once, none when they leave it out.
template <std::size_t N>
std::vector<int32_t> ValuesNamed(const NamedValue (&entries)[N], const std::string& variantName)
{
    std::vector<int32_t> values;
    for (const NamedValue& entry : entries) {
        if (NamesOf(entry.names).count(variantName) != 0) {
            values.push_back(entry.value);
        }
    }
    return values;
}

// The constant field of the k operands of a space's rows; a move of an
// unsigned constant (MVKU32) has one of its own.
struct ConstantField {
    const char* space;
    const char* field;
    const char* unsignedMove;
};

// The format the common rule gives a row of two, three or four operands:
// "D", "X" or "PS", then its operand fields with the space's constant field.
template <std::size_t N>
std::string CommonFormat(const ConstantField (&constants)[N], const std::string& space,
                         const q8x::OpcodeDescriptor& row)
{
    std::string constant;
    for (const ConstantField& entry : constants) {
        if (space == entry.space) {
            constant = OperationName(row) == "MVKU32" ? entry.unsignedMove : entry.field;
        }
    }
    const char* const prefixByCount[] = {"?", "?", "D", "X", "PS"};
    std::string format = prefixByCount[row.operandKinds.size() < 5 ? row.operandKinds.size() : 0];
    for (const std::string& field : OperandFields(row.operandKinds, row.operandAccess, constant)) {
        format += "_" + field;
    }
    return format;
}

// The format of a row of an extended two-source space (L2S_E, S2S_E) by the
// common rule, after `prefix`: one constant is "s5e32" ("u5e32" in the
// unsigned compares), two are "u6", "u6", three "u5", "u6", "u6"; the
// first v, r or d operand that `access` reads is marked.
inline std::string ExtendedTwoSourceFormat(const std::string& prefix, const q8x::OpcodeDescriptor& row,
                                           const std::string& access)
{
    const std::set<std::string> unsignedCompares = {"CMPGEUW", "CMPGEUD", "CMPGTUW", "CMPGTUD"};
    const std::string& kinds = row.operandKinds;
    const auto constantCount = std::count(kinds.begin(), kinds.end(), 'k');
    std::vector<std::string> constantFields = {"u5", "u6", "u6"};
    constantFields.erase(constantFields.begin(), constantFields.end() - constantCount);
    if (constantCount == 1) {
        constantFields[0] = unsignedCompares.count(OperationName(row)) != 0 ? "u5e32" : "s5e32";
    }
    std::string format = prefix;
    auto nextConstant = constantFields.begin();
    for (const std::string& field : OperandFields(kinds, access, "k")) {
        format += "_" + (field == "k" ? *nextConstant++ : field);
    }
    return format;
}

// The format and access of the rows of given operand kinds, and how many rows
// have them. A line with keys names those rows of its kinds only, and stands
// after the line of the other rows of its kinds.
struct KindsRow {
    const char* kinds;
    const char* keys;  // null: every other row of these kinds
    const char* format;
    const char* access;
    std::size_t rows;
};

template <std::size_t N>
void ExpectKindsGiveFormatAndAccess(const q8x::OpcodeTable& table, const std::string& space,
                                    const KindsRow (&kinds)[N])
{
    std::map<const KindsRow*, std::size_t> rowsSeen;
    for (const auto& [key, row] : table.Space(q8x::SpacePosition(space))) {
        SCOPED_TRACE(row.variantName);
        const KindsRow* found = nullptr;
        for (const KindsRow& line : kinds) {
            if (row.operandKinds == line.kinds && (line.keys == nullptr || KeysOf(line.keys).count(key) != 0)) {
                found = &line;
            }
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(row.operandFormat, found->format);
        EXPECT_EQ(row.operandAccess, found->access);
        ++rowsSeen[found];
    }
    for (const KindsRow& line : kinds) {
        EXPECT_EQ(rowsSeen[&line], line.rows) << line.kinds << " " << (line.keys ? line.keys : "");
    }
}

// A two-source space and its extended twin (L2S and L2S_E, S2S and S2S_E):
// no key below 9, none that the move tests take (64-71, 192-199), none in
// both, and `keyCount` keys in all.
inline void ExpectTwoSourceKeys(const q8x::OpcodeTable& table, const std::string& space, std::size_t keyCount)
{
    std::set<int32_t> keys;
    for (const std::string& name : {space, space + "_E"}) {
        for (const auto& [key, row] : table.Space(q8x::SpacePosition(name))) {
            EXPECT_TRUE(keys.insert(key).second) << key;
            EXPECT_GE(key, 9) << row.variantName;
            EXPECT_FALSE(key >= 64 && key <= 71) << row.variantName;
            EXPECT_FALSE(key >= 192 && key <= 199) << row.variantName;
        }
    }
    EXPECT_EQ(keys.size(), keyCount) << space;
}

}  // namespace q8xtesting
