// Helpers for the column rules of the opcode spaces: key lists written as the
// row lists give them, and the parts of the names and formats of a row.
#pragma once

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "opcode_records.h"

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

}  // namespace q8xtesting
