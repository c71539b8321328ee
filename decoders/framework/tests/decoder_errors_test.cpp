/*
 * Checks that raising a decoder error throws a lumenToolsError with the text of its code and
 * writes that text to the trace log. A detail given with the code travels separately, in the
 * error's detailed text. Text lookup and raising share one table, so a code outside it gives the
 * same fallback text either way.
 */
#include "decoder_errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "decoder_testing/trace_log_capture.h"
#include "lumenToolsError.h"

namespace {

using namespace Qx::Kel::Trace;
using DecoderTesting::TraceLogCapture;
using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Lumen::lumenToolsErrorIF;

TEST(DecoderErrors, RaiseLogsThenThrowsTheCodesText)
{
    const TraceLogCapture log;
    try {
        RaiseDecoderError(9);
        // FAIL leaves the test function, so the log checks below run only after a throw.
        FAIL() << "no error";
    } catch (lumenToolsError& error) {
        EXPECT_STREQ(error.GetErrorText(), "Trace Decoder: Decoder has not been initialized.");
        EXPECT_EQ(error.GetSeverity(), lumenToolsErrorIF::Error);
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_THAT(log.Lines()[0], ::testing::StartsWith("    E "));
    EXPECT_THAT(log.Lines()[0],
                ::testing::EndsWith("Trace Decoder: throwing error: Trace Decoder: Decoder has not been initialized. "));
}

TEST(DecoderErrors, ADetailGoesUnderTheCodesText)
{
    try {
        RaiseDecoderError(9, "the part that was missing");
        FAIL() << "no error";
    } catch (lumenToolsError& error) {
        EXPECT_STREQ(error.GetErrorText(), "Trace Decoder: Decoder has not been initialized.");
        EXPECT_STREQ(error.GetDetailedText(), "the part that was missing");
    }
}

TEST(DecoderErrors, CodesOutsideTheTableTakeCode1sText)
{
    const char* const outOfRange = "Trace Decoder: Error code out of range.";
    // 73 is the first code past the table, whose last entry, 72, is checked at the end; -1 covers
    // the negative side.
    for (int code : {73, 200, -1}) {
        EXPECT_STREQ(DecoderErrorText(code), outOfRange) << code;
    }
    // An unsigned byte of 200 widens to 200, not to a negative number, and still lies past 72.
    const std::uint8_t byte = 200;
    EXPECT_STREQ(DecoderErrorText(byte), outOfRange);
    try {
        RaiseDecoderError(200);
    } catch (lumenToolsError& error) {
        EXPECT_STREQ(error.GetErrorText(), outOfRange);
    }
    EXPECT_STREQ(DecoderErrorText(72), "Trace collection disabled, taking interrupt to secure code");
}

}  // namespace
