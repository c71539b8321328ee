/*
 * Checks how an exception builds its message from a status code and an optional text, and that its
 * accessors still give the parts separately. A table of statuses, known and unknown, is run
 * through the constructor first. A second test then throws a copy and examines it through a
 * standard exception reference.
 */
#include "capture_exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QX_KEL::RIVO::CLIENT::Exception;

// The message is the name, the number in brackets, the status text and then the caller's text. A
// null or empty text drops the last part along with its separator, and an unknown status keeps its
// number, as in "UNKNOWN(99)".
TEST(CaptureException, ComposesItsMessageFromTheStatusTable)
{
    const struct {
        int status;
        const char* text;
        const char* message;
        const char* name;
        const char* statusText;
    } cases[] = {
        {Exception::eCALIBRATE, "clock margin too low",
         "eCALIBRATE(12) : failed to calibrate channel : clock margin too low", "eCALIBRATE",
         "failed to calibrate channel"},
        {Exception::eALLOC, nullptr, "eALLOC(3) : memory allocation failed", "eALLOC", "memory allocation failed"},
        {Exception::eFAIL, "", "eFAIL(1) : operation failed", "eFAIL", "operation failed"},
        {Exception::eXMTR, "no pins", "eXMTR:(11) : transmitter failure : no pins", "eXMTR:", "transmitter failure"},
        {Exception::eLOAD, nullptr, "eLOAD(16) : dll load failure", "eLOAD", "dll load failure"},
        {99, "odd", "UNKNOWN(99) : unknown status : odd", "UNKNOWN", "unknown status"},
        {0, nullptr, "UNKNOWN(0) : unknown status", "UNKNOWN", "unknown status"},
        {-1, nullptr, "UNKNOWN(-1) : unknown status", "UNKNOWN", "unknown status"},
    };
    for (const auto& row : cases) {
        const Exception error("rivo_client_frontend", 42, row.status, row.text);
        EXPECT_STREQ(error.what(), row.message);
        EXPECT_EQ(error.status(), row.status);
        EXPECT_STREQ(error.statusName(), row.name);
        EXPECT_STREQ(error.statusText(), row.statusText);
        // A null text must come back as an empty string; EXPECT_STREQ tells a null pointer from
        // "".
        EXPECT_STREQ(error.text(), row.text != nullptr ? row.text : "");
    }
}

// Thrown by value and caught as a standard exception, a copy keeps all of it.
TEST(CaptureException, ACopyKeepsEveryMember)
{
    const Exception original("patterns", 7, Exception::eVALUE, "bad word");
    bool caught = false;
    try {
        throw Exception(original);
    } catch (const std::exception& error) {
        // Caught by reference, the object keeps its full type, so the cast can reach the members
        // that std::exception does not have.
        caught = true;
        const auto* copy = dynamic_cast<const Exception*>(&error);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->what(), "eVALUE(6) : invalid variable value : bad word");
        EXPECT_EQ(copy->status(), Exception::eVALUE);
        EXPECT_STREQ(copy->file(), "patterns");
        EXPECT_EQ(copy->line(), 7);
        EXPECT_STREQ(copy->text(), "bad word");
    }
    EXPECT_TRUE(caught);
    // Null for both file and text is accepted: the file reads back empty and the message ends
    // after the status text.
    const Exception nameless(nullptr, 0, Exception::eNULL, nullptr);
    EXPECT_STREQ(nameless.file(), "");
    EXPECT_STREQ(nameless.what(), "eNULL(4) : null parameter");
}

}  // namespace
