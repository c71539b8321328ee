// Meta data that cannot be applied leaves Decode as the error class, without
// a terminator; and the lines the unit writes into the trace log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "lumenToolsError.h"
#include "preprocess_fixture.h"
#include "decode_unit_testing/trace_log.h"
#include "qx_testing/in_child_process.h"

namespace PreprocessTests {
namespace {

using Qx::Kel::Lumen::lumenToolsError;
using DecodeUnitTesting::LinesWith;
using QxTesting::ChildRequire;

// Decode puts this text in place of a plain exception, whether a field read raised it or the
// manager did. The tests compare it whole, so a change of one character in the unit's wording
// shows here.
constexpr const char* kManagerError =
    "Preprocessor Decoder attempting to process BWT data and received an error when using the Device "
    "Configuration Manager";

// A manager whose saves fail, with a plain exception or with the error class.
class FailingSaveManager : public DecodeUnitTesting::TestSystraceManager {
public:
    // The flag picks which of the two ways out of Decode is taken: a plain exception is reworded,
    // the error class is passed on.
    explicit FailingSaveManager(bool asToolsError) : TestSystraceManager(kCpu), asToolsError_(asToolsError) {}

    void SaveLiveConfiguration() override
    {
        if (asToolsError_) {
            throw lumenToolsError("the settings folder is read-only", lumenToolsError::Warning);
        }
        throw std::runtime_error("no room");
    }

private:
    bool asToolsError_;
};

// The error Decode left by, with a sentinel output byte that must stay.
lumenToolsError ErrorOfDecode(PreprocessHost& host, const Bytes& record)
{
    // 0xAA differs from the 0xFD that a successful Decode writes here, so a terminator written
    // before the throw would be noticed.
    Bytes out(16, 0xAA);
    std::uint32_t written = 99;
    try {
        host.unit->Decode(1, record.data(), 16, out.data(), &written);
    } catch (const lumenToolsError& error) {
        EXPECT_EQ(out[0], 0xAA) << "no terminator";
        return error;
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so a default error is
    // returned and the caller's comparisons still run.
    ADD_FAILURE() << "Decode did not throw";
    return lumenToolsError();
}

TEST(PreprocessErrors, AKeyEndingTheSegmentOrAFailingManagerGivesTheManagerError)
{
    struct Case {
        const char* name;
        Bytes record;
        bool failingManager;
    };
    // The first two records fail while a field is read. "{type=BWT,sid=2,cr" has 18 characters and
    // "cr" starts at 16, so its value would start at 16 + 2 + 1 = 19, past the end, and FieldValue
    // throws std::out_of_range. The other two have readable fields and fail only when the use case
    // is saved.
    const Case cases[] = {
        {"cr at the very end", Message("{type=BWT,sid=2,cr"), false},
        {"type at the very end", Message("{type"), false},
        {"bus-traffic save fails", Message("{type=BWT,sid=2}\n"), true},
        {"statistics save fails", Message("{type=SC,id=1,}\n"), true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        PreprocessHost host;
        FailingSaveManager failing(false);
        // The cast gives both branches of the conditional one type, the base class that Connect
        // takes.
        host.Connect(test.failingManager ? static_cast<Qx::Kel::Trace::CDeviceConfigManager*>(&failing)
                                         : &host.manager);
        const lumenToolsError error = ErrorOfDecode(host, test.record);
        EXPECT_STREQ(error.GetErrorText(), kManagerError);
        EXPECT_EQ(error.GetSeverity(), lumenToolsError::Error);
        // For the two field cases this shows that the throw came before anything was added to the
        // connected manager's list.
        EXPECT_EQ(host.manager.GetBusWatchUsecases()->GetCount(), 0u);
    }
}

TEST(PreprocessErrors, TheManagersOwnErrorPassesOnAsItIs)
{
    PreprocessHost host;
    FailingSaveManager failing(true);
    host.Connect(&failing);
    // Text and severity both differ from those of the manager error above, so an error that had
    // been wrapped or rebuilt on its way out would fail one of the checks.
    const lumenToolsError error = ErrorOfDecode(host, Message("{type=BWT,sid=2}\n"));
    EXPECT_STREQ(error.GetErrorText(), "the settings folder is read-only");
    EXPECT_EQ(error.GetSeverity(), lumenToolsError::Warning);
}

TEST(PreprocessTraceLog, CreationMetaDataAndErrorLines)
{
    QxTesting::InFreshProcess([] {
        PreprocessHost host("6");  // level 3
        host.Connect(&host.manager);
        host.Decode(Message("{type=SC,id=1,#0=rd,/$name=r,$/}\n"));
        try {
            // The key ends the segment, so this Decode throws. The error is dropped because only
            // the line it leaves in the log matters here.
            host.Decode(Message("{type=BWT,cr"));
        } catch (const lumenToolsError&) {
        }
        const std::vector<std::string> lines = host.profile.TraceLogLines();
        ChildRequire(LinesWith(lines, "Create STM DecodePreProcessor") == 1, "the creation line");
        ChildRequire(LinesWith(lines, "STM Preprocessor: string: {type=SC,id=1,#0=rd,/$name=r,$/}") == 1,
                     "the segment line");
        ChildRequire(LinesWith(lines, "Preprocessor Decoder SC Meta Data Orig: {type=SC,id=1,#0=rd,/$name=r,$/}") == 1,
                     "the original statistics text");
        // The converted text breaks its line right after "{", so the log line that carries the
        // heading ends there and the fields follow on lines of their own.
        ChildRequire(LinesWith(lines, "Preprocessor Decoder SC Meta Data Packeted: {") == 1,
                     "the converted statistics text");
        ChildRequire(LinesWith(lines, "Preprocessor Decoder, caught error.") == 1, "the error line");
    });
}

}  // namespace
}  // namespace PreprocessTests
