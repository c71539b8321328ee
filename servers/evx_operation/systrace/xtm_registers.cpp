/*
 * Turns a register offset into the name the register log shows: single registers are matched by
 * exact offset first, then the rows of numbered registers by range.
 */
#include "xtm_registers.h"

namespace XtmRegisters {

namespace {

struct NamedRegister {
    std::uint32_t offset;
    const char* name;
};

constexpr NamedRegister kSingleRegisters[] = {
    {0x000, "XTM CTCNL Reg"},      {0x020, "XTM CTSTMCNTL Reg"},  {0x024, "XTM CTSTMMSTID Reg"},
    {0x028, "XTM CTSTMINTVL Reg"}, {0x02C, "XTM CTSTMSELS0 Reg"}, {0x030, "XTM CTSTMSELS1 Reg"},
    {0x07C, "XTM CTNUMDBG Reg"},   {0x0F0, "XTM CTGNBL0 Reg"},    {0x0F8, "XTM CTGRST0 Reg"},
    {0x0FC, "XTM CTGRST1 Reg"},
};

// Rows of numbered registers, n = (offset - first) / 4.
struct NumberedRange {
    std::uint32_t first;
    std::uint32_t last;
    const char* word;
};

// Both ends are inclusive and registers lie 4 bytes apart. The number counts from the row's first
// offset: timer 0's interval at 0x044 gives (0x044 - 0x040) / 4 = 1, so it is logged as "XTM
// TINTVLR1 Reg".
constexpr NumberedRange kNumberedRegisters[] = {
    {0x040, 0x05C, "XTM TINTVLR"},
    {0x080, 0x09C, "XTM CTDBGSGL"},
    {0x100, 0x17C, "XTM CTCR"},
    {0x180, 0x1FC, "XTM CTCNTR"},
};

}  // namespace

std::string RegisterName(std::uint32_t offset)
{
    for (const NamedRegister& named : kSingleRegisters) {
        if (named.offset == offset) {
            return named.name;
        }
    }
    for (const NumberedRange& range : kNumberedRegisters) {
        if (offset >= range.first && offset <= range.last) {
            return std::string(range.word) + std::to_string((offset - range.first) / 4) + " Reg";
        }
    }
    return "Unknown register";
}

}  // namespace XtmRegisters
