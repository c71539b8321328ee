// An "XTM Function" job through EVXOperationServer loaded by name, for the
// simulated vell2's Q9x_0 (a TestTarget over its EmuTgtLink processor) over
// the test's CPU database and device data: the counter's words in the
// simulated memory, its value in the tree after a halt fired from lumen, the
// counter given back by the disable, and the register log's frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "EvxPropertyKit.h"
#include "LumenTesting.h"
#include "TargetOperationsHost.h"
#include "config_manager_testing/test_profile.h"
#include "corvane3_ids.h"
#include "evx_host_testing/host_edit.h"
#include "evx_property_kit_testing/kit_test.h"
#include "host_testing/test_target.h"
#include "platform/held_library.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace TargetOperations;
using EvxPropertyKitTesting::FindNamed;
using HostTesting::TestTarget;
using ReferenceCounting::Held;
using ::testing::HasSubstr;

using GetOperationServerFunction = IOperationServer* (*)(IHostTarget*, std::uint32_t,
                                                         void (*)(std::uint32_t, IHostTarget*));

constexpr const char* kBoard = "vell2";
constexpr const char* kCpu = "vell2/Q9x_0";
constexpr std::uint32_t kLumenCpu = 22;
constexpr std::uint32_t kBase = 0x9C0F0000;
constexpr std::uint32_t kCounterControl = kBase + 0x100;
constexpr std::uint32_t kCounterValue = kBase + 0x180;
constexpr std::uint32_t kGlobalEnable = kBase + 0xF0;

std::uint32_t Word(std::uint32_t address)
{
    std::uint32_t value = 0;
    EXPECT_TRUE(EmuTgtLinkTesting::Peek(kCpu, 0, address, &value));
    return value;
}

class XtmRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConfigManagerTesting::TestProfile();
        LumenTest_Reset();
        std::filesystem::copy_file(std::filesystem::path(EVX_SYSTRACE_TEST_DATA) / "EVXT_evx_xtm_road.xml",
                                   databases_ / "EVXT_evx_xtm_road.xml");
        {
            std::ofstream table(databases_ / "cpu_databases.txt");
            table << "5200 EVXT_evx_xtm_road.xml q9x_core\n";
        }
        environment_.Set("LUMEN_XMLDB", databases_.Path().string());
        environment_.Set("CHIPIDLOOKUP_DATABASE", std::string(EVX_SYSTRACE_TEST_DATA) + "/xtm_road_devices.txt");
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateSoc(kBoard, "vell2"));
        // The module as the hardware describes itself: 8 counters, 2 timers,
        // 8 routers.
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kCpu, 0, kBase, 8u << 7 | 2u << 13));
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kCpu, 0, kBase + 0x7C, 8));
        target_.SetIdWord(EvxTrace::Corvane3::kQ9xProcessorId);
        target_.UseAdapter(EmuTgtLinkTesting::Adapter(kCpu));
        LumenTest_AddCpu(kCpu, kLumenCpu);
        library_.emplace("EVXOperationServer", "EVXOperationServer");
        const auto getOperationServer = library_->Bind<GetOperationServerFunction>("GetOperationServer");
        server_.reset(getOperationServer(&target_, 52000, &TestTarget::Released));
        ASSERT_TRUE(server_);
        environment_.Set("QX_TRACE_LOGGING_DIR", logs_.Path().string());
    }

    void TearDown() override
    {
        operations_.clear();
        server_.reset();
        LumenTest_Reset();
    }

    // A new "XTM Function" job counting the event, handed back once as the
    // host edits it.
    IOperation6& Counting(const char* event)
    {
        operations_.push_back(EvxHostTesting::NewOperation(*server_));
        EXPECT_TRUE(operations_.back());
        IOperation6& operation = *operations_.back();
        EvxHostTesting::EditCopy(operation, [&](IProperty* copy) {
            EXPECT_STREQ(Held<IStringProperty>(CastIString(copy))->GetValue(), "XTM Function");
            Held<IStringProperty>(CastIString(FindNamed(copy, "Event Type")))->SetValue(event);
        });
        return operation;
    }

    static std::uint64_t ShownValue(IOperation6& operation)
    {
        const Held<IProperty> tree = EvxHostTesting::TreeOf(operation);
        return Held<IIntegerProperty>(CastIInteger(FindNamed(tree.get(), "Counter Value")))->GetValue();
    }

    const QxTesting::TemporaryFolder databases_;
    const QxTesting::TemporaryFolder logs_;
    QxTesting::ScopedEnvironment environment_;
    std::optional<Platform::HeldLibrary> library_;
    TestTarget target_{std::string(kCpu), 52000};
    Held<IOperationServer> server_;
    std::vector<Held<IOperation6>> operations_;
};

TEST_F(XtmRoad, ACounterIsProgrammedReadAtAHaltAndGivenBack)
{
    IOperation6& first = Counting("Cycles");
    ASSERT_TRUE(first.Enable(true)) << first.GetLastError(nullptr);
    EXPECT_EQ(Word(kBase) & 1, 1u) << "the module enabled";
    EXPECT_EQ(Word(kCounterControl), 0x10001u) << "counter 0 counts event 1";
    EXPECT_EQ(Word(kGlobalEnable), 0x1u);

    ASSERT_TRUE(EmuTgtLinkTesting::Poke(kCpu, 0, kCounterValue, 1234));
    EXPECT_GE(LumenTest_FireHalt(kLumenCpu), 1);
    EXPECT_EQ(ShownValue(first), 1234u);

    // A second job takes the next counter while the first holds its own.
    IOperation6& second = Counting("Stalls");
    ASSERT_TRUE(second.Enable(true));
    EXPECT_EQ(Word(kCounterControl + 4), 0x20001u);
    EXPECT_EQ(Word(kGlobalEnable), 0x3u);

    ASSERT_TRUE(first.Enable(false));
    EXPECT_EQ(Word(kCounterControl), 0x2u) << "stopped";
    EXPECT_EQ(Word(kGlobalEnable), 0x2u);
    IOperation6& third = Counting("Stalls");
    ASSERT_TRUE(third.Enable(true));
    EXPECT_EQ(Word(kCounterControl), 0x20001u) << "counter 0 was given back";
    ASSERT_TRUE(third.Enable(false));
    ASSERT_TRUE(second.Enable(false));

    const std::string log = QxTesting::ReadFile(logs_ / "STM_LOG.txt");
    EXPECT_THAT(log, HasSubstr("Enable TXM Counter write start:\n"
                               "\tMemory Write: Reg XTM CTCR0 Reg, Address= 0x9c0f0100, Data= 0x00000002\n"
                               "\tMemory Write: Reg XTM CTCR0 Reg, Address= 0x9c0f0100, Data= 0x00010001\n"));
    EXPECT_THAT(log, HasSubstr("Disable TXM Counter write Start:\n"
                               "\tMemory Write: Reg XTM CTCR0 Reg, Address= 0x9c0f0100, Data= 0x00000002\n"));
    EXPECT_THAT(log, HasSubstr("Disable TXM Counter write end:\n"));
}

}  // namespace
