// The second-generation device's debug-cell targets: what it makes for each
// component, the connection counts and failures they share, the replicator,
// the funnel and the cross-trigger interface under the second-generation
// rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cell_targets.h"
#include "corvane2_test_device.h"
#include "corvane2_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "evx_testing/log_recorder.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/pll_model.h"
#include "ip_testing/system_trace_source_models.h"
#include "target_cv2_export_clock.h"
#include "target_mipi_stm.h"
#include "target_xetb.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using evx_testing::mem_write_line;
using IpTesting::AtbReplicatorModel;
using IpTesting::CellModel;
using IpTesting::CoreSightCellModel;
using IpTesting::CrossTriggerModel;
using IpTesting::MipiStmModel;
using IpTesting::PllModel;
using IpTesting::TraceFunnelModel;
using Testing::CellFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An STM of a revision with the ATB output and the identity the driver
// checks.
std::unique_ptr<MipiStmModel> AttachStm(CellFixture& cells)
{
    // The model is handed over as an owning pointer, so the caller holds it for as long as the
    // driver has to find this revision and identity.
    return cells.Attach<MipiStmModel>("SystemStm", 0x400u, kMipiStmPid0Byte, kMipiStmPid1Nibble);
}

// Walks the table of variants and asks each device for its components by name. A cast to the
// concrete target class is the check: it gives null both for a missing target and for one of
// another class.
TEST(Corvane2CellTargets, EveryVariantMakesTheCellTargetsOfItsComponents)
{
    for (const Testing::Variant& variant : Testing::kVariants) {
        SCOPED_TRACE(variant.name);
        auto device = Testing::MakeDevice(variant.deviceId);
        std::string error;
        // Uses EXPECT, not ASSERT, because a fatal assertion cannot stand in a lambda that returns
        // a value. After a failure it returns null, the cast of null is null again, and the loop
        // goes on to report the other components.
        const auto make = [&](const std::string& component) {
            TargetBase_t* target = device->GetTarget(component, error);
            EXPECT_NE(target, nullptr) << component << ": " << error;
            return target;
        };
        EXPECT_NE(dynamic_cast<TargetMipiStm_t*>(make("SystemStm")), nullptr);
        // Compares pointers, so the device has to give out one and the same STM target through
        // both calls and not a second one for the same hardware.
        EXPECT_EQ(device->GetSystemStm(), device->GetTarget("SystemStm", error));
        EXPECT_NE(dynamic_cast<TargetCsTf_t*>(make("DebugSSCstf")), nullptr);
        EXPECT_NE(dynamic_cast<TargetCsTf_t*>(make("ArmCstf_0")), nullptr);
        EXPECT_NE(dynamic_cast<TargetAtbRep_t*>(make("ArmAtbRep_0")), nullptr);
        EXPECT_NE(dynamic_cast<TargetCV2ExportClock_t*>(make("PLL")), nullptr);
        EXPECT_NE(dynamic_cast<TargetCsCti_t*>(make("CSCTI_0")), nullptr);
        EXPECT_NE(dynamic_cast<TargetCsCti_t*>(make("CSCTI_4")), nullptr);
        EXPECT_NE(dynamic_cast<TargetTbr_t*>(make("DebugSSTbr")), nullptr);
        // Reads a single digit: a name that starts with '8' gives 8, while a count of two digits
        // would be cut to its first.
        EXPECT_NE(dynamic_cast<TargetTbr_t*>(make("ArmTbr_0")), nullptr);
        // One buffer a DSP core: the variant's name begins with their count.
        const int dspCores = variant.name[0] - '0';
        for (int n = 0; n < dspCores; ++n) {
            const std::string buffer = "Q5_QXETB_" + std::to_string(n);
            EXPECT_NE(dynamic_cast<TargetXetb_t*>(make(buffer)), nullptr) << buffer;
        }
        // Buffers are numbered from 0, so with 8 cores Q5_QXETB_0 to Q5_QXETB_7 exist and
        // Q5_QXETB_8 is the first name the device has to refuse.
        EXPECT_EQ(device->GetTarget("Q5_QXETB_" + std::to_string(dspCores), error), nullptr);
    }
}

TEST(Corvane2CellTargets, TheFacesOfTheLinkCellsAndTheStm)
{
    CellFixture cells;
    auto* replicator = cells.Get<TargetAtbRep_t>("ArmAtbRep_0");
    auto* funnel = cells.Get<TargetCsTf_t>("DebugSSCstf");
    auto* stm = cells.Get<TargetMipiStm_t>("SystemStm");
    ASSERT_NE(replicator, nullptr) << cells.Error();
    ASSERT_NE(funnel, nullptr) << cells.Error();
    ASSERT_NE(stm, nullptr) << cells.Error();
    // The replicator and the funnel pass trace on and have no trace module of their own; the STM
    // below is a source and has one. No model is attached and nothing is connected here, so these
    // answers have to come without the hardware.
    EXPECT_EQ(replicator->GetTraceModule(), nullptr);
    EXPECT_EQ(funnel->GetTraceModule(), nullptr);
    EXPECT_EQ(replicator->GetTypeName(), "AtbRep");
    EXPECT_EQ(funnel->GetTypeName(), "CSTF");
    EXPECT_EQ(funnel->GetVersion(), "1.0");
    // Fatal, because the three lines after it dereference the module.
    ASSERT_NE(stm->GetTraceModule(), nullptr);
    EXPECT_EQ(stm->GetTraceModule()->GetName(), "SystemStm");
    EXPECT_EQ(stm->GetTraceModule()->GetTypeName(), "STM");
    EXPECT_EQ(stm->GetTraceModule()->GetVersion(), "1.0");
}

// A counted cell: how a test connects and disconnects it, and tells whether
// its driver is open.
struct CountedCell {
    // Becomes the suffix of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    const char* component;
    // Returns the base class, so that one fixture member can own the model of whichever cell the
    // row names.
    std::function<std::unique_ptr<CellModel>(CellFixture&)> attach;
    std::function<bool(TargetBase_t&, std::string&)> connect;
    std::function<void(TargetBase_t&)> disconnect;
    // Tells open from closed by trying an operation that the target refuses while its driver is
    // closed. It is a real call that may reach the simulated cell, so take write marks with care
    // around it.
    std::function<bool(TargetBase_t&)> open;
};

// One row for each kind of cell with a connection count. The rows hide that the cross-trigger
// interface connects through the XtrigInfra calls and the others through ConnectTrace. The
// replicator does not belong here: its own test below shows one disconnection closing it after two
// connections.
const CountedCell kCountedCells[] = {
    {"Cti", "CSCTI_4",
     [](CellFixture& cells) -> std::unique_ptr<CellModel> { return cells.Attach<CrossTriggerModel>("CSCTI_4"); },
     [](TargetBase_t& target, std::string& error) {
         // The cast to a reference throws std::bad_cast if the device made another class, so a
         // wrong component name in a row fails loudly instead of passing null on.
         return dynamic_cast<TargetCsCti_t&>(target).XtrigInfraConnect(error);
     },
     [](TargetBase_t& target) { dynamic_cast<TargetCsCti_t&>(target).XtrigInfraDisconnect(); },
     [](TargetBase_t& target) {
         // An acknowledge on a closed interface fails with "CsCti not connected"; trigger 0 is
         // within the range, so a false answer here means closed.
         std::string error;
         return dynamic_cast<TargetCsCti_t&>(target).XtrigAck(0, 0, error);
     }},
    {"ExportClock", "PLL",
     [](CellFixture& cells) -> std::unique_ptr<CellModel> { return cells.Attach<PllModel>("PLL"); },
     [](TargetBase_t& target, std::string& error) { return target.ConnectTrace(error); },
     [](TargetBase_t& target) { target.DisconnectTrace(); },
     [](TargetBase_t& target) {
         std::string error;
         return dynamic_cast<TargetCV2ExportClock_t&>(target).SetMinimumDivideFactor(error);
     }},
    {"Stm", "SystemStm", [](CellFixture& cells) -> std::unique_ptr<CellModel> { return AttachStm(cells); },
     [](TargetBase_t& target, std::string& error) { return target.ConnectTrace(error); },
     [](TargetBase_t& target) { target.DisconnectTrace(); },
     [](TargetBase_t& target) {
         std::string error;
         return target.GetTraceSource()->DisableTrace(error);
     }},
};

class CountedCellConnection : public ::testing::TestWithParam<CountedCell> {
protected:
    // A fatal failure here keeps the test body from running, so the body can dereference the
    // target without checking it again.
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    CellFixture cells;
    std::unique_ptr<CellModel> model = GetParam().attach(cells);
    TargetBase_t* target = cells.Device().GetTarget(GetParam().component, error);
    std::string error;
};

// Follows the count through 0, 1, 2, 1, 0 and checks at both ends that a surplus disconnection
// leaves it at 0. The driver has to be open exactly while the count is above 0.
TEST_P(CountedCellConnection, TheLastDisconnectionCloses)
{
    const CountedCell& cell = GetParam();
    cell.disconnect(*target);
    EXPECT_FALSE(cell.open(*target)) << "never connected: nothing to undo";

    ASSERT_TRUE(cell.connect(*target, error)) << error;
    // Taken after the first connection, whose opening may write to the cell, so that the check
    // below sees the second connection's writes alone.
    const std::size_t mark = cells.Mark();
    ASSERT_TRUE(cell.connect(*target, error)) << error;
    EXPECT_THAT(cells.Writes(mark), IsEmpty()) << "the second connection only counts";
    cell.disconnect(*target);
    EXPECT_TRUE(cell.open(*target));
    cell.disconnect(*target);
    EXPECT_FALSE(cell.open(*target));
    // One disconnection too many. If it took the count to -1, the next connection would bring it
    // just to 0 and the last part of this test would go wrong.
    cell.disconnect(*target);
    EXPECT_FALSE(cell.open(*target));

    // Closed: the next connection opens afresh, and one disconnection undoes
    // it.
    ASSERT_TRUE(cell.connect(*target, error)) << error;
    EXPECT_TRUE(cell.open(*target));
    cell.disconnect(*target);
    EXPECT_FALSE(cell.open(*target));
}

INSTANTIATE_TEST_SUITE_P(Corvane2, CountedCellConnection, ::testing::ValuesIn(kCountedCells),
                         [](const ::testing::TestParamInfo<CountedCell>& info) { return info.param.name; });

// A component and the text its connection fails with.
struct ConnectFailure {
    const char* component;
    // Compared as a whole string, so punctuation and spacing count.
    const char* error;
};

// Connects each component's target the way its class connects, and
// expects the failure's text.
template <std::size_t Rows>
void ExpectConnectFailures(CellFixture& cells, const ConnectFailure (&failures)[Rows])
{
    // The array comes in by reference so that its length is deduced and a row can be added without
    // a count to update. The targets belong to the device, so calling this again for a component
    // reuses the target and whatever state its last attempt left.
    for (const ConnectFailure& failure : failures) {
        std::string error;
        TargetBase_t* target = cells.Device().GetTarget(failure.component, error);
        // Leaves this helper on a null target: the remaining rows go unchecked, but the calling
        // test carries on.
        ASSERT_NE(target, nullptr) << failure.component << ": " << error;
        auto* cti = dynamic_cast<TargetCsCti_t*>(target);
        EXPECT_FALSE(cti != nullptr ? cti->XtrigInfraConnect(error) : target->ConnectTrace(error))
            << failure.component;
        EXPECT_EQ(error, failure.error);
    }
}

TEST(Corvane2CellTargets, WithoutTheAccessComponentsAdapterNoCellConnects)
{
    CellFixture cells(false);
    // The spacing is part of what is pinned: "CSDAPfor ATBREP" and "CSDAP for CSTF" differ, and a
    // change to either message has to be made here too.
    const ConnectFailure failures[] = {
        {"ArmAtbRep_0", "Internal Error:  Could not get target adapter for CSDAPfor ATBREP access"},
        {"ArmCstf_0", "Internal Error:  Could not get target adapter for CSDAP for CSTF access"},
        {"CSCTI_0", "Internal Error:  Could not get target adapter for CSDAPfor CSCTI access"},
        {"DRM", "Internal Error:  Could not get target adapter for CSDAPfor DRM access"},
        {"PLL", "Internal Error: failed to create target access helper"},
        {"SystemStm", "Internal Error:  Could not get target adapter for CSDAPfor MIPI STM access"},
    };
    ExpectConnectFailures(cells, failures);
}

TEST(Corvane2CellTargets, AFailedOpenGivesTheDriversText)
{
    CellFixture cells;
    ASSERT_TRUE(cells.Ready());
    auto replicator = cells.Attach<AtbReplicatorModel>("ArmAtbRep_0");
    auto funnel = cells.Attach<TraceFunnelModel>("ArmCstf_0", 4);
    auto cti = cells.Attach<CrossTriggerModel>("CSCTI_1");
    auto stm = AttachStm(cells);
    // Gives each cell one reason to be refused: the replicator reports a funnel's device type, the
    // funnel's lock does not open, the cross-trigger interface reports a replicator's type, and
    // the STM is owned by the application.
    replicator->SetWord(CoreSightCellModel::kDevType, TraceFunnelModel::kDevTypeValue);
    funnel->SetLock(CoreSightCellModel::Lock::StaysLocked);
    cti->SetWord(CoreSightCellModel::kDevType, AtbReplicatorModel::kDevTypeValue);
    stm->SetApplicationOwns(true);
    const ConnectFailure failures[] = {
        {"ArmAtbRep_0", "Hardware does not match intended software"},
        {"ArmCstf_0", "IP locked"},
        {"CSCTI_1", "Hardware does not match intended software"},
        {"SystemStm", "Ownership error"},
    };
    ExpectConnectFailures(cells, failures);
    // Ownership is given back first, so that the changed identity is what stops the second
    // attempt. That this attempt fails with a new text also shows that the first failure was not
    // counted as a connection, since a counted one would simply answer true.
    stm->SetApplicationOwns(false);
    stm->SetWord(MipiStmModel::kPid1, kMipiStmPid1Nibble + 1);
    const ConnectFailure otherModule[] = {{"SystemStm", "Hardware does not match intended software"}};
    ExpectConnectFailures(cells, otherModule);
}

class Corvane2LinkCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(replicator, nullptr) << cells.Error();
        ASSERT_NE(funnel, nullptr) << cells.Error();
    }

    // Declared first because the initializers of the next four members use it; members are built
    // in this order and destroyed in reverse, so the models go before the device.
    CellFixture cells;
    std::unique_ptr<AtbReplicatorModel> replicatorCell = cells.Attach<AtbReplicatorModel>("ArmAtbRep_0");
    std::unique_ptr<TraceFunnelModel> funnelCell = cells.Attach<TraceFunnelModel>("DebugSSCstf", 8);
    TargetAtbRep_t* replicator = cells.Get<TargetAtbRep_t>("ArmAtbRep_0");
    TargetCsTf_t* funnel = cells.Get<TargetCsTf_t>("DebugSSCstf");
    std::string error;
};

// The filter values are written again at each opening, in the order port 0, port 1, and the
// matcher checks order as well as content.
TEST_F(Corvane2LinkCells, TheReplicatorFiltersPort0Then1AtEveryOpening)
{
    // The component's place is spelled out rather than looked up in the device, so the test also
    // fails if the table's entry moves.
    constexpr uint8_t kPage = 1;
    constexpr uint64_t kBase = 0x80030000;
    ASSERT_TRUE(replicator->ConnectTrace(error)) << error;
    EXPECT_THAT(cells.Writes(), ElementsAre(mem_write_line(kPage, kBase + 0xFB0, 0xC5ACCE55),
                                            mem_write_line(kPage, kBase + AtbReplicatorModel::kIdFilter0, 0x87),
                                            mem_write_line(kPage, kBase + AtbReplicatorModel::kIdFilter1, 0x99)));
    EXPECT_TRUE(replicator->ConnectTrace(error)) << "later connections answer true";
    // One disconnection is enough after two connections: the next ConnectTrace writes the filters
    // again, which it would not do if the driver were still open.
    replicator->DisconnectTrace();

    std::size_t mark = cells.Mark();
    ASSERT_TRUE(replicator->ConnectTrace(error)) << error;
    // The unlocking write to 0xFB0 is missing this time, because the cell was left unlocked by the
    // first opening.
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kBase + AtbReplicatorModel::kIdFilter0, 0x87),
                                                mem_write_line(kPage, kBase + AtbReplicatorModel::kIdFilter1, 0x99)));
    replicator->DisconnectTrace();

    // Port 0's filter does not take: port 1's is not written, and the driver
    // stays open.
    replicatorCell->FailWrites(AtbReplicatorModel::kIdFilter0);
    mark = cells.Mark();
    EXPECT_FALSE(replicator->ConnectTrace(error));
    EXPECT_EQ(error, "Register/memory write failure");
    // The failed write is itself in the log, so one entry means that port 0 was tried and port 1
    // was not reached.
    EXPECT_EQ(cells.Writes(mark).size(), 1u);
    EXPECT_EQ(replicatorCell->IdFilter(1), 0x99u) << "left from the connection before";
    mark = cells.Mark();
    // With the driver still open, this takes the path of a later connection: it answers true
    // without touching the cell and does not try the filters again.
    EXPECT_TRUE(replicator->ConnectTrace(error));
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());
}

TEST_F(Corvane2LinkCells, TheFunnelEnablesOnlyThePortsTheRoutesAskFor)
{
    // EnablePort gives 0 for success and 2 for a refusal. The same 2 stands for a closed driver
    // here and for a port out of range below.
    EXPECT_EQ(funnel->EnablePort(0), 2) << "not connected";
    ASSERT_TRUE(funnel->ConnectTrace(error)) << error;
    EXPECT_EQ(funnelCell->Ctrl(), 0u) << "no port enabled at the opening";
    EXPECT_EQ(funnel->EnablePort(0), 0);
    EXPECT_EQ(funnel->EnablePort(7), 0);
    // One bit for each port: 1 << 0 and 1 << 7 give 0x81, so enabling port 7 has to keep port 0's
    // bit.
    EXPECT_EQ(funnelCell->Ctrl(), 0x81u);
    const std::size_t mark = cells.Mark();
    // The model has 8 ports, numbered 0 to 7. Port 8 is turned down before any access, so even
    // reads are ruled out, while the repeated port 7 below may read but not write.
    EXPECT_EQ(funnel->EnablePort(8), 2);
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());
    EXPECT_EQ(funnel->EnablePort(7), 0);
    EXPECT_THAT(cells.Writes(mark), IsEmpty()) << "a port already enabled is not written";
    funnel->DisconnectTrace();
    EXPECT_EQ(funnel->EnablePort(1), 2);
}

class Corvane2Cti : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    CellFixture cells;
    std::unique_ptr<CrossTriggerModel> cti = cells.Attach<CrossTriggerModel>("CSCTI_4");
    TargetCsCti_t* target = cells.Get<TargetCsCti_t>("CSCTI_4");
    std::string error;
};

// The third argument of XtrigInfraProgram is the trigger input and the fourth the trigger output;
// kXTriggerUnset marks the side that is not used. The output's enable register has a bit for each
// channel: channel 2 gives 0x4, adding channel 3 gives 0xC, and removing channel 2 leaves 0x8.
TEST_F(Corvane2Cti, AChannelMapsOntoATriggerOutputAndEveryChannelIsUsable)
{
    EXPECT_EQ(target->GetXtrigInfraNumChannels(error), 4);
    EXPECT_TRUE(target->XtrigInfraProgram(true, 2, kXTriggerUnset, 5, error)) << error;
    EXPECT_EQ(cti->Word(CrossTriggerModel::OutEn(5)), 0x4u);
    EXPECT_EQ(cti->Control(), 1u);
    EXPECT_TRUE(target->XtrigInfraProgram(true, 3, kXTriggerUnset, 5, error)) << error;
    EXPECT_EQ(cti->Word(CrossTriggerModel::OutEn(5)), 0xCu) << "channel 3 is not kept back";
    EXPECT_TRUE(target->XtrigInfraProgram(false, 2, kXTriggerUnset, 5, error)) << error;
    EXPECT_EQ(cti->Word(CrossTriggerModel::OutEn(5)), 0x8u);
    // Removing a mapping leaves the interface switched on, as channel 3 is still mapped.
    EXPECT_EQ(cti->Control(), 1u);

    const std::size_t mark = cells.Mark();
    // Naming both an input and an output in one call is refused, and the refusal has to come
    // before any register is written.
    EXPECT_FALSE(target->XtrigInfraProgram(true, 1, 2, 5, error));
    EXPECT_EQ(error, "Invalid trigger index.");
    EXPECT_THAT(cells.Writes(mark), IsEmpty());
}

TEST_F(Corvane2Cti, ProgrammingAClosedInterfaceConnectsItAndCounts)
{
    // Set before the first connection so that the opening finds it: the 6 is in bits 16 to 19 and
    // the 8 in bits 8 to 15.
    cti->SetWord(CoreSightCellModel::kDevId, 0x00060800);  // 6 channels, 8 triggers
    EXPECT_TRUE(target->XtrigInfraProgram(true, 0, 1, kXTriggerUnset, error)) << error;
    EXPECT_EQ(cti->Word(CrossTriggerModel::InEn(1)), 0x1u);
    EXPECT_EQ(target->GetXtrigInfraNumChannels(error), 6);
    // A single disconnection closes the interface, so the programming call above counted as
    // exactly one connection and its caller owes one disconnection.
    target->XtrigInfraDisconnect();
    EXPECT_FALSE(target->XtrigAck(0, 0, error));
    EXPECT_EQ(error, "CsCti not connected");
    EXPECT_EQ(target->GetXtrigInfraNumChannels(error), 6) << "kept after the disconnection";
}

TEST_F(Corvane2Cti, AcknowledgeWritesTheTriggersBit)
{
    ASSERT_TRUE(target->XtrigInfraConnect(error)) << error;
    EXPECT_TRUE(target->XtrigAck(0, 3, error)) << error;
    // The trigger's number selects the bit: trigger 3 gives 1 << 3, which is 0x8. Trigger 8 is
    // past the last one, 7, and is refused with the driver's error number in the text.
    EXPECT_EQ(cti->Word(CrossTriggerModel::kCtiIntAck), 0x8u);
    EXPECT_FALSE(target->XtrigAck(0, 8, error));
    EXPECT_EQ(error, "Error clearing CTIINTACK (CSCTI driver error = 82).");
}

TEST(Corvane2CellTargets, LogRecordsNameTheSecondGenerationClasses)
{
    CellFixture cells;
    ASSERT_TRUE(cells.Ready());
    auto replicatorCell = cells.Attach<AtbReplicatorModel>("ArmAtbRep_0");
    auto funnelCell = cells.Attach<TraceFunnelModel>("ArmCstf_0", 2);
    auto ctiCell = cells.Attach<CrossTriggerModel>("CSCTI_0");
    auto* replicator = cells.Get<TargetAtbRep_t>("ArmAtbRep_0");
    auto* funnel = cells.Get<TargetCsTf_t>("ArmCstf_0");
    auto* cti = cells.Get<TargetCsCti_t>("CSCTI_0");
    ASSERT_TRUE(replicator != nullptr && funnel != nullptr && cti != nullptr) << cells.Error();
    std::string error;

    // Started after the targets have been fetched, so that making them adds no records to the list
    // compared below.
    const evx_testing::log_recorder recorder(PLATFORM_LOG_FUNCTION_ENTRY);
    EXPECT_TRUE(replicator->ConnectTrace(error)) << error;
    EXPECT_TRUE(funnel->ConnectTrace(error)) << error;
    EXPECT_TRUE(cti->XtrigInfraConnect(error)) << error;
    cti->XtrigInfraDisconnect();

    std::vector<std::string> targetRecords;
    for (const std::string& line : recorder.lines(PLATFORM_LOG_FUNCTION_ENTRY)) {
        // Keeps the records of the classes in the device's namespace and drops those of the device
        // class itself, so driver and library records do not disturb the exact list. The leading
        // space matches the gap after the number that opens a record.
        if (line.find(" EvxTrace::Corvane") != std::string::npos && line.find("Device_t") == std::string::npos) {
            targetRecords.push_back(line);
        }
    }
    // The order is that of the calls above. The replicator adds a record for initialize, which
    // runs inside its ConnectTrace; the funnel's connection adds none beyond its own.
    EXPECT_THAT(targetRecords, ElementsAre("4 EvxTrace::Corvane2::TargetAtbRep_t::ConnectTrace: (none)",
                                           "4 EvxTrace::Corvane2::TargetAtbRep_t::initialize: (none)",
                                           "4 EvxTrace::Corvane2::TargetCsTf_t::ConnectTrace: (none)",
                                           "4 EvxTrace::Corvane2::TargetCsCti_t::XtrigInfraConnect: (none)",
                                           "4 EvxTrace::Corvane2::TargetCsCti_t::XtrigInfraDisconnect: (none)"));
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
