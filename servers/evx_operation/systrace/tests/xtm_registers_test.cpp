// The XTM module's register names: fixed ones, numbered ones in decimal
// (the number rounded down within a word), and what the block does not name.
#include <gtest/gtest.h>

#include <cstdint>

#include "xtm_registers.h"

namespace {

TEST(XtmRegisters, EachOffsetHasItsName)
{
    const struct {
        std::uint32_t offset;
        const char* name;
    } rows[] = {
        {0x000, "XTM CTCNL Reg"},      {0x030, "XTM CTSTMSELS1 Reg"},  {0x07C, "XTM CTNUMDBG Reg"},
        {0x0F0, "XTM CTGNBL0 Reg"},    {0x0FC, "XTM CTGRST1 Reg"},     {0x040, "XTM TINTVLR0 Reg"},
        {0x044, "XTM TINTVLR1 Reg"},   {0x05C, "XTM TINTVLR7 Reg"},    {0x09C, "XTM CTDBGSGL7 Reg"},
        {0x108, "XTM CTCR2 Reg"},      {0x17C, "XTM CTCR31 Reg"},      {0x18C, "XTM CTCNTR3 Reg"},
        {0x18E, "XTM CTCNTR3 Reg"},    {0x1FC, "XTM CTCNTR31 Reg"},    {0x200, "Unknown register"},
        {0x004, "Unknown register"},   {0x060, "Unknown register"},    {0xFFFFFFFF, "Unknown register"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.offset);
        EXPECT_EQ(XtmRegisters::RegisterName(row.offset), row.name);
    }
}

TEST(XtmRegisters, TheProgrammedRegistersAreNamed)
{
    EXPECT_EQ(XtmRegisters::RegisterName(XtmRegisters::TimerInterval(0)), "XTM TINTVLR1 Reg");
    EXPECT_EQ(XtmRegisters::RegisterName(XtmRegisters::RouterEvent(3)), "XTM CTDBGSGL3 Reg");
    EXPECT_EQ(XtmRegisters::RegisterName(XtmRegisters::CounterControl(5)), "XTM CTCR5 Reg");
    EXPECT_EQ(XtmRegisters::RegisterName(XtmRegisters::CounterValue(5)), "XTM CTCNTR5 Reg");
    EXPECT_EQ(XtmRegisters::RegisterName(XtmRegisters::kRouterCount), "XTM CTNUMDBG Reg");
}

}  // namespace
