// The serial-wire receiver's options: their ids and the table of rows the
// options reader builds its records from, and which a host that offers the
// receiver's options reads. Constant data, complete before any code of the
// module runs; every module that includes it has its own copy.
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

// Option ids, which are also the rows' indexes; eSWO_NONE is no option and
// the end row's id.
enum eSwoOption : uint32_t {
    eSWO_RCVRFWVER = 0,
    eSWO_ENCODING = 1,
    eSWO_PRESCALAR = 2,
    eSWO_PRESCALARVAL = 3,
    eSWO_CLKFREQ = 4,
    eSWO_CLKFREQVAL = 5,
    eSWO_COMPORT = 6,
    eSWO_TS_PRESCALAR = 7,
    eSWO_NONE = 8,
};

// How a host offers an option (displayKind): 0 on/off, 1 or 2 a choice from
// the values, 5 free text; any other value is not shown.
constexpr uint32_t kSwoDisplayChoice = 1;
constexpr uint32_t kSwoDisplayFreeText = 5;
constexpr uint32_t kSwoDisplayHidden = 6;

// The probe kind of a row until the reader writes the one it reads for.
constexpr uint32_t kSwoProbeKindNeither = 2;

// One option. The value-list text is split at "," into the option's values;
// for PRESCALARVAL and CLKFREQVAL it is the prompt of a free-text option, and
// the empty text of COMPORT makes the reader list the probe's COM ports.
struct SwoOptionRow {
    uint32_t id;
    uint8_t extraFlag2;
    uint32_t kindCode;
    const char* key;
    const char* label;
    const char* group;
    const char* values;
    uint8_t advanced;
    uint32_t displayKind;
    uint8_t extraFlag1;
    uint32_t probeKind;
};

constexpr int kSwoOptionRowCount = 9;

// The rows in id order; the last one ends the table.
inline constexpr SwoOptionRow kSwoOptionRows[kSwoOptionRowCount] = {
    // id                 extraFlag2 kindCode key             label                   group            values             advanced displayKind          extraFlag1 probeKind
    {eSWO_RCVRFWVER,      0,         8,       "RCVRFWVER",    "",                     "SWO Selection", "",                0,       kSwoDisplayHidden,   0,         kSwoProbeKindNeither},
    {eSWO_ENCODING,       1,         8,       "ENCTYPE",      "Encoding Type",        "SWO Selection", "UART",            0,       kSwoDisplayChoice,   0,         kSwoProbeKindNeither},
    {eSWO_PRESCALAR,      0,         8,       "PRESCALAR",    "Prescalar",            "SWO Selection", "Auto,Manual",     0,       kSwoDisplayChoice,   0,         kSwoProbeKindNeither},
    {eSWO_PRESCALARVAL,   1,         2,       "PRESCALARVAL", "",                     "SWO Selection", "Prescalar value", 0,       kSwoDisplayFreeText, 0,         kSwoProbeKindNeither},
    {eSWO_CLKFREQ,        1,         1,       "CLKFREQ",      "Target Clk Frequency", "UART Options",  "Auto,Manual",     0,       kSwoDisplayChoice,   0,         kSwoProbeKindNeither},
    {eSWO_CLKFREQVAL,     1,         4,       "CLKFREQVAL",   "",                     "UART Options",  "Frequency in Hz", 0,       kSwoDisplayFreeText, 0,         kSwoProbeKindNeither},
    {eSWO_COMPORT,        1,         1,       "COMPORT",      "COM Port Number",      "UART Options",  "",                0,       kSwoDisplayChoice,   0,         kSwoProbeKindNeither},
    {eSWO_TS_PRESCALAR,   0,         8,       "TSPRESCALAR",  "Resolution",           "Timestamping",  "1,4,16,64",       0,       kSwoDisplayChoice,   0,         kSwoProbeKindNeither},
    {eSWO_NONE,           0,         8,       "",             "",                     "",              "",                0,       kSwoDisplayHidden,   0,         kSwoProbeKindNeither},
};

// The module's own table, whose probe-kind fields the options reader writes
// before each use; the rest stays as kSwoOptionRows gives it.
inline SwoOptionRow SwoOptionTable[kSwoOptionRowCount] = {
    kSwoOptionRows[0], kSwoOptionRows[1], kSwoOptionRows[2], kSwoOptionRows[3], kSwoOptionRows[4],
    kSwoOptionRows[5], kSwoOptionRows[6], kSwoOptionRows[7], kSwoOptionRows[8],
};

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
