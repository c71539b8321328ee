// The two kinds of row of the vector-DSP opcode table: one instruction
// variant of an opcode space, and the memory access of one operation.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace q8x {

// One instruction variant, stored in its opcode space under the key that
// selects it. The decoder only asks whether a key is present; the columns are
// the table's data for whoever lists or checks it.
struct OpcodeDescriptor {
    OpcodeDescriptor() = default;
    OpcodeDescriptor(int32_t opId, const char* variantName, int32_t formId, const char* formName,
                     const char* operandFormat, const char* operandKinds, const char* mnemonic,
                     const char* operandAccess, int32_t opClass, uint8_t flag1, uint8_t flag2,
                     uint8_t flag3, int32_t kindCode);

    int32_t opId = 0;            // operation number, one per form name
    std::string variantName;     // "VADDB_VVV_L2S": form name in capitals and the space
    int32_t formId = 0;          // row number, unique over all rows
    std::string formName;        // "VADDB_vvv": operation and operand kinds
    std::string operandFormat;   // "X_xv_v_v": encoding class and one field per operand
    std::string operandKinds;    // "vvv": one letter per operand
    std::string mnemonic;        // "vaddb_vvv"
    std::string operandAccess;   // "rrw": r, w or x per operand
    int32_t opClass = 0;         // 0-7
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    uint8_t flag3 = 0;
    int32_t kindCode = 0;        // 0, 1 or 2
};

// The memory access of one load or store operation, stored under its opId.
// A plain 12-byte record, copied as bytes.
struct MemoryAccessInfo {
    MemoryAccessInfo() = default;
    MemoryAccessInfo(char kindLetter, uint8_t sizeCode, int32_t sizeBytes, uint8_t flag1,
                     uint8_t flag2, uint8_t flag3)
        : kindLetter(kindLetter), sizeCode(sizeCode), sizeBytes(sizeBytes), flag1(flag1),
          flag2(flag2), flag3(flag3)
    {
    }

    char kindLetter = 0;    // 'v', 'd', 'w', 'k', '0', 'm' or 'p'
    uint8_t sizeCode = 0;   // 0-3
    int32_t sizeBytes = 0;  // 1, 2, 4, ... 128
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    uint8_t flag3 = 0;
    char endLetter = 'p';   // always 'p'
};

static_assert(sizeof(MemoryAccessInfo) == 12, "a memory-access record is 12 bytes");
static_assert(std::is_trivially_copyable_v<MemoryAccessInfo>, "memory-access records copy as bytes");

}  // namespace q8x
