/*
 * Checks where a trace operation expects its settings file, depending on QX_TRACE_SETTINGS_DIR.
 * The folder is taken from the environment when an operation is made and stays with it, and a
 * clone takes it over from its original. An empty variable counts like an unset one: both give the
 * bare file name, not a path starting at the root.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "qx_testing/scoped_environment.h"
#include "trace_operation.h"
#include "trace_operation_fixture.h"

namespace EvxTrace {
namespace TestSoc {
namespace {

class TraceOperationSettings : public TraceOperationFixture {
protected:
    // The operation's settings file with the settings folder set as given
    // (unset for nothing) while the operation is made.
    std::string SettingsFileWith(const std::optional<std::string>& folder)
    {
        QxTesting::ScopedEnvironment environment;
        if (folder) {
            environment.Set("QX_TRACE_SETTINGS_DIR", *folder);
        } else {
            // Unset explicitly, so that a value inherited from the shell running the tests cannot
            // change the result.
            environment.Unset("QX_TRACE_SETTINGS_DIR");
        }
        Operation operation = NewOperation();
        auto* trace = dynamic_cast<OperationTrace_t*>(operation.get());
        return trace != nullptr ? trace->GetSettingsFilePath() : "(not a trace operation)";
    }
};

TEST_F(TraceOperationSettings, TheFileLiesInTheSettingsFolderWhenOneIsSet)
{
    const struct {
        std::optional<std::string> folder;
        std::string path;
    } cases[] = {
        {std::nullopt, "TraceCntrl.ini"},
        {"", "TraceCntrl.ini"},
        {"/s", "/s/TraceCntrl.ini"},
        // The separator is added without looking at the folder's end.
        {"/s/", "/s//TraceCntrl.ini"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(SettingsFileWith(testCase.folder), testCase.path) << testCase.folder.value_or("(unset)");
    }
}

TEST_F(TraceOperationSettings, AClonesFileIsTheOriginalsNotTheEnvironmentsNow)
{
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TRACE_SETTINGS_DIR", "/first");
    Operation operation = NewOperation();
    // Changed between the two constructions: a clone that read the environment itself would answer
    // "/second/TraceCntrl.ini".
    environment.Set("QX_TRACE_SETTINGS_DIR", "/second");
    std::unique_ptr<OperationDevice_t> clone(operation->Clone());

    auto* trace = dynamic_cast<OperationTrace_t*>(clone.get());
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->GetSettingsFilePath(), "/first/TraceCntrl.ini");
}

}  // namespace
}  // namespace TestSoc
}  // namespace EvxTrace
