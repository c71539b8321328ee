// Where each opcode space of the vector-DSP opcode table sits, and the order
// in which the generated filler fills them. Shared by the table, its
// classifier and the filler's generator, which resolves the space names of
// the row table through it at build time.
#pragma once

#include <stdexcept>
#include <string_view>

namespace q8x {

// Position 0 holds the memory-access table; positions 1-75 the opcode spaces.
constexpr int kTablePositions = 76;
constexpr int kMemoryAccessPosition = 0;

// The space at each position, named by the suffix of its rows' variant
// names. 25, 36 and 55 hold no space and keep their places empty.
inline constexpr std::string_view kSpaceAtPosition[kTablePositions] = {
    /*  0 */ "",              "BRK",           "BRKNC",         "BRO",           "CSTX",
    /*  5 */ "CREGZ",         "C1S",           "C1S_E",         "C2S",           "C2S_E",
    /* 10 */ "C3SP",          "C3SP_E",        "C2SM",          "C1SM",          "C2S_MV",
    /* 15 */ "C2SDUP",        "L1S",           "L1S_E",         "L2S",           "L2S_E",
    /* 20 */ "L3SP",          "L3SP_E",        "L2S_MV",        "L2S_MVK",       "L2S_MVKNC",
    /* 25 */ "",              "L2S_MVKNC_S64", "S1S",           "S1S_E",         "S2S",
    /* 30 */ "S2S_E",         "S3SP",          "S3SP_E",        "S2S_MV",        "S2S_MVK",
    /* 35 */ "S2S_MVKNC",     "",              "S2S_MVKNC_S64", "M1S",           "M2S",
    /* 40 */ "M2S_E",         "M3SP",          "M3SP_E",        "M2S_MV",        "M2S_MVK",
    /* 45 */ "M2S_MVKNC",     "N2S",           "N2SE",          "N2S_MV",        "P1S",
    /* 50 */ "P2S",           "UNL",           "D2S",           "D2SE",          "D2SDUP",
    /* 55 */ "",              "D2SS",          "D2SSA_MV",      "D2SSA",         "D2SSA_E",
    /* 60 */ "D2SSA_ADDKPC",  "D2SUNPK",       "SE",            "LUT",           "STPRED",
    /* 65 */ "ST2S",          "ST2S_P",        "ST2SS",         "ST2SE",         "ST2SE_P",
    /* 70 */ "ST2SPCK",       "ST2SPCK_P",     "ST2S_K0",       "ST2S_S27",      "ST2SS_K0",
    /* 75 */ "ST2SS_S27",
};

// The order the filler takes the spaces in: by name in byte order, the two
// extension-word spaces last. The memory-access table follows them all.
inline constexpr std::string_view kSpacesInFillOrder[] = {
    "BRK",           "BRKNC",         "BRO",           "C1S",           "C1SM",
    "C1S_E",         "C2S",           "C2SDUP",        "C2SM",          "C2S_E",
    "C2S_MV",        "C3SP",          "C3SP_E",        "D2S",           "D2SDUP",
    "D2SE",          "D2SS",          "D2SSA",         "D2SSA_ADDKPC",  "D2SSA_E",
    "D2SSA_MV",      "D2SUNPK",       "L1S",           "L1S_E",         "L2S",
    "L2S_E",         "L2S_MV",        "L2S_MVK",       "L2S_MVKNC",     "L2S_MVKNC_S64",
    "L3SP",          "L3SP_E",        "LUT",           "M1S",           "M2S",
    "M2S_E",         "M2S_MV",        "M2S_MVK",       "M2S_MVKNC",     "M3SP",
    "M3SP_E",        "N2S",           "N2SE",          "N2S_MV",        "P1S",
    "P2S",           "S1S",           "S1S_E",         "S2S",           "S2S_E",
    "S2S_MV",        "S2S_MVK",       "S2S_MVKNC",     "S2S_MVKNC_S64", "S3SP",
    "S3SP_E",        "SE",            "ST2S",          "ST2SE",         "ST2SE_P",
    "ST2SPCK",       "ST2SPCK_P",     "ST2SS",         "ST2SS_K0",      "ST2SS_S27",
    "ST2S_K0",       "ST2S_P",        "ST2S_S27",      "STPRED",        "UNL",
    "CSTX",          "CREGZ",
};

// The position of a named space, or 0 when no space has that name. Used in
// constant expressions, so a misspelt name in a table fails to compile.
constexpr int FindSpacePosition(std::string_view name)
{
    for (int position = 1; position < kTablePositions; ++position) {
        if (!name.empty() && kSpaceAtPosition[position] == name) {
            return position;
        }
    }
    return 0;
}

constexpr int SpacePosition(std::string_view name)
{
    const int position = FindSpacePosition(name);
    if (position == 0) {
        throw std::invalid_argument("no opcode space of that name");
    }
    return position;
}

constexpr bool IsOpcodeSpace(int position)
{
    return position > 0 && position < kTablePositions && !kSpaceAtPosition[position].empty();
}

static_assert(sizeof(kSpacesInFillOrder) / sizeof(kSpacesInFillOrder[0]) == 72,
              "every opcode space has its place in the fill order");

}  // namespace q8x
