// The debug registers the Arm core resources reach by register id, and the
// list of open Arm debug systems.
//
// A core resource turns a register id into the register's name when the
// target adapter reaches registers by name, or into its offset from the
// core's debug base address when it reaches them as memory. Ids run from 0
// without gaps; an id at or past the end of its table is an error of the
// resource's lookup.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

struct arm_register_info {
    const char* name;
    std::uint32_t offset;
};

// Armv7-R core debug registers, read by arm_core_base for arm_core_R5F.
inline const std::map<std::uint32_t, arm_register_info>& arm_core_base_register_table =
    *new std::map<std::uint32_t, arm_register_info>{
    // id, {name, offset}
    {0,    {"DBGDIDR",     0x000}},
    {1,    {"DBGWFAR",     0x018}},
    {2,    {"DBGVCR",      0x01C}},
    {3,    {"DBGECR",      0x024}},
    {4,    {"DBGDSCCR",    0x028}},
    {5,    {"DBGDTRRXext", 0x080}},
    {6,    {"DBGDSCRext",  0x088}},
    {7,    {"DBGDTRTXext", 0x08C}},
    {8,    {"DBGDRCR",     0x090}},
    {9,    {"DBGPCSR",     0x0A0}},
    {10,   {"DBGCIDSR",    0x0A4}},
    {11,   {"DBGBVR0",     0x100}},
    {12,   {"DBGBVR1",     0x104}},
    {13,   {"DBGBVR2",     0x108}},
    {14,   {"DBGBVR3",     0x10C}},
    {15,   {"DBGBVR4",     0x110}},
    {16,   {"DBGBVR5",     0x114}},
    {17,   {"DBGBVR6",     0x118}},
    {18,   {"DBGBVR7",     0x11C}},
    {19,   {"DBGBCR0",     0x140}},
    {20,   {"DBGBCR1",     0x144}},
    {21,   {"DBGBCR2",     0x148}},
    {22,   {"DBGBCR3",     0x14C}},
    {23,   {"DBGBCR4",     0x150}},
    {24,   {"DBGBCR5",     0x154}},
    {25,   {"DBGBCR6",     0x158}},
    {26,   {"DBGBCR7",     0x15C}},
    {27,   {"DBGWVR0",     0x180}},
    {28,   {"DBGWVR1",     0x184}},
    {29,   {"DBGWVR2",     0x188}},
    {30,   {"DBGWVR3",     0x18C}},
    {31,   {"DBGWVR4",     0x190}},
    {32,   {"DBGWVR5",     0x194}},
    {33,   {"DBGWVR6",     0x198}},
    {34,   {"DBGWVR7",     0x19C}},
    {35,   {"DBGWCR0",     0x1C0}},
    {36,   {"DBGWCR1",     0x1C4}},
    {37,   {"DBGWCR2",     0x1C8}},
    {38,   {"DBGWCR3",     0x1CC}},
    {39,   {"DBGWCR4",     0x1D0}},
    {40,   {"DBGWCR5",     0x1D4}},
    {41,   {"DBGWCR6",     0x1D8}},
    {42,   {"DBGWCR7",     0x1DC}},
    {43,   {"DBGOSLAR",    0x300}},
    {44,   {"DBGOSLSR",    0x304}},
    {45,   {"DBGOSSRR",    0x308}},
    {46,   {"DBGPRCR",     0x310}},
    {47,   {"DBGPRSR",     0x314}},
};

// Armv7 core debug registers, read by arm_core_A15.
inline const std::map<std::uint32_t, arm_register_info>& arm_core_A15_register_table =
    *new std::map<std::uint32_t, arm_register_info>{
    // id, {name, offset}
    {0,    {"DBGDIDR",  0x000}},
    {1,    {"DBGDSCR",  0x088}},
    {2,    {"DBGBVR0",  0x100}},
    {3,    {"DBGBVR1",  0x104}},
    {4,    {"DBGBVR2",  0x108}},
    {5,    {"DBGBVR3",  0x10C}},
    {6,    {"DBGBVR4",  0x110}},
    {7,    {"DBGBVR5",  0x114}},
    {8,    {"DBGBCR0",  0x140}},
    {9,    {"DBGBCR1",  0x144}},
    {10,   {"DBGBCR2",  0x148}},
    {11,   {"DBGBCR3",  0x14C}},
    {12,   {"DBGBCR4",  0x150}},
    {13,   {"DBGBCR5",  0x154}},
    {14,   {"DBGWVR0",  0x180}},
    {15,   {"DBGWVR1",  0x184}},
    {16,   {"DBGWVR2",  0x188}},
    {17,   {"DBGWVR3",  0x18C}},
    {18,   {"DBGWCR0",  0x1C0}},
    {19,   {"DBGWCR1",  0x1C4}},
    {20,   {"DBGWCR2",  0x1C8}},
    {21,   {"DBGWCR3",  0x1CC}},
    {22,   {"DBGBXVR0", 0x250}},
    {23,   {"DBGBXVR1", 0x254}},
    {24,   {"DBGLAR",   0xFB0}},
    {25,   {"DBGLSR",   0xFB4}},
};

// Armv8 external debug registers, read by arm_core_A53.
inline const std::map<std::uint32_t, arm_register_info>& arm_core_A53_register_table =
    *new std::map<std::uint32_t, arm_register_info>{
    // id, {name, offset}
    {0,    {"EDWAR",    0x030}},
    {1,    {"EDSCR",    0x088}},
    {2,    {"EDFR0",    0xD28}},
    {3,    {"DBGBVR0",  0x400}},
    {4,    {"DBGBVR1",  0x410}},
    {5,    {"DBGBVR2",  0x420}},
    {6,    {"DBGBVR3",  0x430}},
    {7,    {"DBGBVR4",  0x440}},
    {8,    {"DBGBVR5",  0x450}},
    {9,    {"DBGBCR0",  0x408}},
    {10,   {"DBGBCR1",  0x418}},
    {11,   {"DBGBCR2",  0x428}},
    {12,   {"DBGBCR3",  0x438}},
    {13,   {"DBGBCR4",  0x448}},
    {14,   {"DBGBCR5",  0x458}},
    {15,   {"DBGWVR0",  0x800}},
    {16,   {"DBGWVR1",  0x810}},
    {17,   {"DBGWVR2",  0x820}},
    {18,   {"DBGWVR3",  0x830}},
    {19,   {"DBGWCR0",  0x808}},
    {20,   {"DBGWCR1",  0x818}},
    {21,   {"DBGWCR2",  0x828}},
    {22,   {"DBGWCR3",  0x838}},
};

struct arm_debug_system_t;

// The open Arm debug systems, one per handle of the ARM_DEBUG_* API, in the
// order they were opened. The handle numbers come from the API's own
// counter. Empty when the library is loaded.
inline std::vector<arm_debug_system_t*>& arm_system_list()
{
    static std::vector<arm_debug_system_t*>& list = *new std::vector<arm_debug_system_t*>;
    return list;
}
