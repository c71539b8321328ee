/*
 * Turns a decode_error_t into readable text by using its numeric value as an index into a constant
 * table. A compile-time check ties the table's length to BadInternalEvent, and the lookup checks
 * the range again at run time, so a number cast to the enum cannot read past the end.
 */
#include "decode_error.h"

#include <iterator>

namespace q8x {

namespace {

// Indexed by value.
constexpr const char* kDecodeErrorTexts[] = {
    "",
    "Bad trace data detected.",
    "Program address not in image.",
    "Bad program data found at address.",
    "Invalid or unknown program context.",
    "Missing branch decision bits.",
    "Missing branch address.",
    "Missing timing bits.",
    "Unused branch address at end of page.",
    "Unused exception at end of page.",
    "Unused branch bits at end of page.",
    "Unused timing bits at end of page.",
    "Unused memory reference at end of page.",
    "Unused streaming engine reference at end of page.",
    "Timing trace data gap.",
    "Memory reference trace data gap",
    "PC trace data gap.",
    "Gap in trace stream",
    "Could not synchronize trace streams",
    "Invalid exception address",
    "Invalid branch address",
    "Bad CPU Asic format",
    "Starting sync point is missing",
    "Ending sync point is missing",
    "Execute packet error",
    "Out of order branch address",
    "Unmatched memory reference",
    "Unmatched streaming engine",
    "Trace into secure code",
    "Missing Event Data",
    "Bad Event Data",
    "Missing Event Timing",
    "Bad Event Timing",
    "Invalid Standby Timing",
    "Bad internal event",
};

// Compares lengths only: 34 + 1 gives 35 texts. Two swapped texts would still compile, so a new
// value needs its text at the matching position.
static_assert(std::size(kDecodeErrorTexts) == static_cast<std::size_t>(decode_error_t::BadInternalEvent) + 1,
              "one text per value");

}  // namespace

const char* DecodeErrorText(decode_error_t error)
{
    const auto value = static_cast<std::size_t>(error);
    // Never null: 7 gives "Missing timing bits.", 35 gives an empty string.
    return value < std::size(kDecodeErrorTexts) ? kDecodeErrorTexts[value] : "";
}

}  // namespace q8x
