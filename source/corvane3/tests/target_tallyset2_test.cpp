/*
 * Tests the counter block's job manager: adding a job claims hardware counters and programs them,
 * updating it copies the count into the job's property tree, and removing it frees the counters.
 * The jobs come from property trees in an XML file, and a register model shows ownership, control
 * words and counts. Jobs and trace connections share one driver connection, and much of the
 * testing is about who opens it and when it closes. The last tests cover the property database,
 * the trace interfaces and the processor numbers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "corvane3_ids.h"
#include "corvane3_testing/cell_fixture.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "ip_testing/tallyset_model.h"
#include "property_db_trees.h"
#include "property_tree_helpers.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "target_hts.h"
#include "target_tallyset2.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using EvxFrameworkTesting::ErrorRecorder;
using IpTesting::TallySetModel;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kBlock = "DebugCellTallyset2_0";
constexpr const char* kJobTrees = "EVXT_tallyset2_jobs_test.xml";

// Event 5 of bank 2, counted on level.
constexpr uint32_t kLevel32Control = ((2 * 24 + 5 + 1) << 16) | 0x8 | 0x1;

uint64_t CurrentCount(IProperty* root)
{
    const Held<TargetOperations::IIntegerProperty> count{CastIInteger(FindProperty(root, "Current Count"))};
    // All ones stands for a property that is missing or not an integer. Zero would not do, because
    // it is the proper reading for an unknown job.
    return count ? count->GetValue() : ~0ull;
}

class TargetTallySet2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
        ASSERT_NE(jobs, nullptr);
    }

    int32_t Add(const char* tree)
    {
        return jobs->AddJob(trees.Tree(tree), nullptr, false, 0, errors.Callback());
    }

    Testing::CellFixture cells;
    std::unique_ptr<TallySetModel> block = cells.Attach<TallySetModel>(kBlock);
    TargetTallyset2_t* target = cells.Get<TargetTallyset2_t>(kBlock);
    // The initialisers run before SetUp can check the target, so a null target has to be handled
    // here. The members must keep this order, since each one uses those above it.
    JobBase_t* jobs = target != nullptr ? target->GetEvxJobManager() : nullptr;
    Testing::PropertyDbTrees trees{kJobTrees};
    ErrorRecorder errors;
};

TEST_F(TargetTallySet2, ALevelJobClaimsTheTopCounterAndNumbersTheJobs)
{
    // Counters are claimed from 7 downwards, while job numbers count up from 0.
    EXPECT_EQ(Add("Level 32"), 0);
    EXPECT_EQ(block->Ownership(7), TallySetModel::kOurs);
    EXPECT_EQ(block->Control(7), kLevel32Control);
    EXPECT_EQ(Add("Level 32"), 1);
    EXPECT_EQ(block->Control(6), kLevel32Control);
    EXPECT_THAT(errors.Messages(), IsEmpty());
}

TEST_F(TargetTallySet2, ASixtyFourBitJobCountsOnAPair)
{
    const int32_t job = Add("Edge 64");
    ASSERT_EQ(job, 0) << ::testing::PrintToString(errors.Messages());
    // Counter 6 carries the event and the enable bit, and counter 7 only the bit 0x4 that both
    // halves of the pair have set.
    EXPECT_EQ(block->Control(7), 0x4u);
    EXPECT_EQ(block->Control(6), ((5 + 1) << 16) | 0x4 | 0x1u);
    // Counter 6 is the low half and counter 7 the high half, so these two values read as 0x1 << 32
    // plus 0x89ABCDEF, which is 0x189ABCDEF.
    block->SetCount(6, 0x89ABCDEF);
    block->SetCount(7, 0x1);
    // This bit in the low counter's control word is what the job reports as "overflowed".
    block->SetControl(6, block->Control(6) | 0x40);

    IProperty* root = trees.Tree("Edge 64");
    jobs->UpdateJobCounter(job, root, errors.Callback());
    EXPECT_EQ(CurrentCount(root), 0x189ABCDEFu);
    EXPECT_STREQ(GetStringProperty(root, "Overflow"), "overflowed");

    // An unknown job reads 0, and nothing is reported.
    jobs->UpdateJobCounter(job + 1, root, errors.Callback());
    // The 0 replaces the count left in the tree by the update before, so an old value cannot be
    // taken for this job's.
    EXPECT_EQ(CurrentCount(root), 0u);
    EXPECT_THAT(errors.Messages(), IsEmpty());
}

TEST_F(TargetTallySet2, AMalformedJobIsReportedAndGivesItsConnectionBack)
{
    const struct {
        const char* tree;
        const char* message;
    } cases[] = {
        {"Pulse", "Internal Error : getEventDectionType detected unexpected property value"},
        {"No Detection Type", "Internal Error : getEventDectionType unable to locate property"},
        {"Bank As Text", "Internal Error : GetPropertyByName detected unexpected property tree"},
    };
    for (const auto& row : cases) {
        // The recorder keeps its messages from one Add to the next, and the check below expects
        // exactly one.
        errors.Clear();
        EXPECT_EQ(Add(row.tree), -1) << row.tree;
        EXPECT_THAT(errors.Messages(), ElementsAre(row.message));
        EXPECT_FALSE(target->IsDriverConnected()) << row.tree;
    }
    EXPECT_EQ(block->Ownership(7), TallySetModel::kFree);
}

TEST_F(TargetTallySet2, ABusyBlockReportsTheDriverCodeAboveTheBase)
{
    // All eight counters have to be taken, because a single free one would be enough for a 32-bit
    // job.
    for (uint32_t counter = 0; counter < 8; ++counter) {
        block->SetOwnership(counter, TallySetModel::kAnotherOwner);
    }
    EXPECT_EQ(Add("Level 32"), -1);
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_EQ(errors.Reports()[0].code, 23074);
    EXPECT_EQ(errors.Reports()[0].message,
              "TALLYSET2 counter claim failed: No more TALLYSET2 counter resource available.[23074]");
}

TEST_F(TargetTallySet2, TheLastJobClosesTheDriverOnlyWithoutTraceConnections)
{
    ASSERT_EQ(Add("Level 32"), 0);
    EXPECT_TRUE(target->IsDriverConnected());
    jobs->RemoveJob(0, false, errors.Callback());
    EXPECT_EQ(block->Ownership(7), TallySetModel::kFree);
    // Removing the job clears the enable bit and sets 0x2 but keeps the event, so 0x00360009
    // becomes 0x0036000A.
    EXPECT_EQ(block->Control(7), (kLevel32Control & ~0x1u) | 0x2u);
    EXPECT_FALSE(target->IsDriverConnected());

    std::string error;
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    ASSERT_TRUE(target->ConnectTrace(error)) << error;  // connects only while disconnected
    // The number 1 shows that the number of a removed job is not given out again.
    ASSERT_EQ(Add("Level 32"), 1);
    jobs->RemoveJob(1, false, errors.Callback());
    target->DisconnectTrace();  // only logs
    EXPECT_TRUE(target->IsDriverConnected());
    // One call closes the driver although ConnectTrace was called twice, so these connections are
    // not counted.
    target->DisconnectDriver();
    EXPECT_FALSE(target->IsDriverConnected());

    // The driver is closed at this point. Setting the ID opens it and holds it like a trace
    // connection, which is why removing job 2 leaves it open.
    target->SetAtid(9);
    EXPECT_EQ(target->GetAtid(), 9u);
    ASSERT_EQ(Add("Level 32"), 2);
    jobs->RemoveJob(2, false, errors.Callback());
    EXPECT_TRUE(target->IsDriverConnected());
    EXPECT_THAT(errors.Messages(), IsEmpty());
}

TEST_F(TargetTallySet2, AComponentThatIsNoCounterBlockCannotConnect)
{
    TargetTallyset2_t notABlock(&cells.Device(), "SystemStm");
    EXPECT_EQ(notABlock.GetEvxJobManager()->AddJob(trees.Tree("Level 32"), nullptr, false, 0, errors.Callback()), -1);
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_EQ(errors.Reports()[0].code, 23077);
    std::string error;
    EXPECT_FALSE(notABlock.ConnectTrace(error));
    EXPECT_EQ(error, "ConnectTrace::tallyset2_open - error initializing TALLYSET2 driver");
    // Setting the ID needs the driver, which cannot be opened for this component, so the value is
    // dropped and 0 is read back.
    notABlock.SetAtid(5);
    EXPECT_EQ(notABlock.GetAtid(), 0u);

    Testing::CellFixture noAdapter(false);
    auto* unreachable = noAdapter.Get<TargetTallyset2_t>(kBlock);
    ASSERT_NE(unreachable, nullptr) << noAdapter.Error();
    int code = 0;
    EXPECT_FALSE(unreachable->ConnectDriver(code));
    EXPECT_EQ(code, 79);
}

TEST_F(TargetTallySet2, TheDatabaseIsTheKitsAnswerForTheComponentsFile)
{
    const std::string file = cells.Device().GetEvxtPropertyXmlByName(kBlock);
    QxTesting::TemporaryFolder folder;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the database is loaded.
    std::ofstream(folder.Path() / file)
        << "<propertydb root=\"Type\"><property name=\"Type\" kind=\"string\"/></propertydb>\n";
    // Declared after the folder and so destroyed before it.
    QxTesting::ScopedEnvironment environment;
    environment.Set("LUMEN_XMLDB", folder.Path().string());
    const int database = target->LoadEvxDatabase();
    EXPECT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    // Asking the kit for the same file again has to give the same number, which shows that the
    // target passed the kit's answer on unchanged.
    EXPECT_EQ(database, CreatePropertyDBByName(file.c_str(), 0));

    EvxPropertyKitTest_RefuseDatabase(file.c_str(), true);
    // EXPECT rather than ASSERT lets the test go on after a failure, so the refusal is lifted
    // again below and does not reach later tests.
    EXPECT_EQ(target->LoadEvxDatabase(), -1);
    EvxPropertyKitTest_RefuseDatabase(file.c_str(), false);
}

TEST_F(TargetTallySet2, ItsTraceFacesChangeNothing)
{
    int32_t decoderType = 0;
    std::string decoder;
    ASSERT_NE(target->GetTraceSource(), nullptr);
    EXPECT_TRUE(target->GetTraceSource()->GetDecoderInfo(decoderType, decoder));
    EXPECT_EQ(decoderType, 1);
    EXPECT_EQ(decoder, "SysStreamDecoder");
    EXPECT_THAT(target->AvailableReceivers(), ElementsAre("ETB", "Vanta Trace"));
    EXPECT_FALSE(target->IsStmMaster());
    EXPECT_EQ(target->GetTraceModule()->GetTypeName(), "TALLYSET2");
    EXPECT_EQ(target->GetTraceModule()->GetName(), kBlock);
    std::string value;
    std::string error;
    int32_t valueType = 0;
    // The target knows no attributes, so any name will do here.
    EXPECT_FALSE(target->GetTraceConfig()->GetTraceAttribute("Any", value, valueType, error));
    EXPECT_EQ(error, "Unknown attribute");
    EXPECT_TRUE(target->SupportsDebug());
    EXPECT_FALSE(target->SupportsTrace());
}

TEST(CellProcessors, WithoutAnAdapterACellIsNamedAfterItsComponentWithItsKindsNumbers)
{
    Testing::CellFixture cells;
    ASSERT_TRUE(cells.Ready());
    const struct {
        TargetBase_t* target;
        const char* name;
        uint32_t subfamily;
    } cases[] = {
        {cells.Get<TargetTallyset2_t>(kBlock), kBlock, kTallySet2Subfamily},
        {cells.Get<TargetHts_t>("Ostra_0"), "Ostra_0", kHtsSubfamily},
    };
    for (const auto& row : cases) {
        ASSERT_NE(row.target, nullptr);
        CpuInfo_t info;
        row.target->_GetCpuInfo(info);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.family, kSocInfrastructureFamily);
        EXPECT_EQ(info.subfamily, row.subfamily);
        // The family fills the digits above the last two: family 3 with subfamily 12 would give
        // 312.
        EXPECT_EQ(info.cpuId, kSocInfrastructureFamily * 100 + row.subfamily);
        EXPECT_EQ(info.extra, info.cpuId);
        EXPECT_EQ(info.revision, 0u);
    }
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
