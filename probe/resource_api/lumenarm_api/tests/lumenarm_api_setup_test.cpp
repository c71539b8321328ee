// The trace-log set-up of lumenarm_api as the host meets it: each case loads
// the library by name in a child process of its own (the set-up runs once a
// process), makes its first call and reports the debug client's id and the
// folders it published; the parent looks for the log file it named. This
// program never loads the library itself, so that every child starts
// without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "debug_resource_api.h"
#include "platform/held_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/test_processes.h"
#include "qx_testing/trace_set_up_test.h"

namespace {

using QxTesting::Report;

// A CPU that describes itself and refuses every access; a simulator when its
// descriptor's two low bits are 01.
class DescribedCpu : public EmuTgtLinkTesting::RefusingTargetAdapter, public Qx::Kel::Lumen::ProcessorInfo {
public:
    explicit DescribedCpu(uint32_t idWord) : idWord_(idWord) {}

    int GetProcessorInfo(Qx::Kel::Lumen::ProcessorInfo** info) override
    {
        *info = this;
        return 0;
    }
    uint32_t GetIdWord() override { return idWord_; }
    uint32_t GetNumber() override { return 0; }
    void GetName(char* buffer, uint32_t size) override { std::snprintf(buffer, size, "%s", "Described_0"); }

private:
    const uint32_t idWord_;
};

// The first call of the library in a child.
enum class FirstCall { kCreateSystem, kCreateSystemOnASimulator, kProgramLumenUnit };

class LumenArmApiSetUp : public QxTesting::TraceSetUpTest {
protected:
    // "result=" the first call's answer, then the child's trace set-up
    // report.
    Report InChild(FirstCall call)
    {
        return QxTesting::ReadReport(QxTesting::InChildProcess(report_, [call] {
            const Platform::HeldLibrary library("lumenarm_api", "lumenarm_api");
            char* error = nullptr;
            int result = 0;
            if (call == FirstCall::kProgramLumenUnit) {
                result = library.Bind<ProgramLUMENUNITFunction>("ProgramLUMENUNIT")(nullptr, 7, 1, nullptr, &error);
            } else {
                DescribedCpu cpu(call == FirstCall::kCreateSystemOnASimulator ? 0x1 : 0x0);
                result = library.Bind<CreateSystemFunction>("CreateSystem")(7, &cpu, nullptr, &error);
                library.Bind<ReleaseSystemFunction>("ReleaseSystem")(7, nullptr);
            }
            return "result=" + std::to_string(result) + "\n" + QxTesting::TraceSetUpReport();
        }));
    }
};

TEST_F(LumenArmApiSetUp, TheFirstCallPublishesTheDebugClientAndTheFoldersAndNamesTheDatedLog)
{
    const QxTesting::RunningProcess sleeper;
    const std::string running = std::to_string(sleeper.Id());
    const pid_t ended = QxTesting::EndedProcessId();

    const struct {
        const char* what;
        std::optional<std::string> variable;  // none: unset
        FirstCall call;
        int result;
        std::optional<std::string> published;  // none: the own id
    } rows[] = {
        {"unset", std::nullopt, FirstCall::kCreateSystem, 0, std::nullopt},
        {"a process that ended, on a simulator", std::to_string(ended), FirstCall::kCreateSystemOnASimulator, -1,
         std::nullopt},
        {"a running process, by ProgramLUMENUNIT", running, FirstCall::kProgramLumenUnit, -1, running},
        {"a running process before a path", running + "/../x", FirstCall::kCreateSystem, 0, running},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.variable) {
            environment_.Set("QX_TRACE_DEBUGCLIENT_PID", *row.variable);
        } else {
            environment_.Unset("QX_TRACE_DEBUGCLIENT_PID");
        }
        const Report report = InChild(row.call);
        EXPECT_EQ(report.at("result"), std::to_string(row.result));
        ExpectPublished(report, row.published.value_or(report.at("own")));
        EXPECT_FALSE(std::filesystem::exists(profile_.Path() / "x"));
        std::filesystem::remove_all(TraceFolder());
    }
}

}  // namespace
