// The fixture of the server's tests: the program's environment (the invented
// CPU roles of data/, the test databases and their table, the ChipIdLookup
// database of data/), the lumen stand-in reset, the server state checked at
// the end of each test, and helpers that read the property kit's journal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "EvxPropertyKitTesting.h"
#include "LumenTesting.h"
#include "evx_property_kit_testing/kit_test.h"
#include "host_testing/test_target.h"
#include "lumen_binding.h"
#include "operation_server.h"
#include "qx_testing/scoped_environment.h"
#include "setup_services.h"
#include "trace_log_testing/trace_log_capture.h"

namespace EvxServerTesting {

using HostTesting::TestTarget;
using ReferenceCounting::Held;
using TargetOperations::IOperationServer;
using TargetOperations::OperationServer;
using Texts = std::vector<std::string>;

inline const std::string kData = EVX_SERVER_TEST_DATA;
inline const std::string kCrossTriggering = kData + "/cross_triggering.txt";

// The lines of a journal's text, each ended by a line feed.
inline Texts JournalLines(std::string text)
{
    Texts lines;
    for (std::string::size_type end; (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1)) {
        lines.push_back(text.substr(0, end));
    }
    return lines;
}

// The lines of the property kit's journal since the last clear.
inline Texts KitCalls()
{
    return JournalLines(EvxPropertyKitTest_Calls());
}

// The CPU ids of the databases asked for since the last clear.
inline std::vector<std::int32_t> DatabaseKeys()
{
    std::vector<std::int32_t> keys;
    for (const std::string& line : KitCalls()) {
        const std::string start = "CreatePropertyDB(";
        if (line.rfind(start, 0) == 0) {
            keys.push_back(std::stoi(line.substr(start.size())));
        }
    }
    return keys;
}

// The texts of the records written since the capture was made.
inline Texts LogRecords(const QxTesting::TraceLogCapture& log)
{
    Texts texts;
    for (const std::string& line : log.Lines()) {
        const std::string::size_type stamp = line.find(" | ");
        if (stamp != std::string::npos) {
            texts.push_back(line.substr(stamp + 3));
        }
    }
    return texts;
}

// The identification word of a core of that family and sub-family.
constexpr std::uint32_t IdWord(std::uint32_t family, std::uint32_t subFamily)
{
    return family << 22 | subFamily << 10;
}

// The ChipIdLookup stand-in's journal, bound by name.
Texts ChipIdLookupCalls();

class ServerTest : public EvxPropertyKitTesting::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        environment_.Set("CHIPIDLOOKUP_DATABASE", kCrossTriggering);
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
        EvxPropertyKitTest_ClearCalls();
    }

    void TearDown() override
    {
        EXPECT_EQ(TargetOperations::ServerSetupState().liveServers, 0u) << "every server released";
        TargetOperations::ResetJobManagerBinding();
        LumenTest_Reset();
        EvxPropertyKitTest_Reset();
        KitTest::TearDown();
    }

    // What GetOperationServer hands the host, with the host's reference.
    static Held<IOperationServer> Create(TestTarget& target, std::uint32_t cookie = 0,
                                         TargetOperations::HostReleaseCallback onRelease = &TestTarget::Released)
    {
        return Held<IOperationServer>(OperationServer::Create(&target, cookie, onRelease));
    }

    // The server object behind the host's interface.
    static OperationServer& Server(const Held<IOperationServer>& face)
    {
        return *dynamic_cast<OperationServer*>(face.get());
    }

    QxTesting::ScopedEnvironment environment_;
};

}  // namespace EvxServerTesting
