/*
 * Checks the text that DecodeErrorText gives for a table of error values, two of them cast from
 * plain numbers instead of named.
 */
#include <gtest/gtest.h>

#include <string>

#include "decode_error.h"

namespace {

using q8x::decode_error_t;

TEST(DecodeError, EachValueHasItsText)
{
    // The comparison is exact, full stops included: "Missing timing bits." ends with one and "Bad
    // CPU Asic format" does not.
    const struct {
        decode_error_t error;
        std::string text;
    } cases[] = {
        {decode_error_t::None, ""},
        {decode_error_t::BadTraceData, "Bad trace data detected."},
        {decode_error_t::MissingBranchBits, "Missing branch decision bits."},
        {decode_error_t::MissingTimingBits, "Missing timing bits."},
        {decode_error_t::MemoryReferenceGap, "Memory reference trace data gap"},
        {decode_error_t::BadCpuAsicFormat, "Bad CPU Asic format"},
        {decode_error_t::MissingEventData, "Missing Event Data"},
        {decode_error_t::BadInternalEvent, "Bad internal event"},
        {static_cast<decode_error_t>(35), ""},
        {static_cast<decode_error_t>(0xFFFFFFFF), ""},
    };
    for (const auto& c : cases) {
        // The streamed number identifies the failing case.
        EXPECT_EQ(q8x::DecodeErrorText(c.error), c.text) << static_cast<uint32_t>(c.error);
    }
}

}  // namespace
