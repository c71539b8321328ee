// A descriptor's thirteen columns as the row table writes them, so that a
// row compares with a table line or a literal list in one step.
#pragma once

#include <string>
#include <vector>

#include "opcode_records.h"

namespace q8xtesting {

inline std::vector<std::string> Columns(const q8x::OpcodeDescriptor& row)
{
    return {std::to_string(row.opId),   row.variantName,           std::to_string(row.formId),
            row.formName,               row.operandFormat,         row.operandKinds,
            row.mnemonic,               row.operandAccess,         std::to_string(row.opClass),
            std::to_string(row.flag1),  std::to_string(row.flag2), std::to_string(row.flag3),
            std::to_string(row.kindCode)};
}

}  // namespace q8xtesting
