// The CPUs' target adapters as the engine finds, connects and disconnects
// them on the live vell2 session: the adapter's own state, a refusing
// adapter, a name without adapter, and a CPU that only CPU 0's adapter
// knows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "engine_testing.h"

namespace {

using EngineTesting::Engine;
using EngineTesting::HeldLiveSession;
using EngineTesting::kTargets;
using Qx::Kel::Lumen::TargetAdapter;

// The connection tests drive this core, and TearDown puts its connection back.
constexpr const char* kArmCore = "vell2/Armv8a_0";
constexpr const char* kDspCore = "vell2/Q9x_0";

// The members are initialised in the order they are declared: the session is opened with the
// engine, and the adapter is looked up only once the session is held. Moving adapter_ above live_
// would ask for it before there is a session.
class EngineTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(engine_, nullptr);
        ASSERT_NE(adapter_, nullptr);
        // Tests change the connection of a core in a live session, so the state found here is what
        // TearDown goes back to.
        connected_ = adapter_->GetState();
    }
    // The core as the session found it.
    void TearDown() override
    {
        // Cleared after every test, also when an ASSERT ended one early, since a set feature would
        // keep the session from handing out this core's adapter in the next test.
        EmuTgtLinkTesting::SetFeature(kDspCore, kEmuTgtLinkFeatureOnlyThroughAdapters, false);
        connected_ ? adapter_->Connect() : adapter_->Disconnect();
    }

    // The name of the session's CPU 0, as the engine reads it.
    static std::string FirstCpu()
    {
        const auto getCpuName = EmuTgtLinkTesting::BindExport<GetCpuName_t>("GetCpuName");
        // Zero-filled, so the returned name is the empty string when the call writes nothing.
        char name[256] = {};
        EXPECT_EQ(getCpuName(0, name, sizeof(name)), 0);
        return name;
    }

    WebLumenTools* const engine_ = Engine();
    const HeldLiveSession live_{*engine_, kTargets + "vell2.xml"};
    TargetAdapter* const adapter_ = EmuTgtLinkTesting::Adapter(kArmCore);
    bool connected_ = false;
};

TEST_F(EngineTargets, ConnectAndDisconnectGoThroughTheCpusAdapter)
{
    // The rows run in order and each starts from the connection the one before it left. The
    // refused connect comes after a disconnect and the refused disconnect after a connect, so a
    // refusal that changed the state all the same would show in the last column.
    const struct {
        const char* what;
        int (WebLumenTools::*call)(const std::string&);
        int fault;  // the adapter's answer, 0 for none
        int result;
        const char* error;  // null: the text stays
        bool connected;
    } rows[] = {
        {"connect", &WebLumenTools::ConnectTarget, 0, 0, nullptr, true},
        {"disconnect", &WebLumenTools::DisconnectTarget, 0, 0, nullptr, false},
        {"a refused connect", &WebLumenTools::ConnectTarget, 5, -1, "Connect call failed for: vell2/Armv8a_0", false},
        {"connect again", &WebLumenTools::ConnectTarget, 0, 0, nullptr, true},
        {"a refused disconnect", &WebLumenTools::DisconnectTarget, 3, -1,
         "Disconnect call failed for: vell2/Armv8a_0", true},
    };
    // Held over the whole loop, so the last error read after a call is the one that call left.
    const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.fault != 0) {
            // The fault is for the first call that follows. Its value only has to be non-zero: an
            // adapter's 5 or 3 both come out of the engine as -1.
            ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kArmCore, kEmuTgtLinkFaultNthCall, 1, nullptr, row.fault));
        }
        // A known text before each call shows that a successful call leaves the last error alone
        // rather than clearing it.
        engine_->SetLastError("before");
        EXPECT_EQ((engine_->*row.call)(kArmCore), row.result);
        EXPECT_EQ(engine_->LastError(), row.error != nullptr ? row.error : "before");
        EXPECT_EQ(adapter_->GetState(), row.connected);
    }
}

TEST_F(EngineTargets, ANameWithoutAdapterIsReported)
{
    const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
    EXPECT_EQ(engine_->GetTargetAdapter("x"), nullptr);
    EXPECT_EQ(engine_->ConnectTarget("x"), -1);
    EXPECT_EQ(engine_->LastError(), "Failed to obtain target adapter for: x");
    EXPECT_EQ(engine_->DisconnectTarget("y"), -1);
    EXPECT_EQ(engine_->LastError(), "Failed to obtain target adapter for: y");
    // Emptied first, because the text expected next must come from this call and not from the
    // lookups before it.
    engine_->SetLastError("");
    EXPECT_EQ(engine_->ReportMissingTargetAdapter("z"), -1);
    EXPECT_EQ(engine_->LastError(), "Failed to obtain target adapter for: z");
}

TEST_F(EngineTargets, ACpuTheSessionDoesNotHandOutIsFoundThroughCpuZerosAdapter)
{
    const std::string firstCpu = FirstCpu();
    // With the DSP core as CPU 0, the way through CPU 0's adapter could not be told from asking
    // the core's own.
    ASSERT_NE(firstCpu, kDspCore) << "CPU 0 is another";
    // Fetched while the session still hands it out; the later lookups are compared with this
    // pointer.
    TargetAdapter* const dsp = EmuTgtLinkTesting::Adapter(kDspCore);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(engine_->GetTargetAdapter(kDspCore), dsp) << "its own adapter";

    // From here on the session answers null for this core, which leaves CPU 0's adapter as the way
    // to it.
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kDspCore, kEmuTgtLinkFeatureOnlyThroughAdapters, true));
    ASSERT_EQ(EmuTgtLinkTesting::Adapter(kDspCore), nullptr);
    // Made just before the lookup, so that the single line expected below shows CPU 0's adapter
    // asked once, by the core's full name.
    const EmuTgtLinkTesting::AccessLogTail asked(firstCpu.c_str());
    EXPECT_EQ(engine_->GetTargetAdapter(kDspCore), dsp);
    EXPECT_EQ(asked.Lines(), std::vector<std::string>{"AdapterOf name=vell2/Q9x_0 result=face"});
    // TearDown restores the connection of kArmCore only, so this test keeps and restores the DSP
    // core's itself.
    const bool connected = dsp->GetState();
    {
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        EXPECT_EQ(engine_->DisconnectTarget(kDspCore), 0);
        EXPECT_FALSE(dsp->GetState());
        EXPECT_EQ(engine_->ConnectTarget(kDspCore), 0);
        EXPECT_TRUE(dsp->GetState());
    }
    connected ? dsp->Connect() : dsp->Disconnect();

    // The feature is still set, so the lookup must go through CPU 0's adapter again. Its exception
    // has to end as a null result and not leave the engine.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(firstCpu.c_str(), kEmuTgtLinkFaultThrowOnCall, 1, nullptr, 0));
    EXPECT_EQ(engine_->GetTargetAdapter(kDspCore), nullptr) << "CPU 0's adapter threw";
}

}  // namespace
