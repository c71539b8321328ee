/*
 * Pins down how the receiver's error turns its constructor arguments into a text, a detail, a code
 * and one composed message, and how it fares on its way out. A table of factories drives the first
 * test, which sends each error through both kinds of copy as well. The other tests sweep the
 * codes, throw the error from a loaded library to a handler for its shared class, and compare the
 * log records written in child processes.
 */
#include "receiver_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "capture_exception.h"
#include "platform/filesystem.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "uDll.h"
#include "uLogManager.h"

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::RivoRcvr::Error;
using Qx::Kel::Trace::RivoRcvr::kChannelDriverSource;
using Qx::Kel::Trace::RivoRcvr::kReceiverSource;
using CaptureException = QX_KEL::RIVO::CLIENT::Exception;

// The row holds a factory instead of a finished Error, so each object is constructed inside the
// test, under the trace that names its row, and not during static initialization.
struct ErrorCase {
    const char* name;
    std::function<Error()> make;
    const char* errorText;
    const char* detail;
    int32_t code;
    const char* composed;
};

// The composed message is the fixed start, the text and, if there is one, the detail, joined by "
// : ". Code 3 with "invalid attribute name" gives the text "null parameter : invalid attribute
// name", and the source with 971 gives the detail "RivoRcvr_ChannelDriver(971)". A null source
// drops the whole detail, its number included, and no separator is left at the end.
const ErrorCase kErrorCases[] = {
    {"default", [] { return Error(); }, "operation failed", "", 1, "RIVO Receiver : error(2) : operation failed"},
    {"code 5 without message", [] { return Error(kReceiverSource, 12, 5, nullptr); }, "operation failed",
     "RivoRcvr_Receiver(12)", 5, "RIVO Receiver : error(2) : operation failed : RivoRcvr_Receiver(12)"},
    {"raise point", [] { return Error(kChannelDriverSource, 971, 3, "invalid attribute name"); },
     "null parameter : invalid attribute name", "RivoRcvr_ChannelDriver(971)", 3,
     "RIVO Receiver : error(2) : null parameter : invalid attribute name : RivoRcvr_ChannelDriver(971)"},
    {"null source", [] { return Error(nullptr, 971, 3, "invalid attribute name"); },
     "null parameter : invalid attribute name", "", 3,
     "RIVO Receiver : error(2) : null parameter : invalid attribute name"},
    {"capture exception",
     [] {
         // An exception of the capture client keeps its own place: its name and number become the
         // detail, not those of a receiver source. The calibration category supplies the leading
         // text, and the code is 1 as for the standard exceptions below.
         return Error(
             CaptureException("rivo_client_frontend", 1234, CaptureException::eCALIBRATE, "clock margin too low"));
     },
     "failed to calibrate channel : clock margin too low", "rivo_client_frontend(1234)", 1,
     "RIVO Receiver : error(2) : failed to calibrate channel : clock margin too low : rivo_client_frontend(1234)"},
    {"capture exception without detail",
     [] { return Error(CaptureException("rivo_client_frontend", 77, CaptureException::eCALIBRATE, "")); },
     "failed to calibrate channel", "rivo_client_frontend(77)", 1,
     "RIVO Receiver : error(2) : failed to calibrate channel : rivo_client_frontend(77)"},
    {"allocation failure", [] { return Error(std::bad_alloc{}); }, "std::bad_alloc", "", 1,
     "RIVO Receiver : error(2) : std::bad_alloc"},
    {"standard exception", [] { return Error(std::runtime_error("100% of %s")); }, "100% of %s", "", 1,
     "RIVO Receiver : error(2) : 100% of %s"},
};

// Title and severity are the same for all rows, so they are fixed here and have no column in the
// table.
void ExpectCase(Error& error, const ErrorCase& row)
{
    EXPECT_STREQ(error.GetTitle(), "error");
    EXPECT_EQ(error.GetSeverity(), lumenToolsError::Error);
    EXPECT_STREQ(error.GetErrorText(), row.errorText);
    EXPECT_STREQ(error.GetDetailedText(), row.detail);
    EXPECT_EQ(error.code, row.code);
    EXPECT_STREQ(error.ComposeMessage(), row.composed);
}

TEST(RivoReceiverError, BuildsItsTextDetailAndCodeAndComposesItsMessage)
{
    for (const ErrorCase& row : kErrorCases) {
        SCOPED_TRACE(row.name);
        Error error = row.make();
        ExpectCase(error, row);
        // Copies, by construction and by assignment, compose the same message.
        Error copy(error);
        ExpectCase(copy, row);
        // Starts with another place, code and message, so that a member which the assignment
        // leaves alone would still show code 9 or "other".
        Error assigned(kReceiverSource, 1, 9, "other");
        assigned = error;
        ExpectCase(assigned, row);
    }
}

TEST(RivoReceiverError, EveryCodeHasItsText)
{
    // Code 5 and the codes outside 1 to 9 share the text of code 1, yet the number is kept as
    // given: code 10 reads "operation failed" and still reports 10. The null message leaves the
    // code's text alone, without a separator.
    const std::pair<int32_t, const char*> texts[] = {
        {1, "operation failed"},      {2, "memory allocation failed"},  {3, "null parameter"},
        {4, "invalid variable name"}, {5, "operation failed"},          {6, "invalid file"},
        {7, "invalid sequence of calls"}, {8, "invalid target state"}, {9, "dll load failure"},
        {0, "operation failed"},      {10, "operation failed"},         {-1, "operation failed"},
    };
    for (const auto& [code, text] : texts) {
        const Error error(kReceiverSource, 80, code, nullptr);
        EXPECT_STREQ(error.GetErrorText(), text) << code;
        EXPECT_EQ(error.code, code);
    }
}

TEST(RivoReceiverError, ThrownInAnotherModuleIsCaughtAsTheSharedErrorClass)
{
    // Declared outside the try block so that it lives until the handler is done; the exception's
    // code may lie in the loaded library.
    QX_KEL::uDll module;
    ASSERT_TRUE(module.FindAndLoad("qx_test_rivo_error_thrower")) << module.GetErrorText();
    const auto throwError = module.GetFunction<void (*)(int32_t, const char*)>("ThrowRivoReceiverError");
    ASSERT_NE(throwError, nullptr);
    // Stays false when the error lands in the catch-all, whose empty body only lets the test reach
    // its final check. That happens if the two modules do not agree on the type of the class.
    bool caught = false;
    try {
        throwError(6, "capture.cfg");
    } catch (lumenToolsError& error) {
        caught = true;
        EXPECT_STREQ(error.GetTitle(), "error");
        EXPECT_EQ(error.GetSeverity(), lumenToolsError::Error);
        EXPECT_STREQ(error.GetErrorText(), "invalid file : capture.cfg");
        EXPECT_STREQ(error.GetDetailedText(), "RivoRcvr_ChannelDriver(971)");
    } catch (...) {
    }
    EXPECT_TRUE(caught) << "not caught as lumenToolsError";
}

// The module's trace log is opened once per process: each level in a run of
// its own.
TEST(RivoReceiverErrorLog, BothLoggingConstructorsWriteOneErrorRecordFromLevelTwo)
{
    // QX_TRACE_LOGGING and the log level it gives.
    const std::pair<const char*, int> levels[] = {{"0", 0}, {"1", 1}, {"3", 2}};
    // The setting and the resulting level are not the same number: "3" gives level 2, the one row
    // in which records are expected.
    for (const auto& [variable, level] : levels) {
        SCOPED_TRACE(variable);
        // The init-captures make copies under the same names, because a C++17 lambda cannot
        // capture structured bindings directly.
        QxTesting::InFreshProcess([variable = variable, level = level] {
            const QxTesting::TemporaryFolder folder;
            QxTesting::ScopedEnvironment environment;
            // The variables must be in place before CreateLog, which is handed the names of two of
            // them.
            environment.Set("USERPROFILE", folder.Path().string());
            environment.Set("QX_TRACE_LOGGING", variable);
            environment.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
            environment.Set(Platform::kFreeDiskBytesVariable, "1000000000");
            QX_KEL::uLogManager::Instance().CreateLog("errors.txt", "QX_TRACE_LOGGING", "QX_TRACE_LOGGING_DIR", true);
            QxTesting::ChildRequire(QX_KEL::uLogManager::Instance().Level() == level, "the log level");
            // The constructors log by themselves, so these objects need no further use. Their
            // texts hold %s and %d to show that they are written as they stand; taken as a format,
            // they would ask for arguments nobody passed.
            const Error raised(kChannelDriverSource, 971, 3, "100% of %s");
            const Error converted{std::runtime_error("client %d lost")};
            // Has no entry in the expected list, so a record written by the default constructor
            // would fail the comparison.
            const Error unlogged;
            // "    E hh:mm:ss:ms | <text>": an error record stamped with the time of day.
            std::vector<std::string> records;
            for (const std::string& line : QxTesting::ReadLines(folder / "errors.txt")) {
                // The text is searched from the separator on, and other log lines are skipped.
                // Only what follows the three characters of " | " is kept, since the time of day
                // differs from run to run.
                const std::string::size_type stamp = line.find(" | ");
                if (stamp != std::string::npos && line.find("RIVO Receiver", stamp) != std::string::npos) {
                    QxTesting::ChildRequire(line.rfind("    E ", 0) == 0, "an error record: " + line);
                    records.push_back(line.substr(stamp + 3));
                }
            }
            // Comparing whole lists checks number and order together: two records at level 2, none
            // at 0 and 1.
            const std::vector<std::string> expected =
                level == 2
                    ? std::vector<std::string>{"RIVO Receiver : error(2) : null parameter : 100% of %s : "
                                               "RivoRcvr_ChannelDriver(971)",
                                               "RIVO Receiver : error(2) : client %d lost"}
                    : std::vector<std::string>{};
            QxTesting::ChildRequire(records == expected, "one record per logging constructor from level 2, " +
                                                             std::to_string(records.size()) + " written");
        });
    }
}

}  // namespace
