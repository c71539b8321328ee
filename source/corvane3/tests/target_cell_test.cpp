// The frame every cell target shares, on a cell over a recording driver,
// and what the device does with the cell targets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/log_recorder.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/gtc_model.h"
#include "target_atbrep.h"
#include "target_cell.h"
#include "target_cstf.h"
#include "target_gtc.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using Testing::CellFixture;
using ::testing::ElementsAre;

// A driver that records what the frame asks of it. Its close reads the
// bundle of the record it was opened on, so that a bundle deleted before
// the close shows under AddressSanitizer.
struct RecordingState {
    IpTargetAccess_t record;
};

struct RecordingDriver {
    static inline int opens = 0;
    static inline int closes = 0;
    static inline int openResult = kIpOk;
    static inline IpTargetAccess_t lastRecord{};
    static inline uint8_t pageAtClose = 0xFF;

    static void Reset()
    {
        opens = closes = 0;
        openResult = kIpOk;
        lastRecord = {};
        pageAtClose = 0xFF;
    }
};

int RECORDING_open(IpTargetAccess_t* const* access, RecordingState** handle)
{
    ++RecordingDriver::opens;
    RecordingDriver::lastRecord = **access;
    if (RecordingDriver::openResult != kIpOk) {
        return RecordingDriver::openResult;
    }
    *handle = new RecordingState{**access};
    return kIpOk;
}

void RECORDING_close(RecordingState* handle)
{
    ++RecordingDriver::closes;
    RecordingDriver::pageAtClose = handle->record.access->GetPage();
    delete handle;
}

class RecordingCell final : public TargetCell_t<RecordingState, RECORDING_open, RECORDING_close> {
public:
    RecordingCell(Corvane3Device_t* device, const std::string& name, const CellKind_t& kind)
        : TargetCell_t(device, name, kind)
    {
    }

    bool ConnectTrace(std::string& error) override { return ConnectCell(error); }
    void DisconnectTrace() override { DisconnectCell(); }

    bool Open() const { return Driver() != nullptr; }
    int firstStepsResult = kIpOk;
    int firstSteps = 0;

private:
    int OnDriverOpened() override
    {
        ++firstSteps;
        return firstStepsResult;
    }
};

constexpr CellKind_t kCounted = {" for TEST access", "not this device", true, false};
constexpr CellKind_t kUncounted = {" for TEST access", "not this device", false, false};
constexpr CellKind_t kOwnAdapterFirst = {" for TEST access", "not this device", true, true};

class CellFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        RecordingDriver::Reset();
    }

    std::unique_ptr<RecordingCell> Make(const CellKind_t& kind, const char* component = "CsTf_0")
    {
        return std::make_unique<RecordingCell>(&cells.Device(), component, kind);
    }

    CellFixture cells;
    std::string error;
};

TEST_F(CellFrame, ACountedCellClosesAtTheLastDisconnection)
{
    auto cell = Make(kCounted);
    EXPECT_TRUE(cell->ConnectTrace(error));
    EXPECT_TRUE(cell->ConnectTrace(error));
    cell->DisconnectTrace();
    EXPECT_TRUE(cell->Open());
    cell->DisconnectTrace();
    EXPECT_FALSE(cell->Open());
    cell->DisconnectTrace();
    EXPECT_EQ(RecordingDriver::opens, 1);
    EXPECT_EQ(RecordingDriver::closes, 1);
    EXPECT_EQ(cell->firstSteps, 1);
}

TEST_F(CellFrame, AnUncountedCellClosesAtTheFirstDisconnection)
{
    auto cell = Make(kUncounted);
    EXPECT_TRUE(cell->ConnectTrace(error));
    EXPECT_TRUE(cell->ConnectTrace(error));
    cell->DisconnectTrace();
    EXPECT_FALSE(cell->Open());
    EXPECT_EQ(RecordingDriver::opens, 1);
    EXPECT_EQ(RecordingDriver::closes, 1);
}

TEST_F(CellFrame, TheDriverIsOpenedOnTheAccessComponentsAdapterAtTheEntrysBaseAndPage)
{
    auto cell = Make(kCounted, "GlobalTimestampCounter");
    ASSERT_TRUE(cell->ConnectTrace(error)) << error;
    const IpTargetAccess_t record = RecordingDriver::lastRecord;
    ASSERT_NE(record.access, nullptr);
    EXPECT_EQ(record.base, 0xA90000u);
    EXPECT_EQ(record.access->GetPage(), 2);
    EXPECT_EQ(record.access->mem[kTaRead32].adapter, EmuTgtLinkTesting::Adapter(CellFixture::kDapProcessor));
}

TEST_F(CellFrame, ACellThatTheSessionKnowsByNameIsReachedByRegisterName)
{
    constexpr const char* kRouterProcessor = "Vell2/DebugCellTbr_0";
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kRouterProcessor, false, true));
    cells.Device().RegisterGlobalComponent(kRouterProcessor, kTbrProcessorId, 0, 0x9C005000, 0);

    auto own = Make(kOwnAdapterFirst, "DebugCellTbr_0");
    ASSERT_TRUE(own->ConnectTrace(error)) << error;
    EXPECT_EQ(RecordingDriver::lastRecord.base, 0u);
    EXPECT_EQ(RecordingDriver::lastRecord.access->GetPage(), 0);
    EXPECT_EQ(RecordingDriver::lastRecord.access->reg[kTaRead32].adapter,
              EmuTgtLinkTesting::Adapter(kRouterProcessor));

    // A router the session does not know by name goes through the access
    // component, at the table's base and page.
    auto other = Make(kOwnAdapterFirst, "DebugCellTbr_1");
    ASSERT_TRUE(other->ConnectTrace(error)) << error;
    EXPECT_EQ(RecordingDriver::lastRecord.base, 0x9C015000u);
    EXPECT_EQ(RecordingDriver::lastRecord.access->GetPage(), 1);
}

TEST_F(CellFrame, AFailedOpenLeavesNothingOpenAndTheNextConnectionTriesAgain)
{
    auto cell = Make(kCounted);
    RecordingDriver::openResult = kIpIdentityMismatch;
    EXPECT_FALSE(cell->ConnectTrace(error));
    EXPECT_EQ(error, "Hardware does not match intended software");
    EXPECT_FALSE(cell->Open());
    EXPECT_EQ(cell->firstSteps, 0);

    RecordingDriver::openResult = kIpOk;
    EXPECT_TRUE(cell->ConnectTrace(error));
    EXPECT_EQ(RecordingDriver::opens, 2);
    cell->DisconnectTrace();
    EXPECT_EQ(RecordingDriver::closes, 1) << "one disconnection undoes the one connection";
}

TEST_F(CellFrame, FailedFirstStepsLeaveTheDriverOpenAndUncounted)
{
    auto cell = Make(kCounted);
    cell->firstStepsResult = kIpWriteFailure;
    EXPECT_FALSE(cell->ConnectTrace(error));
    EXPECT_EQ(error, "Register/memory write failure");
    EXPECT_TRUE(cell->Open());

    // The next connection finds it open and counts; the steps are not
    // repeated.
    EXPECT_TRUE(cell->ConnectTrace(error));
    EXPECT_EQ(cell->firstSteps, 1);
    cell->DisconnectTrace();
    EXPECT_FALSE(cell->Open());

    // A disconnection of the uncounted open closes it; the count then starts
    // afresh, so two connections need two disconnections.
    cell->firstStepsResult = kIpWriteFailure;
    EXPECT_FALSE(cell->ConnectTrace(error));
    cell->DisconnectTrace();
    EXPECT_FALSE(cell->Open());
    cell->firstStepsResult = kIpOk;
    EXPECT_TRUE(cell->ConnectTrace(error));
    EXPECT_TRUE(cell->ConnectTrace(error));
    cell->DisconnectTrace();
    EXPECT_TRUE(cell->Open());
}

TEST_F(CellFrame, DestroyingAConnectedCellClosesItsDriverBeforeTheBundleGoes)
{
    auto cell = Make(kCounted, "GlobalTimestampCounter");
    ASSERT_TRUE(cell->ConnectTrace(error));
    EXPECT_TRUE(cell->ConnectTrace(error));
    cell.reset();
    EXPECT_EQ(RecordingDriver::closes, 1);
    EXPECT_EQ(RecordingDriver::pageAtClose, 2);
}

TEST(CellTargets, TheDeviceMakesEachCellsClass)
{
    CellFixture cells;
    auto* replicator = cells.Get<TargetAtbRep_t>("DebugCellAtbRep_0");
    auto* funnel = cells.Get<TargetCsTf_t>("CsTf_0");
    auto* counter = cells.Get<TargetGtc_t>("GlobalTimestampCounter");
    ASSERT_NE(replicator, nullptr) << cells.Error();
    ASSERT_NE(funnel, nullptr) << cells.Error();
    ASSERT_NE(counter, nullptr) << cells.Error();
    EXPECT_EQ(cells.Get<TargetAtbRep_t>("DebugCellAtbRep_4")->GetName(), "DebugCellAtbRep_4");

    const struct {
        TraceModule_t* module;
        TargetBase_t* target;
        const char* name;
        const char* kind;
    } faces[] = {
        {replicator, replicator, "DebugCellAtbRep_0", "AtbRep"},
        {funnel, funnel, "CsTf_0", "CSTF"},
        {counter, counter, "GlobalTimestampCounter", "GTC"},
    };
    for (const auto& face : faces) {
        EXPECT_EQ(face.module->GetName(), face.name);
        EXPECT_EQ(face.module->GetTypeName(), face.kind);
        EXPECT_EQ(face.module->GetVersion(), "1.0");
        EXPECT_EQ(face.target->GetTraceModule(), nullptr) << face.name;
        EXPECT_EQ(face.target->LoadEvxDatabase(), -1) << face.name;
        EXPECT_FALSE(face.target->SupportsTrace()) << face.name;
    }
}

TEST(CellTargets, WithoutAnAdapterTheConnectionNamesTheAccessComponent)
{
    CellFixture cells(false);
    const struct {
        const char* component;
        const char* error;
    } cases[] = {
        {"DebugCellAtbRep_0", "Internal Error:  Could not get target adapter for CsDap_0for ATBREP access"},
        {"CsTf_0", "Internal Error:  Could not get target adapter for CsDap_0 for CSTF access"},
        {"GlobalTimestampCounter", "Internal Error:  Could not get target adapter for CsDap_0for GTC access"},
    };
    for (const auto& row : cases) {
        std::string error;
        TargetBase_t* target = cells.Device().GetTarget(row.component, error);
        ASSERT_NE(target, nullptr) << row.component;
        EXPECT_FALSE(target->ConnectTrace(error));
        EXPECT_EQ(error, row.error);
    }
}

TEST(CellTargets, DestroyingTheDeviceClosesConnectedCells)
{
    auto cells = std::make_unique<CellFixture>();
    ASSERT_TRUE(cells->Ready());
    auto replicator = cells->Attach<IpTesting::AtbReplicatorModel>("DebugCellAtbRep_0");
    auto funnel = cells->Attach<IpTesting::TraceFunnelModel>("CsTf_0", 2);
    auto counter = cells->Attach<IpTesting::GtcModel>("GlobalTimestampCounter");
    std::string error;
    for (const char* component : {"DebugCellAtbRep_0", "CsTf_0", "GlobalTimestampCounter"}) {
        TargetBase_t* target = cells->Device().GetTarget(component, error);
        ASSERT_NE(target, nullptr) << error;
        EXPECT_TRUE(target->ConnectTrace(error)) << component << ": " << error;
    }
    // AddressSanitizer's leak check shows a driver block or bundle left.
    cells.reset();
}

TEST(CellTargets, EntryRecordsOfTheCellOperations)
{
    CellFixture cells;
    ASSERT_TRUE(cells.Ready());
    auto replicatorCell = cells.Attach<IpTesting::AtbReplicatorModel>("DebugCellAtbRep_0");
    auto funnelCell = cells.Attach<IpTesting::TraceFunnelModel>("CsTf_0", 1);
    auto counterCell = cells.Attach<IpTesting::GtcModel>("GlobalTimestampCounter");
    auto* replicator = cells.Get<TargetAtbRep_t>("DebugCellAtbRep_0");
    auto* funnel = cells.Get<TargetCsTf_t>("CsTf_0");
    auto* counter = cells.Get<TargetGtc_t>("GlobalTimestampCounter");
    std::string error;

    const evx_testing::log_recorder recorder(PLATFORM_LOG_FUNCTION_ENTRY);
    EXPECT_TRUE(replicator->ConnectTrace(error)) << error;
    replicator->DisconnectTrace();
    EXPECT_TRUE(funnel->ConnectTrace(error)) << error;
    funnel->DisconnectTrace();
    EXPECT_TRUE(counter->ConnectTrace(error)) << error;
    EXPECT_TRUE(counter->EnableTrace(error)) << error;
    EXPECT_TRUE(counter->DisableTrace(error)) << error;
    counter->DisconnectTrace();

    std::vector<std::string> targetRecords;
    for (const std::string& line : recorder.lines(PLATFORM_LOG_FUNCTION_ENTRY)) {
        if (line.find(" EvxTrace::Corvane3::Target") != std::string::npos) {
            targetRecords.push_back(line);
        }
    }
    EXPECT_THAT(targetRecords, ElementsAre("4 EvxTrace::Corvane3::TargetAtbRep_t::ConnectTrace: (none)",
                                           "4 EvxTrace::Corvane3::TargetAtbRep_t::initialize: (none)",
                                           "4 EvxTrace::Corvane3::TargetCsTf_t::ConnectTrace: (none)",
                                           "4 EvxTrace::Corvane3::TargetGtc_t::ConnectTrace: (none)",
                                           "4 EvxTrace::Corvane3::TargetGtc_t::EnableTrace: (none)",
                                           "4 EvxTrace::Corvane3::TargetGtc_t::DisableTrace: (none)",
                                           "4 EvxTrace::Corvane3::TargetGtc_t::DisconnectTrace: (none)"));
}

TEST(AtidPool, HandsOutTheLowestFreeIdOfItsThirtyTwo)
{
    AtidPool_t pool(16);
    std::vector<uint32_t> ids;
    uint32_t atid = 0;
    for (int request = 0; request < 32; ++request) {
        ASSERT_TRUE(pool.Allocate(atid));
        ids.push_back(atid);
    }
    EXPECT_EQ(ids.front(), 16u);
    EXPECT_EQ(ids.back(), 47u);
    atid = 0;
    EXPECT_FALSE(pool.Allocate(atid));
    EXPECT_EQ(atid, 0u);

    pool.Release(15);
    pool.Release(48);
    EXPECT_FALSE(pool.Allocate(atid)) << "ids outside the pool are ignored";
    pool.Release(20);
    pool.Release(18);
    EXPECT_TRUE(pool.Allocate(atid));
    EXPECT_EQ(atid, 18u);
    EXPECT_TRUE(pool.Allocate(atid));
    EXPECT_EQ(atid, 20u);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
