/*
 * Defines the constructor that fills one opcode descriptor, the row type kept in the opcode
 * table's maps, from thirteen arguments in a fixed order.
 */
#include "opcode_records.h"

namespace q8x {

// Neighbouring strings, integers and flags share a type, so swapped arguments still compile.
OpcodeDescriptor::OpcodeDescriptor(int32_t opId, const char* variantName, int32_t formId,
                                   const char* formName, const char* operandFormat,
                                   const char* operandKinds, const char* mnemonic,
                                   const char* operandAccess, int32_t opClass, uint8_t flag1,
                                   uint8_t flag2, uint8_t flag3, int32_t kindCode)
    : opId(opId), variantName(variantName), formId(formId), formName(formName),
      operandFormat(operandFormat), operandKinds(operandKinds), mnemonic(mnemonic),
      operandAccess(operandAccess), opClass(opClass), flag1(flag1), flag2(flag2), flag3(flag3),
      kindCode(kindCode)
{
}

}  // namespace q8x
