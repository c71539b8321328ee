/*
 * Checks the system-trace target against a simulated STM module, from connection to job handling
 * and logging. ConnectTrace opens the module, EnableTrace programs it and DisableTrace flushes and
 * stops it; the target remembers being enabled even across a reconnection. Jobs never touch the
 * module here: AddJob picks a use case from the job tree and hands it to the device, which uses it
 * later to answer the ATB id query. Attributes come partly from the target's own state and partly
 * from registers, so some are answered only while connected.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "EvxPropertyKitTesting.h"
#include "corvane2_test_device.h"
#include "corvane2_testing/cell_fixture.h"
#include "device_numbers.h"
#include "evx_testing/access_lines.h"
#include "evx_testing/log_recorder.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "ip_testing/system_trace_source_models.h"
#include "soc_testing/property_db_trees.h"
#include "target_mipi_stm.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using evx_testing::mem_write_line;
using EvxFrameworkTesting::ErrorRecorder;
using IpTesting::MipiStmModel;
using Testing::CellFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kStm = "SystemStm";
constexpr const char* kStmProcessor = "Cv2/SystemStm";
constexpr uint8_t kPage = 1;
constexpr uint64_t kStmBase = 0x80018000;
// The two revisions of the module differ in how the trace output is set up: with 0x400 the ATB id
// is written, with 0x300 it is not.
constexpr uint32_t kAtbRevision = 0x400;
constexpr uint32_t kPtiRevision = 0x300;

// An 8D4A device that records every system-trace use case it is given and
// refuses them while told to.
class UseCaseDevice_t : public Corvane2Device_t {
public:
    using Corvane2Device_t::Corvane2Device_t;

    // The call is recorded even when it is refused. While refusing, the base class is not called,
    // so the device keeps its earlier use case.
    bool SetSystemTraceUseCase(uint32_t kind, uint32_t subKind, const std::string& name) override
    {
        useCases.emplace_back(kind, subKind, name);
        return !refuse && Corvane2Device_t::SetSystemTraceUseCase(kind, subKind, name);
    }

    std::vector<std::tuple<uint32_t, uint32_t, std::string>> useCases;
    bool refuse = false;
};

class TargetMipiStm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    // The cast is valid because cells below is built over a UseCaseDevice_t; another kind of
    // device there would make it undefined.
    UseCaseDevice_t& Device() { return static_cast<UseCaseDevice_t&>(cells.Device()); }

    // The attribute's value and type; "-" for an attribute not answered.
    std::pair<std::string, int32_t> Attribute(const std::string& name)
    {
        // Preset values that no real answer has. The query's result is not looked at, because an
        // unanswered attribute leaves both as they are.
        std::string value = "-";
        int32_t type = -1;
        target->GetTraceAttribute(name, value, type, error);
        return {value, type};
    }

    // The members are initialised in this order, and the model and the target need cells to exist.
    CellFixture cells{CellFixture::NewDevice<UseCaseDevice_t>(), true};
    std::unique_ptr<MipiStmModel> stm =
        cells.Attach<MipiStmModel>(kStm, kAtbRevision, kMipiStmPid0Byte, kMipiStmPid1Nibble);
    TargetMipiStm_t* target = cells.Get<TargetMipiStm_t>(kStm);
    SocTesting::PropertyDbTrees jobs{"EVXT_mipi_stm_jobs_test.xml"};
    ErrorRecorder errors;
    std::string error;
};

TEST_F(TargetMipiStm, ItIsTheSystemTraceSourceAndItsOwnJobManager)
{
    // Each interface is a base of the same object and may lie at its own address, so the target is
    // cast to the matching base before the pointers are compared.
    EXPECT_EQ(target->GetEvxJobManager(), static_cast<JobBase_t*>(target));
    EXPECT_EQ(target->GetTraceSource(), static_cast<TraceSource_t*>(target));
    EXPECT_EQ(target->GetTraceConfig(), static_cast<TraceConfig_t*>(target));
    EXPECT_FALSE(target->IsModifiableWhileRunning());
    EXPECT_TRUE(target->IsModifiableRegardlessOfExecution());
    EXPECT_TRUE(target->SupportsDebug());
    EXPECT_TRUE(target->SupportsTrace());
    int32_t decoderType = 0;
    std::string decoder;
    EXPECT_TRUE(target->GetDecoderInfo(decoderType, decoder));
    EXPECT_EQ(decoderType, 1);
    EXPECT_EQ(decoder, "SysStreamDecoder");
    EXPECT_THAT(target->AvailableReceivers(), ElementsAre("ETB", "Vanta Trace"));
    EXPECT_FALSE(target->IsStmMaster());
    std::string value;
    EXPECT_FALSE(target->LookupCharacteristic(kStm, "Clock", value, error));
    EXPECT_EQ(error, "Unknown Characteristic: Clock");
    // The call reports success for a known name and still changes nothing, so the ATB id has to be
    // set through SetAtid.
    EXPECT_TRUE(target->SetTraceAttribute("ATBID", "5", error));
    EXPECT_EQ(target->GetAtid(), 0u) << "setting an attribute stores nothing";
}

TEST_F(TargetMipiStm, EnableProgramsTheModuleOnceUntilDisable)
{
    // Enable and disable each refuse an unconnected module, with texts of their own.
    EXPECT_FALSE(target->EnableTrace(error));
    EXPECT_EQ(error, "MIPI STM not connected");
    EXPECT_FALSE(target->DisableTrace(error));
    EXPECT_EQ(error, "MIPI STM Trace not connected");

    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    target->SetAtid(66);
    ASSERT_TRUE(target->EnableTrace(error)) << error;
    // The full register picture after one enable. The ATB id is the 66 stored by SetAtid
    // beforehand, so the id has to be set before the enable that is to write it.
    EXPECT_EQ(stm->Word(MipiStmModel::kSwmCtrl1), 0x0C080400u);
    EXPECT_EQ(stm->Word(MipiStmModel::kSwmCtrl2), 0x03030303u);
    EXPECT_EQ(stm->Word(MipiStmModel::kHwmCtrl), 0x80808080u);
    EXPECT_EQ(stm->Word(MipiStmModel::kAtbId), 66u);
    EXPECT_EQ(stm->AtbSync(), 0xFFFu);
    EXPECT_EQ(stm->Word(MipiStmModel::kSwmCtrl0), 0x80010000u);

    std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->EnableTrace(error)) << error;
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty()) << "enabled already";

    // The enabled state outlives a reconnection.
    target->DisconnectTrace();
    // Reconnecting does not reset the target's enabled mark. The next enable therefore succeeds
    // without a single access, and only a disable makes the target program the module again.
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    mark = cells.Mark();
    ASSERT_TRUE(target->EnableTrace(error)) << error;
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());

    ASSERT_TRUE(target->DisableTrace(error)) << error;
    // Disabling clears bit 31 of this register and takes the hardware messages' control word to 0.
    EXPECT_EQ(stm->Word(MipiStmModel::kSwmCtrl0) & 0x80000000u, 0u);
    EXPECT_EQ(stm->Word(MipiStmModel::kHwmCtrl), 0u);
    mark = cells.Mark();
    ASSERT_TRUE(target->EnableTrace(error)) << error;
    EXPECT_FALSE(cells.Writes(mark).empty()) << "disabled: the next enable programs again";

    // The FIFO never reports empty, so the flush has to give up, and the disable fails with the
    // driver's text.
    stm->SetFifoBusyReads(MipiStmModel::kBusyForever);
    EXPECT_FALSE(target->DisableTrace(error));
    EXPECT_EQ(error, "STM FIFO did not empty on Flush().");
    // Released before disconnecting, so that the closing finds a module that can be flushed.
    stm->SetFifoBusyReads(0);
    target->DisconnectTrace();
}

TEST_F(TargetMipiStm, TheRevisionDecidesWhetherTheAtbIdIsWritten)
{
    const struct {
        uint32_t revision;
        std::vector<uint32_t> atbConfig;
        bool atbIdWritten;
    } cases[] = {
        {kPtiRevision, {0xF800, 0x1F800}, false},
        {kAtbRevision, {0, 0x10004}, true},
    };
    // The id is set once and used for both rows: whether it reaches the register depends on the
    // revision alone.
    target->SetAtid(40);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.revision);
        // Set while the target is disconnected, so that both the connection and the enable meet
        // the row's revision.
        stm->SetWord(MipiStmModel::kRevision, row.revision);
        // Cleared so that a 0 afterwards means "not written" and not a value left by an earlier
        // enable.
        stm->SetWord(MipiStmModel::kAtbId, 0);
        ASSERT_TRUE(target->ConnectTrace(error)) << error;
        const std::size_t mark = cells.Mark();
        ASSERT_TRUE(target->EnableTrace(error)) << error;
        std::vector<std::string> expected;
        for (const uint32_t value : row.atbConfig) {
            expected.push_back(mem_write_line(kPage, kStmBase + MipiStmModel::kAtbConfig, value));
        }
        // Cutting the line before "data=" leaves the page and address, which picks out each write
        // to this register whatever its value. A wrong or additional write then shows up in the
        // comparison.
        const std::string atbConfigWrite = expected.front().substr(0, expected.front().find("data="));
        std::vector<std::string> atbConfig;
        for (const std::string& write : cells.Writes(mark)) {
            if (write.rfind(atbConfigWrite, 0) == 0) {
                atbConfig.push_back(write);
            }
        }
        EXPECT_EQ(atbConfig, expected);
        EXPECT_EQ(stm->Word(MipiStmModel::kAtbId), row.atbIdWritten ? 40u : 0u);
        // Needed between the rows: the enabled state outlives a disconnection, so without this the
        // second row's enable would program nothing.
        ASSERT_TRUE(target->DisableTrace(error)) << error;
        target->DisconnectTrace();
    }
}

TEST_F(TargetMipiStm, TheHeadsAreAnsweredOnlyAfterTheModuleWasRead)
{
    using Answer = std::pair<std::string, int32_t>;
    target->SetAtid(66);
    // These answers need no module, which is why they are asked for twice, closed and open. ATBID
    // simply follows SetAtid.
    const std::vector<std::pair<const char*, Answer>> constant = {
        {"STM_STP_Version", {"2", 2}}, {"Needs_Preprocess", {"1", 0}}, {"Trace Data Frequency", {"1", 6}},
        {"ATBID", {"66", 2}},          {"Protocol", {"1", 2}},
    };
    const char* const heads[] = {"STM_data_flip", "HEAD_Present_0", "HEAD_Present_1", "HEAD_Pointer_0",
                                 "HEAD_Pointer_1"};
    for (const auto& [name, answer] : constant) {
        EXPECT_EQ(Attribute(name), answer) << name << " closed";
    }
    for (const char* name : heads) {
        // A refused query sets the error text but leaves the value and the type alone.
        EXPECT_EQ(Attribute(name), (Answer{"-", -1})) << name << " closed";
        EXPECT_EQ(error, "Unknown attribute");
    }

    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    stm->SetWord(MipiStmModel::kRevision, kPtiRevision);
    // 0xA9 splits into two halves, one for each head. The low one, 9 or 1001, has its top bit set
    // for "present" and holds pointer 1; the high one, A or 1010, is also present and holds
    // pointer 2.
    stm->SetAtbPointer(0xA9);
    const std::vector<std::pair<const char*, Answer>> fromHeads = {
        {"STM_data_flip", {"1", 2}},  {"HEAD_Present_0", {"1", 2}}, {"HEAD_Pointer_0", {"1", 2}},
        {"HEAD_Present_1", {"1", 2}}, {"HEAD_Pointer_1", {"2", 2}},
    };
    for (const auto& [name, answer] : fromHeads) {
        EXPECT_EQ(Attribute(name), answer) << name;
    }
    for (const auto& [name, answer] : constant) {
        EXPECT_EQ(Attribute(name), answer) << name << " open";
    }
    EXPECT_EQ(Attribute("STM_ATB_Id"), (Answer{"-", -1}));

    // With the revision unreadable the head attributes count as unknown again, even though the
    // target is connected. ATBID needs no register and is still answered.
    stm->FailReads(MipiStmModel::kRevision);
    EXPECT_EQ(Attribute("HEAD_Pointer_1"), (Answer{"-", -1})) << "the module could not be read";
    EXPECT_EQ(Attribute("ATBID"), (Answer{"66", 2}));
    target->DisconnectTrace();
}

TEST_F(TargetMipiStm, AJobSelectsTheUseCaseOfItsFirstSoftwareMessageOrBusWatchSource)
{
    using UseCase = std::tuple<uint32_t, uint32_t, std::string>;
    // A use case is a kind, a sub-kind and a name. Each tree name stands for one job in the XML
    // file loaded by the fixture, and the expected pair follows from the modules in that job.
    const struct {
        const char* tree;
        UseCase useCase;
    } cases[] = {
        {"Software Messages MCU", {1, 3, ""}},
        {"Bus Watch Soc", {2, 4, ""}},
        {"Last Module", {1, 11, ""}},
        {"Bus Watch 2 Before Bus Watch", {2, 5, ""}},
        // Kinds 3 and 4 are not the module's, a category without a module
        // names nothing: the default.
        {"Ring Accelerator Only", {1, 1, ""}},
        {"Category Only", {1, 1, ""}},
    };
    for (const auto& row : cases) {
        Device().useCases.clear();
        // Jobs are added one after another without removing the last; each one selects its use
        // case anew, and the record is cleared per row to show exactly one call.
        EXPECT_EQ(target->AddJob(jobs.Tree(row.tree), nullptr, false, 0, errors.Callback()), 0) << row.tree;
        EXPECT_THAT(Device().useCases, ElementsAre(row.useCase)) << row.tree;
    }

    Device().refuse = true;
    // A use case refused by the device makes the whole job fail with -1, but no message goes to
    // the callback, as the last check confirms.
    EXPECT_EQ(target->AddJob(jobs.Tree("Bus Watch Soc"), nullptr, false, 0, errors.Callback()), -1);
    Device().refuse = false;

    Device().useCases.clear();
    // Removing a job goes back to the default use case, the same {1, 1} that a job without a
    // fitting module gets.
    target->RemoveJob(0, false, errors.Callback());
    EXPECT_THAT(Device().useCases, ElementsAre(UseCase{1, 1, ""}));
    EXPECT_THAT(errors.Messages(), IsEmpty()) << "job errors stay silent";
}

// Follows one use case through the device: "Bus Watch Soc" selects kind 2, for which the device
// looks to the route instead of the source, so the query fails until the job's removal brings back
// kind 1. No connection is made at any point.
TEST_F(TargetMipiStm, TheDeviceKeepsTheUseCaseForTheAtbIdQuery)
{
    target->SetAtid(44);
    uint32_t atbId = 0;
    EXPECT_TRUE(cells.Device().GetAtId(kStm, atbId, error)) << "kind 1: the source's own ATB id";
    EXPECT_EQ(atbId, 44u);
    ASSERT_EQ(target->AddJob(jobs.Tree("Bus Watch Soc"), nullptr, false, 0, errors.Callback()), 0);
    EXPECT_FALSE(cells.Device().GetAtId(kStm, atbId, error)) << "kind 2: the route's, and there is none";
    target->RemoveJob(0, false, errors.Callback());
    EXPECT_TRUE(cells.Device().GetAtId(kStm, atbId, error));
}

TEST_F(TargetMipiStm, CpuInformationFromTheAdapterOrThePackagesSystemTraceNumbers)
{
    CpuInfo_t info;
    // A value that cannot be right, so that the 0 expected below proves the field is written.
    info.extra = 99;
    target->_GetCpuInfo(info);
    EXPECT_STREQ(info.name, kStm);
    EXPECT_EQ(info.cpuId, 407u);
    EXPECT_EQ(info.family, CPU_FAMILY_ARM);
    EXPECT_EQ(info.subfamily, CPU_SUBFAMILY_SYSTRACE);
    EXPECT_EQ(info.cpuId, CPU_FAMILY_ARM * 100 + CPU_SUBFAMILY_SYSTRACE);
    EXPECT_EQ(info.revision, 0u);
    EXPECT_EQ(info.extra, 0u);
    EXPECT_EQ(info.kind, 0u);

    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kStmProcessor, false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kStmProcessor));
    // Family 6 from bit 22, subfamily 2 from bit 10 and revision 3 from bit 3.
    const uint32_t word = (6u << 22) | (2u << 10) | (3u << 3);
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kStmProcessor, word, 0, "Stm0"));
    // Registering the processor is what makes the target see it; the same target gave the default
    // numbers just before. Its description has to be set up by then.
    cells.Device().RegisterGlobalComponent(kStmProcessor, kStmProcessorId, 0, kStmBase, 0);
    target->_GetCpuInfo(info);
    EXPECT_STREQ(info.name, "Stm0");
    // The id is the raw word here, unlike the default above, which is family times 100 plus
    // subfamily.
    EXPECT_EQ(info.cpuId, word);
    EXPECT_EQ(info.family, 6u);
    EXPECT_EQ(info.subfamily, 2u);
    EXPECT_EQ(info.revision, 3u);
    EXPECT_EQ(info.kind, 5u);
}

// The records name the operations of the second-generation class; the
// attribute queries, the settings and the CPU's assignment have their
// messages at the platform level.
TEST_F(TargetMipiStm, TheLogRecordsNameTheClassAndTheAnswers)
{
    target->SetAtid(66);
    std::string value;
    int32_t type = 0;
    QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
    CpuInfo_t info;
    // Started after the preparations, so that SetAtid and the settings object leave nothing in the
    // record.
    const evx_testing::log_recorder recorder(PLATFORM_LOG_FUNCTION_ENTRY | PLATFORM_LOG_PLATFORM);
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    EXPECT_TRUE(target->GetTraceAttribute("ATBID", value, type, error));
    // The log line prints whatever the value holds when the query ends. Without the clearing, the
    // unanswered "Clock" would be logged with the 66 of the query before.
    value.clear();
    EXPECT_FALSE(target->GetTraceAttribute("Clock", value, type, error));
    EXPECT_TRUE(target->SetTraceAttribute("Protocol", "1", error));
    target->GetTraceConfiguration(settings);
    target->_GetCpuInfo(info);
    target->DisconnectTrace();

    std::vector<std::string> stmRecords;
    for (const std::string& line : recorder.lines(PLATFORM_LOG_FUNCTION_ENTRY | PLATFORM_LOG_PLATFORM)) {
        // Other classes write at the same levels during these calls, so only the target's own
        // lines are kept.
        if (line.find("TargetMipiStm_t::") != std::string::npos) {
            stmRecords.push_back(line);
        }
    }
    constexpr const char* kClass = "EvxTrace::Corvane2::TargetMipiStm_t::";
    // Builds a line such as "4 EvxTrace::Corvane2::TargetMipiStm_t::ConnectTrace: (none)", where 4
    // marks a function entry and 64 a platform message.
    const auto record = [&](int level, const std::string& operation, const std::string& message) {
        return std::to_string(level) + " " + kClass + operation + ": " + message;
    };
    // The order is that of the calls, with the entry record before the message. SetTraceAttribute
    // is the exception: it gives a message but no entry record.
    EXPECT_THAT(stmRecords,
                ElementsAre(record(4, "ConnectTrace", "(none)"), record(4, "GetTraceAttribute", "(none)"),
                            record(64, "GetTraceAttribute", "MIPI STM: Attribute ATBID = 66"),
                            record(4, "GetTraceAttribute", "(none)"),
                            record(64, "GetTraceAttribute", "MIPI STM: Attribute Clock = "),
                            record(64, "SetTraceAttribute", "Set the attribute Protocol."),
                            record(4, "GetTraceConfiguration", "(none)"),
                            record(64, "GetTraceConfiguration", "TargetMipiStm_t : storing global settings"),
                            record(4, "_GetCpuInfo", "(none)"),
                            record(64, "_GetCpuInfo", "Using default assignment method - SystemStm"),
                            record(4, "DisconnectTrace", "(none)")));
}

// Each variant's module loads the system-trace property database the
// variant names.
TEST(TargetMipiStmDatabase, TheVariantNamesTheDatabase)
{
    const struct {
        uint32_t deviceId;
        const char* database;
    } variants[] = {
        {kVariant8D4ADeviceId, "EVX_PropertySTM_vell4.xml"},
        {kVariant1D4ADeviceId, "EVX_PropertySTM_Tarn.xml"},
        {kVariant4D2ADeviceId, "EVX_PropertySTM_Fell.xml"},
        {kVariant1D1ADeviceId, "EVX_PropertySTM_Fell.xml"},
    };
    for (const auto& variant : variants) {
        auto device = Testing::MakeDevice(variant.deviceId);
        std::string error;
        TargetBase_t* stm = device->GetTarget(kStm, error);
        ASSERT_NE(stm, nullptr) << error;
        // Refusing the database by name makes the load fail with a text that contains the name. A
        // target asking for another file would not give this text, so the test shows which one it
        // asked for.
        EvxPropertyKitTest_RefuseDatabase(variant.database, true);
        EXPECT_EQ(stm->LoadEvxDatabase(), -1);
        EXPECT_EQ(std::string(EvxPropertyKitTest_LastDatabaseError()),
                  std::string(variant.database) + ": refused for a test");
        // Takes the refusal back before the next variant, so that each round depends on its own
        // call; the last two variants share one database.
        EvxPropertyKitTest_Reset();
    }
}

TEST(TargetMipiStmAccess, AStmThatIsNoMipiStmDoesNotConnect)
{
    CellFixture cells;
    ASSERT_TRUE(cells.Ready());
    // One byte of the module's identification is off by one, which is enough for the connection to
    // be refused.
    auto stm = cells.Attach<MipiStmModel>(kStm, kAtbRevision, kMipiStmPid0Byte + 1, kMipiStmPid1Nibble);
    auto* target = cells.Get<TargetMipiStm_t>(kStm);
    ASSERT_NE(target, nullptr) << cells.Error();
    std::string error;
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Hardware does not match intended software");
    // After the refusal the target counts as not connected, so no later call reaches the foreign
    // module.
    EXPECT_FALSE(target->EnableTrace(error));
    EXPECT_EQ(error, "MIPI STM not connected");
}

TEST(TargetMipiStmAccess, AFailedCloseKeepsTheModuleConnectedUntilTheNextDisconnection)
{
    CellFixture cells;
    ASSERT_TRUE(cells.Ready());
    auto* target = cells.Get<TargetMipiStm_t>(kStm);
    ASSERT_NE(target, nullptr) << cells.Error();
    std::string error;
    {
        // Lives only in this block, so that its end takes the write fault away while the target
        // lives on.
        MipiStmModel stm{CellFixture::kDapProcessor, kPage, kStmBase, kAtbRevision, kMipiStmPid0Byte,
                         kMipiStmPid1Nibble};
        ASSERT_TRUE(target->ConnectTrace(error)) << error;
        // Closing the module writes this register, so the fault makes the close fail.
        // DisconnectTrace returns nothing, and the failure can be seen only through the next call.
        stm.FailWrites(MipiStmModel::kSwmCtrl0);
        target->DisconnectTrace();
        // The text tells the two states apart: a write failure means the enable got as far as the
        // hardware, where a closed module would give "not connected".
        EXPECT_FALSE(target->EnableTrace(error)) << "still open: the enable reaches the module";
        EXPECT_EQ(error, "Register/memory write failure");
    }
    // The module's words are plain memory now: the close goes through.
    target->DisconnectTrace();
    // The second disconnection did close the module, so a failed close can be repeated on the same
    // target.
    EXPECT_FALSE(target->EnableTrace(error));
    EXPECT_EQ(error, "MIPI STM not connected");
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
