#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "corvane3_testing/cell_fixture.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "ip_testing/system_trace_source_models.h"
#include "property_db_trees.h"
#include "target_cs_stm_500.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using EvxFrameworkTesting::ErrorRecorder;
using IpTesting::Stm500Model;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kStm = "SystemStm";
constexpr const char* kStmProcessor = "Vell2/SystemStm";
constexpr uint32_t kTraceIdField = 0x7F0000;
constexpr uint32_t kEnable = 0x1;

uint32_t TraceIdOf(uint32_t control)
{
    return (control & kTraceIdField) >> 16;
}

class TargetCsStm500 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    std::string Attribute(const std::string& name, int32_t& type)
    {
        std::string value;
        EXPECT_TRUE(target->GetTraceAttribute(name, value, type, error)) << name;
        return value;
    }

    Testing::CellFixture cells;
    std::unique_ptr<Stm500Model> stm = cells.Attach<Stm500Model>(kStm);
    TargetCsStm500_t* target = cells.Get<TargetCsStm500_t>(kStm);
    Testing::PropertyDbTrees jobs{"EVXT_system_trace_jobs_test.xml"};
    ErrorRecorder errors;
    std::string error;
};

TEST_F(TargetCsStm500, TheDeviceMakesItAsASystemTraceSource)
{
    EXPECT_EQ(target->GetEvxJobManager(), static_cast<JobBase_t*>(target));
    EXPECT_EQ(target->GetTraceModule()->GetTypeName(), "STM");
    EXPECT_EQ(target->GetTraceModule()->GetName(), kStm);
    EXPECT_FALSE(target->IsModifiableWhileRunning());
    int32_t decoderType = 0;
    std::string decoder;
    EXPECT_TRUE(target->GetDecoderInfo(decoderType, decoder));
    EXPECT_EQ(decoderType, 1);
    EXPECT_EQ(decoder, "SysStreamDecoder");
    EXPECT_THAT(target->AvailableReceivers(), ElementsAre("ETB", "Vanta Trace"));
    EXPECT_FALSE(target->IsStmMaster());
    const DeviceBase_t::StmSetting_t setting = target->GetStmSetting();
    EXPECT_EQ(setting.firstCode, 0u);
    EXPECT_EQ(setting.secondCode, 0u);
    EXPECT_EQ(setting.text, "none") << "no flush source before any job";
}

TEST_F(TargetCsStm500, AttributesAnswerTheStreamByExactName)
{
    target->SetAtid(34);
    const struct {
        const char* name;
        const char* value;
        int32_t type;
    } rows[] = {
        {"STM_STP_Version", "2", 2}, {"STP_Global_Timestamp", "1", 0}, {"Needs_Preprocess", "1", 0},
        {"STM_data_flip", "0", 0},   {"HEAD_Present_0", "0", 0},       {"HEAD_Present_1", "0", 0},
        {"HEAD_Pointer_0", "0", 2},  {"HEAD_Pointer_1", "0", 2},       {"Trace Data Frequency", "1", 6},
        {"ATBID", "34", 2},          {"STM_ATB_Id", "34", 2},          {"Protocol", "1", 2},
    };
    for (const auto& row : rows) {
        int32_t type = -1;
        EXPECT_EQ(Attribute(row.name, type), row.value) << row.name;
        EXPECT_EQ(type, row.type) << row.name;
    }
    for (const char* unknown : {"stm_atb_id", "ZeroSupress", "ClockRate", "atbid"}) {
        std::string value = "kept";
        int32_t type = 77;
        EXPECT_FALSE(target->GetTraceAttribute(unknown, value, type, error)) << unknown;
        EXPECT_EQ(value, "kept");
        EXPECT_EQ(type, 77);
        EXPECT_EQ(error, "Unknown attribute");
    }
}

TEST_F(TargetCsStm500, TheAggregatorNamesAreAnsweredConnectedOrNot)
{
    const std::string expected =
        "Vell2/TraceAggregator_0,Vell2/TraceAggregator_1,Vell2/TraceAggregator_2,Vell2/TraceAggregator_3,"
        "Vell2/TraceAggregator_4,Vell2/TraceAggregator_5,Vell2/TraceAggregator_6";
    int32_t type = -1;
    EXPECT_EQ(Attribute("STP_Aggregator_Names", type), expected);
    EXPECT_EQ(type, 5);
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    type = -1;
    EXPECT_EQ(Attribute("STP_Aggregator_Names", type), expected);
    EXPECT_EQ(type, 5);
    target->DisconnectTrace();
}

TEST_F(TargetCsStm500, EnableConfiguresOnceAndTheTraceIdWaitsForTheNextEnable)
{
    EXPECT_FALSE(target->EnableTrace(error));
    EXPECT_EQ(error, "CS STM 500 Trace not connected");
    EXPECT_FALSE(target->DisableTrace(error));
    EXPECT_EQ(error, "MIPI STM Trace not connected");

    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    target->SetAtid(35);
    ASSERT_TRUE(target->EnableTrace(error)) << error;
    EXPECT_EQ(TraceIdOf(stm->Control()), 35u);
    EXPECT_EQ(stm->Control() & kEnable, kEnable);

    std::size_t mark = cells.Mark();
    target->SetAtid(40);
    ASSERT_TRUE(target->EnableTrace(error)) << error;
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty()) << "neither SetAtid nor a second enable reach the cell";
    EXPECT_EQ(TraceIdOf(stm->Control()), 35u);

    ASSERT_TRUE(target->DisableTrace(error)) << error;
    EXPECT_EQ(stm->Control() & kEnable, 0u);
    // Disabled already: still drained and stopped.
    mark = cells.Mark();
    ASSERT_TRUE(target->DisableTrace(error)) << error;
    EXPECT_GE(cells.Writes(mark).size(), 3u) << "flush stop and restart, then the stop";
    EXPECT_EQ(stm->Control() & kEnable, 0u);

    ASSERT_TRUE(target->EnableTrace(error)) << error;
    EXPECT_EQ(TraceIdOf(stm->Control()), 40u);

    // A flush that never drains: the macrocell runs again and the code's text
    // is the answer.
    stm->SetBusyReads(Stm500Model::kBusyForever);
    EXPECT_FALSE(target->DisableTrace(error));
    EXPECT_EQ(error, "STM FIFO did not empty on Flush().");
    EXPECT_EQ(stm->Control() & kEnable, kEnable);
    target->DisconnectTrace();
}

TEST_F(TargetCsStm500, AnotherPartDoesNotConnect)
{
    stm->SetWord(Stm500Model::kStmPidr0, 0x62);
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Hardware does not match intended software");
    EXPECT_FALSE(target->EnableTrace(error));
    EXPECT_EQ(error, "CS STM 500 Trace not connected");
}

TEST(TargetCsStm500Access, WithoutTheAccessComponentsAdapterItDoesNotConnect)
{
    Testing::CellFixture cells(false);
    auto* target = cells.Get<TargetCsStm500_t>(kStm);
    ASSERT_NE(target, nullptr) << cells.Error();
    std::string error;
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Internal Error:  Could not get target adapter for CsDap_0for CS STM 500 access");
}

TEST_F(TargetCsStm500, TheJobRecordsTheFirstNamedSource)
{
    const struct {
        const char* tree;
        int32_t result;
        uint32_t category;
        uint32_t module;
        const char* source;
    } cases[] = {
        {"Bus Watch Soc", 0, 2, 4, "PKT_DDR_0"},
        // The source's name is left as the last job set it.
        {"Two Categories", 0, 2, 5, "PKT_DDR_0"},
        {"Category Only", -1, 2, 5, "PKT_DDR_0"},
        {"Error Module", -1, 2, 5, "PKT_DDR_0"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(target->AddJob(jobs.Tree(row.tree), nullptr, false, 0, errors.Callback()), row.result) << row.tree;
        const DeviceBase_t::StmSetting_t setting = target->GetStmSetting();
        EXPECT_EQ(setting.firstCode, row.category) << row.tree;
        EXPECT_EQ(setting.secondCode, row.module) << row.tree;
        EXPECT_EQ(setting.text, row.source) << row.tree;
    }
    EXPECT_THAT(errors.Messages(), IsEmpty()) << "job errors stay silent";
}

TEST_F(TargetCsStm500, CpuInformationFromTheAdapterOrTheDefaults)
{
    CpuInfo_t info;
    info.extra = 99;
    target->_GetCpuInfo(info);
    EXPECT_STREQ(info.name, kStm);
    EXPECT_EQ(info.family, kSystemTraceFamily);
    EXPECT_EQ(info.subfamily, kSystemTraceSubfamily);
    EXPECT_EQ(info.cpuId, kSystemTraceCpuId);
    EXPECT_EQ(info.revision, 0u);
    EXPECT_EQ(info.extra, 0u);
    EXPECT_EQ(info.kind, 0u);

    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kStmProcessor, false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kStmProcessor));
    const uint32_t word = (6u << 22) | (2u << 10) | (3u << 3);
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kStmProcessor, word, 0, "Stm0"));
    cells.Device().RegisterGlobalComponent(kStmProcessor, kSystemTraceProcessorId, 0, 0, 0);
    target->_GetCpuInfo(info);
    EXPECT_STREQ(info.name, "Stm0");
    EXPECT_EQ(info.cpuId, word);
    EXPECT_EQ(info.family, 6u);
    EXPECT_EQ(info.subfamily, 2u);
    EXPECT_EQ(info.revision, 3u);
    EXPECT_EQ(info.extra, 0u);
    EXPECT_EQ(info.kind, 5u);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
