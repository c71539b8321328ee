// The host's side of the event-triggering server: EVXOperationServer loaded
// by name, with the CPU roles installed beside it and the property kit's
// installed table of CPU databases, and its export called for the CPUs of
// the simulated vell2 as the debugger calls it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "EvxPropertyKitTesting.h"
#include "LumenTesting.h"
#include "TargetOperationsHost.h"
#include "config_manager_testing/test_profile.h"
#include "corvane3_ids.h"
#include "evx_property_kit_testing/kit_test.h"
#include "host_testing/test_target.h"
#include "platform/held_library.h"
#include "qx_testing/in_child_process.h"

namespace {

using HostTesting::TestTarget;
using ReferenceCounting::Held;
using TargetOperations::IOperationServer;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using GetOperationServerFunction = IOperationServer* (*)(TargetOperations::IHostTarget*, std::uint32_t,
                                                         void (*)(std::uint32_t, TargetOperations::IHostTarget*));

class ServerLibrary : public EvxPropertyKitTesting::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // A profile of the program's own, with the trace-side log on: the
        // library publishes its folders and writes its records there.
        ConfigManagerTesting::TestProfile();
        LumenTest_Reset();
    }

    void TearDown() override
    {
        LumenTest_Reset();
        KitTest::TearDown();
    }

    const Platform::HeldLibrary library_{"EVXOperationServer", "EVXOperationServer"};
    const GetOperationServerFunction getOperationServer_ =
        library_.Bind<GetOperationServerFunction>("GetOperationServer");
};

TEST_F(ServerLibrary, EachCpuOfVell2GetsAServerButTheFirstSmpPartner)
{
    using namespace EvxTrace::Corvane3;
    const ConfigManagerTesting::TraceLogCapture log;
    EXPECT_EQ(getOperationServer_(nullptr, 1, &TestTarget::Released), nullptr);

    const struct {
        const char* cpu;
        std::uint32_t idWord;
        std::uint32_t cpuId;
        std::optional<int> key;  // none: no server
    } rows[] = {
        {"vell2/Armv8a_0", kArmv8aProcessorId, 410000, std::nullopt},
        {"vell2/Q5x_0", kQ5xProcessorId, 51000, 5100},
        {"vell2/Q9x_0", kQ9xProcessorId, 52000, 5200},
        {"vell2/Armv8a_0", kArmv8aProcessorId, 410000, 410},
    };
    std::deque<TestTarget> targets;
    std::vector<Held<IOperationServer>> servers;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cpu);
        TestTarget& target = targets.emplace_back(std::string(row.cpu), row.cpuId);
        target.SetIdWord(row.idWord);
        LumenTest_AddCpu(row.cpu, 20 + static_cast<std::uint32_t>(targets.size()));
        Held<IOperationServer> server(getOperationServer_(&target, row.cpuId, &TestTarget::Released));
        if (!row.key) {
            EXPECT_FALSE(server);
            continue;
        }
        ASSERT_TRUE(server);
        EXPECT_STREQ(server->GetServerName(), "EVX");
        EXPECT_THAT(log.Messages(),
                    Contains("M EVXOperationServer: Creating operation server for CPU " + std::to_string(*row.key)));
        servers.push_back(std::move(server));
    }

    servers.clear();
    EXPECT_THAT(targets[0].ReleasedCookies(), IsEmpty());
    EXPECT_THAT(targets[1].ReleasedCookies(), ElementsAre(51000u));
    EXPECT_THAT(targets[3].ReleasedCookies(), ElementsAre(410000u));
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), 0u) << "the last Release leaves no kit object";
}

TEST_F(ServerLibrary, TheHostMakesCopiesAndReleasesOperationsAndNoKitObjectIsLeft)
{
    using namespace EvxTrace::Corvane3;
    const unsigned liveBefore = EvxPropertyKitTest_LiveObjects();
    TestTarget target(std::string("vell2/Q5x_0"), 51000);
    target.SetIdWord(kQ5xProcessorId);
    LumenTest_AddCpu("vell2/Q5x_0", 21);
    Held<IOperationServer> server(getOperationServer_(&target, 51000, &TestTarget::Released));
    ASSERT_TRUE(server);
    std::vector<Held<TargetOperations::IOperation>> operations;
    for (int made = 0; made < 3; ++made) {
        operations.emplace_back(server->CreateOperation());
        ASSERT_TRUE(operations.back());
    }
    EXPECT_GT(EvxPropertyKitTest_LiveObjects(), liveBefore) << "each holds its job tree";
    EXPECT_EQ(server->GetNumOperations(), 0u) << "none enabled";

    auto* primary = static_cast<TargetOperations::IOperation6*>(
        operations[1]->QueryInterface(static_cast<ReferenceCounting::_ClassID>(19)));
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->GetNumProperties(), 1u);
    Held<TargetOperations::IOperation> copy(primary->Clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), operations[1].get());
    primary->Release();

    copy.reset();
    operations.clear();
    server.reset();
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), liveBefore) << "the last Release leaves no kit object";
}

// Whatever goes wrong while a server is made (the kit throwing its error or
// a bare int, the target's identification query throwing) stays inside the
// library: the export answers null.
TEST_F(ServerLibrary, NoExceptionLeavesTheExport)
{
    using namespace EvxTrace::Corvane3;
    const struct {
        const char* what;
        const char* kitThrow;  // null: the kit does not throw
        const char* kitText;
        bool targetThrows;
    } rows[] = {
        {"the kit's error", "CreatePropertyDB", "no database", false},
        {"an int from the kit", "CreatePropertyDB", nullptr, false},
        {"the identification query", nullptr, nullptr, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestTarget target(std::string("vell2/Q5x_0"), 51000);
        target.SetIdWord(kQ5xProcessorId);
        LumenTest_AddCpu("vell2/Q5x_0", 21);
        if (row.kitThrow != nullptr) {
            EvxPropertyKitTest_ThrowNext(row.kitThrow, row.kitText);
        }
        if (row.targetThrows) {
            target.SetOutcome("GetProcessorDescriptor", TestTarget::Outcome::kThrow);
        }
        IOperationServer* server = nullptr;
        EXPECT_NO_THROW(server = getOperationServer_(&target, 51000, &TestTarget::Released));
        EXPECT_EQ(server, nullptr);
    }
}

// A host that ends through exit() while it still holds a server, an
// operation and a loose property ends with status 0.
TEST_F(ServerLibrary, AHostThatExitsHoldingAServerAndItsOperationsEndsWithStatusZero)
{
    QxTesting::InFreshProcess([&] {
        using namespace EvxTrace::Corvane3;
        auto* target = new TestTarget(std::string("vell2/Q5x_0"), 51000);
        target->SetIdWord(kQ5xProcessorId);
        LumenTest_AddCpu("vell2/Q5x_0", 21);
        IOperationServer* server = getOperationServer_(target, 51000, &TestTarget::Released);
        QxTesting::ChildRequire(server != nullptr, "server");
        // The host holds them to its end, as a host's own records would: the
        // leak checker of a sanitizer build sees them reachable at exit.
        static void* held[3];
        held[0] = server->CreateOperation();
        held[1] = server->CreateOperation();
        held[2] = server->CreateStringProperty("Held", "at exit");
        QxTesting::ChildRequire(held[0] != nullptr, "operation");
        QxTesting::ChildRequire(held[1] != nullptr, "second operation");
        QxTesting::ChildRequire(held[2] != nullptr, "loose property");
    });
}

}  // namespace
