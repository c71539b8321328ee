// A host connects the live session to a board of the second-generation SoC:
// the session reads the identification code of the board's TAP (the 8D4A
// variant's, of another version), finds platform "corvane2" for it in the
// platform database, loads qx_evxt_corvane2 by name and takes its device,
// whose components take the board's processors by their host processor ids.
// Through the session's operation server the host sets a breakpoint on a DSP
// core, whose event-triggering unit the test simulates, and a watchpoint on a
// Cortex-A15 core, which programs the core's debug unit; and a host that
// ends holding both enabled ends cleanly.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "EvxPropertyKit.h"
#include "TargetOperationsHost.h"
#include "corvane2_ids.h"
#include "device_platform.h"
#include "evx_testing/unit_model.h"
#include "property_tree_helpers.h"
#include "qx_testing/in_child_process.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "session_testing/platform_database.h"
#include "session_testing/session_library.h"
#include "session_testing/target_configuration.h"

namespace {

using namespace EvxTrace::Corvane2;

const auto* const kDatabase = ::testing::AddGlobalTestEnvironment(
    new SessionTesting::PlatformDatabase(QX_HOST_TEST_DATA "/evx_trace_platform.xml"));

// The 8D4A variant's code with version 1.
constexpr uint32_t kBoardDeviceId = kVariant8D4ADeviceId | 0x10000000;

TEST(Corvane2Session, TheBoardsProcessorsTakeTheLocalNamesOfTheVariantsDevice)
{
    ASSERT_TRUE(SessionTesting::SimulateTap("Board/TapSel", {{"TAPSEL_TAPID", kBoardDeviceId}}));
    // Instances count the processors of one id in the order of the file.
    const SessionTesting::TargetConfiguration configuration{{SessionTesting::Board{
        "Board",
        {{"TapSel", kJtagRouterProcessorId, ""},
         {"Dap", kDapProcessorId, "TapSel"},
         {"Dsp0", kQ5xProcessorId, "TapSel"},
         {"Dsp1", kQ5xProcessorId, "TapSel"},
         {"A15_0", kCortexA15ProcessorId, "TapSel"},
         {"A15_1", kCortexA15ProcessorId, "TapSel"},
         {"Stm", kStmProcessorId, "TapSel"},
         {"Router0", kTbrProcessorId, "TapSel"},
         {"Router1", kTbrProcessorId, "TapSel"}}}}};
    EvxTrace::ISessionManager_t* manager = SessionTesting::BindSessionManager();
    ASSERT_NE(manager, nullptr);
    std::string error;
    EvxTrace::ISession_t* session = manager->ConnectToSession(error);
    ASSERT_NE(session, nullptr) << error;

    EvxTrace::IDevice_t* device = session->GetDeviceForCpu("Board/Dsp1", error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(device->GetDeviceId(), kBoardDeviceId);
    // The variant's groups: the debug subsystem, the Arm cluster and the
    // eight DSP clusters.
    EXPECT_EQ(device->GetNumChildComponents(""), 10);
    const struct {
        const char* processor;
        const char* local;
        EvxTrace::ComponentType_t type;
    } processors[] = {
        {"Board/TapSel", "TapSelD", EvxTrace::ComponentTapSel},
        {"Board/Dap", "CSDAP", EvxTrace::ComponentDap},
        {"Board/Dsp0", "Q5_0", EvxTrace::ComponentQ5x},
        {"Board/Dsp1", "Q5_1", EvxTrace::ComponentQ5x},
        {"Board/A15_0", "Arm7a15_0", EvxTrace::ComponentArmv7a},
        {"Board/A15_1", "Arm7a15_1", EvxTrace::ComponentArmv7a},
        {"Board/Stm", "SystemStm", EvxTrace::ComponentStm},
        {"Board/Router0", "DebugSSTbr", EvxTrace::ComponentTraceBuffer},
        {"Board/Router1", "ArmTbr_0", EvxTrace::ComponentTraceBuffer},
    };
    for (const auto& processor : processors) {
        std::string local;
        device->GetLocalName(processor.processor, local);
        EXPECT_EQ(local, processor.local) << processor.processor;
        EXPECT_EQ(device->GetComponentType(processor.processor), processor.type) << processor.processor;
    }
    manager->DisconnectSession(session);
}

using ReferenceCounting::Held;
using TargetOperations::IOperation;
using TargetOperations::IOperationServer;
using TargetOperations::IProperty;

// The host's edit of the operation's "Location", handed back to it.
bool SetLocation(IOperation& operation, std::uint32_t address)
{
    if (operation.GetNumProperties() != 1) {
        return false;
    }
    IProperty* root = nullptr;
    operation.GetProperties(&root);
    const Held<IProperty> held(root);
    IProperty* location = root != nullptr ? EvxTrace::FindProperty(root, "Location") : nullptr;
    if (location == nullptr) {
        return false;
    }
    const Held<TargetOperations::ILocationProperty> value(CastILocation(location));
    if (value == nullptr || !value->SetValue(address, 0)) {
        return false;
    }
    operation.SetProperties(&root, 1);
    return true;
}

// The host's edit of the operation's kind (the root's text), handed back
// to it: the operation then shows the kind's settings at their defaults.
bool SetKind(IOperation& operation, const char* kind)
{
    if (operation.GetNumProperties() != 1) {
        return false;
    }
    IProperty* root = nullptr;
    operation.GetProperties(&root);
    const Held<IProperty> held(root);
    const Held<TargetOperations::IStringProperty> value(root != nullptr ? CastIString(root) : nullptr);
    if (value == nullptr || !value->SetValue(kind)) {
        return false;
    }
    operation.SetProperties(&root, 1);
    return true;
}

TEST(Corvane2Session, ABreakpointOnADspCoreIsProgrammedListedAndFreedWhenDisabled)
{
    ASSERT_TRUE(SessionTesting::SimulateTap("Board/TapSel", {{"TAPSEL_TAPID", kBoardDeviceId}}));
    constexpr const char* kDsp = "Board/Dsp0";
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kDsp, false, true) && EmuTgtLinkTesting::Reset(kDsp));
    const evx_testing::unit_model unit(kDsp, 0, evx_testing::unit_model::q5_words());
    ASSERT_TRUE(unit.attached());
    const SessionTesting::TargetConfiguration configuration{{SessionTesting::Board{
        "Board", {{"TapSel", kJtagRouterProcessorId, ""}, {"Dsp0", kQ5xProcessorId, "TapSel"}}}}};
    EvxTrace::ISessionManager_t* manager = SessionTesting::BindSessionManager();
    ASSERT_NE(manager, nullptr);
    std::string error;
    EvxTrace::ISession_t* session = manager->ConnectToSession(error);
    ASSERT_NE(session, nullptr) << error;
    {
        const Held<IOperationServer> server(session->GetEvxOperationServer(kDsp, error));
        ASSERT_NE(server, nullptr) << error;
        // A new operation is a breakpoint that halts; the host gives it its
        // address.
        const Held<IOperation> breakpoint(server->CreateOperation());
        ASSERT_NE(breakpoint, nullptr);
        ASSERT_TRUE(SetLocation(*breakpoint, 0x1000));
        ASSERT_TRUE(breakpoint->Enable(true)) << breakpoint->GetLastError();
        EXPECT_EQ(server->GetNumOperations(), 1u);
        IOperation* listed = nullptr;
        server->GetOperations(&listed);
        const Held<IOperation> listedHeld(listed);
        EXPECT_EQ(listed, breakpoint.get());
        // The first precise breakpoint without counter holds the address and
        // is enabled (BRKEN bit 5).
        EXPECT_EQ(unit.cpu_register("HWBP1"), 0x1000u);
        EXPECT_EQ(unit.brken() & 0x20u, 0x20u);

        ASSERT_TRUE(breakpoint->Enable(false)) << breakpoint->GetLastError();
        EXPECT_EQ(server->GetNumOperations(), 0u);
        EXPECT_EQ(unit.brken() & 0x20u, 0u);
        // Its unit is free again: the next breakpoint takes the same one.
        const Held<IOperation> next(server->CreateOperation());
        ASSERT_TRUE(next != nullptr && SetLocation(*next, 0x2000));
        ASSERT_TRUE(next->Enable(true)) << next->GetLastError();
        EXPECT_EQ(unit.cpu_register("HWBP1"), 0x2000u);
        EXPECT_EQ(unit.brken() & 0x20u, 0x20u);
        EXPECT_TRUE(next->Enable(false));
    }
    manager->DisconnectSession(session);
}

TEST(Corvane2Session, AWatchpointOnACortexA15CoreProgramsItsFirstWatchpointUnitUntilDisabled)
{
    // The board's debug access port reaches Arm7a15_0's debug unit at
    // 0x00060000 on page 1: DBGWVR0 at 0x180, DBGWCR0 at 0x1C0.
    constexpr const char* kDap = "Board/Dap";
    constexpr const char* kCore = "Board/A15_0";
    constexpr uint16_t kDebugPage = 1;
    constexpr uint64_t kDbgwvr0 = 0x00060180;
    constexpr uint64_t kDbgwcr0 = 0x000601C0;
    ASSERT_TRUE(SessionTesting::SimulateTap("Board/TapSel", {{"TAPSEL_TAPID", kBoardDeviceId}}));
    for (const char* processor : {kDap, kCore}) {
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(processor, true, true) && EmuTgtLinkTesting::Reset(processor));
    }
    const SessionTesting::TargetConfiguration configuration{{SessionTesting::Board{
        "Board",
        {{"TapSel", kJtagRouterProcessorId, ""},
         {"Dap", kDapProcessorId, "TapSel"},
         {"A15_0", kCortexA15ProcessorId, "TapSel"}}}}};
    EvxTrace::ISessionManager_t* manager = SessionTesting::BindSessionManager();
    ASSERT_NE(manager, nullptr);
    std::string error;
    EvxTrace::ISession_t* session = manager->ConnectToSession(error);
    ASSERT_NE(session, nullptr) << error;
    {
        const Held<IOperationServer> server(session->GetEvxOperationServer(kCore, error));
        ASSERT_NE(server, nullptr) << error;
        // A watchpoint at its defaults: a 32-bit store at address 0, any
        // mode.
        const Held<IOperation> watchpoint(server->CreateOperation());
        ASSERT_NE(watchpoint, nullptr);
        ASSERT_TRUE(SetKind(*watchpoint, "Watchpoint"));
        ASSERT_TRUE(watchpoint->Enable(true)) << watchpoint->GetLastError();
        EXPECT_EQ(server->GetNumOperations(), 1u);
        uint32_t value = 0xFFFFFFFF;
        ASSERT_TRUE(EmuTgtLinkTesting::Peek(kDap, kDebugPage, kDbgwvr0, &value));
        EXPECT_EQ(value, 0u);
        // E, privilege any, stores, the word's four bytes.
        ASSERT_TRUE(EmuTgtLinkTesting::Peek(kDap, kDebugPage, kDbgwcr0, &value));
        EXPECT_EQ(value, 0x1F7u);

        ASSERT_TRUE(watchpoint->Enable(false)) << watchpoint->GetLastError();
        EXPECT_EQ(server->GetNumOperations(), 0u);
        ASSERT_TRUE(EmuTgtLinkTesting::Peek(kDap, kDebugPage, kDbgwcr0, &value));
        EXPECT_EQ(value, 0u) << "the unit is disabled and free";
    }
    manager->DisconnectSession(session);
}

// A host that ends through exit() while it still holds the live session and
// an enabled operation on a DSP core and on a Cortex-A15 core, with their
// servers: the statics of every module it loaded are destroyed with the
// session connected, and the process must end with status 0.
TEST(Corvane2Session, AHostThatExitsHoldingEnabledOperationsEndsWithStatusZero)
{
    QxTesting::InFreshProcess([] {
        using QxTesting::ChildRequire;
        constexpr const char* kDsp = "Board/Dsp0";
        constexpr const char* kCore = "Board/A15_0";
        // Made before the session library is loaded, so destroyed after the
        // session manager.
        ChildRequire(SessionTesting::SimulateTap("Board/TapSel", {{"TAPSEL_TAPID", kBoardDeviceId}}), "the TAP");
        ChildRequire(EmuTgtLinkTesting::SimulateProcessor(kDsp, false, true), "the DSP core is simulated");
        for (const char* processor : {"Board/Dap", kCore}) {
            ChildRequire(EmuTgtLinkTesting::SimulateProcessor(processor, true, true), "the Arm debug path");
        }
        static const evx_testing::unit_model unit(kDsp, 0, evx_testing::unit_model::q5_words());
        ChildRequire(unit.attached(), "the DSP core's unit is simulated");
        static const SessionTesting::TargetConfiguration configuration{{SessionTesting::Board{
            "Board",
            {{"TapSel", kJtagRouterProcessorId, ""},
             {"Dap", kDapProcessorId, "TapSel"},
             {"Dsp0", kQ5xProcessorId, "TapSel"},
             {"A15_0", kCortexA15ProcessorId, "TapSel"}}}}};
        EvxTrace::ISessionManager_t* manager = SessionTesting::BindSessionManager();
        ChildRequire(manager != nullptr, "the session manager is bound");
        std::string error;
        EvxTrace::ISession_t* session = manager->ConnectToSession(error);
        ChildRequire(session != nullptr, "the live session connects: " + error);
        const struct {
            const char* cpu;
            const char* kind;
        } held[] = {{kDsp, "Breakpoint"}, {kCore, "Watchpoint"}};
        // Kept until the process ends, as a host keeps them.
        static IOperationServer* servers[2] = {};
        static IOperation* enabled[2] = {};
        for (std::size_t n = 0; n < 2; ++n) {
            servers[n] = session->GetEvxOperationServer(held[n].cpu, error);
            ChildRequire(servers[n] != nullptr, "the operation server: " + error);
            enabled[n] = servers[n]->CreateOperation();
            ChildRequire(enabled[n] != nullptr && SetKind(*enabled[n], held[n].kind), "the operation's kind");
            ChildRequire(enabled[n]->Enable(true), std::string("the operation is enabled on ") + held[n].cpu);
        }
    });
}

}  // namespace
