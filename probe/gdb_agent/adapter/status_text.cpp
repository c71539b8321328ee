// The texts of the debugger driver's status codes, for the adapter's lines.
#include "adapter/gdb_ktf_adapter.h"

namespace PYL_GDB_AGENT {

namespace {

// One row pairs a numeric code with a string literal, so the text lives as long as the program and
// can be handed out as a bare pointer.
struct StatusRow {
    uint32_t code;
    const char* text;
};

// Each code appears once, so the order of the rows has no effect on a lookup. Code 0 carries the
// execution text: a power, connection or error word of 0 that is looked up here also reads as
// "Target execution state unknown".
constexpr StatusRow kStatusTexts[] = {
    {0, "Target execution state unknown"},
    {1, "Target device is running"},
    {2, "Target device is running in low power mode"},
    {3, "Target device is running free (not under debug control)"},
    {4, "Target device halted because of user request"},
    {5, "Target device halted because of software breakpoint"},
    {6, "Target device halted because of hardware breakpoint"},
    {7, "Target device halted for undetermined reason"},
    {8, "Target device halted because of global breakpoint"},
    {256, "Target device has power"},
    {257, "Target device is powered down"},
    {512, "Reset is currently asserted on target device"},
    {513, "Target device was reset since last status call"},
    {514, "Reset is not asserted on target device"},
    {515, "Reset block mode is enabled"},
    {768, "Target device is in secure mode"},
    {769, "Target device is in non-secure mode"},
    {1024, "Target device is connected"},
    {1025, "Target device is disconnected"},
    {1280, "Illegal operation was attempted"},
    {1281, "Emulator lost communications with target board"},
    {1282, "Target board has no JTAG clock"},
    {1283, "Emulator cable is disconnected from the target board"},
    {1284, "Target board has no power"},
    {1536, "Non-debuggable device state unchanged since last status call"},
    {1537, "Non-debuggable device state has changed"},
    {4096, "Advance normally (unused, simulators only)"},
    {4097, "Rewind mode (unused, simulators only)"},
};

}  // namespace

// Scans the table from the top and returns the row's own literal, which the caller must not free.
// The result is not null: 1284 gives "Target board has no power", and a code without a row, such
// as 9, gives "Unknown status".
const char* GdbKtfAdapter::StatusText(uint32_t code)
{
    for (const StatusRow& row : kStatusTexts) {
        if (row.code == code) {
            return row.text;
        }
    }
    return "Unknown status";
}

}  // namespace PYL_GDB_AGENT
