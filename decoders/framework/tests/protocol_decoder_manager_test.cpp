#include "protocol_decoder_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "decoder_errors.h"
#include "decoder_fixture.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/trace_log_capture.h"
#include "qx_testing/scoped_environment.h"
#include "routed_records.h"
#include "decoder_testing/test_unit_library.h"
#include "uEnvironment.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTests;
using namespace DecoderTesting;
using ChipIdLookupTesting::DatabaseEntry;
using DecoderTesting::TraceLogCapture;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records which unit libraries the manager registers, with which masters.
class RecordingManager : public CProtocolDecoderManager {
public:
    std::vector<std::string> registrations;

protected:
    bool RegisterUnit(const std::string& libraryName, const std::vector<std::uint32_t>& masterIds) override
    {
        std::string line = libraryName;
        for (std::size_t i = 0; i < masterIds.size(); ++i) {
            line += (i == 0 ? " " : ",") + std::to_string(masterIds[i]);
        }
        registrations.push_back(line);
        return CProtocolDecoderManager::RegisterUnit(libraryName, masterIds);
    }
};

// An error record of the trace log holding the text.
::testing::Matcher<std::string> ErrorRecord(const std::string& text)
{
    return ::testing::AllOf(::testing::StartsWith("    E "), HasSubstr("| " + text));
}

std::string WorkingDirectory()
{
    std::string directory;
    return QX_KEL::uEnvironment::GetWorkingDirectory(directory);
}

class ProtocolDecoderManagerTest : public ::testing::Test {
protected:
    ProtocolDecoderManagerTest()
    {
        configManager_.SetCpu(HostCpuId::kCortexA15, 0, "SYS_STM");
        cpu_ = &chipIds_.AddDevice("SYS_STM");
    }

    // A module naming the unit library (none when empty) and the masters.
    DatabaseEntry& AddModule(DatabaseEntry& device, const std::string& library, std::vector<std::string> masters)
    {
        DatabaseEntry& module = device.AddModule("module " + std::to_string(++modules_));
        if (!library.empty()) {
            module.AddPropertyItem("masterid.decoder", "unit", library);
        }
        for (const std::string& master : masters) {
            module.AddPropertyItem("masterid.name", master, "name of " + master);
        }
        return module;
    }

    void Init() { manager_->Init(&configManager_, &dataSource_, &chipIds_, &configuration_); }

    void CreateRouters()
    {
        manager_->CreateRouters(&decodeRouter_, &preprocessRouter_);
        ASSERT_NE(decodeRouter_, nullptr);
        ASSERT_NE(preprocessRouter_, nullptr);
    }

    static std::uint32_t ColumnCount(CDecodeRouterIF& router)
    {
        std::uint32_t count = 0;
        router.GetColumnCount(&count);
        return count;
    }

    // Routes a message of the master; the bytes the units wrote.
    static Bytes Route(CDecodeRouterIF& router, std::uint8_t master)
    {
        const Bytes record = MessageRecord(kRecordMessage, master);
        Bytes out(256);
        std::uint32_t written = 0;
        bool noRow = false;
        router.Route(1, record.data(), 256, out.data(), &written, &noRow, 0);
        out.resize(written);
        return out;
    }

    DecoderTesting::CallJournal journal_;
    DecoderTesting::MapConfigManager configManager_;
    DecoderTesting::ScriptedDataSource dataSource_;
    ChipIdLookupTesting::ChipIdDatabase chipIds_;
    DatabaseEntry* cpu_ = nullptr;
    DecoderConfiguration configuration_;
    TestUnitLibrary decodeUnits_{"TestDecodeUnit", journal_};
    TestUnitLibrary preprocessUnits_{"TestPreprocessUnit", journal_};
    std::unique_ptr<RecordingManager> manager_ = std::make_unique<RecordingManager>();
    CDecodeRouterIF* decodeRouter_ = nullptr;
    CDecodeRouterIF* preprocessRouter_ = nullptr;
    int modules_ = 0;
};

TEST_F(ProtocolDecoderManagerTest, WithoutALookupOrAManagerOnlyTheDefaultUnitIsLoaded)
{
    AddModule(*cpu_, "TestDecodeUnit", {"0x10"});
    const std::string directory = WorkingDirectory();
    const std::pair<bool, bool> cases[] = {{false, true}, {true, false}, {false, false}};
    for (const auto& [lookup, manager] : cases) {
        manager_ = std::make_unique<RecordingManager>();
        manager_->Init(manager ? &configManager_ : nullptr, &dataSource_, lookup ? &chipIds_ : nullptr,
                       &configuration_);
        EXPECT_THAT(manager_->registrations, ElementsAre("StmDefaultUnit 255"));
        CreateRouters();
        // The default unit's fifteen columns.
        EXPECT_EQ(ColumnCount(*decodeRouter_), 15u);
        EXPECT_EQ(ColumnCount(*preprocessRouter_), 0u);
        EXPECT_EQ(WorkingDirectory(), directory);
    }
}

TEST_F(ProtocolDecoderManagerTest, ModulesNameTheirUnitsAndMasters)
{
    AddModule(*cpu_, "", {"0x01"});
    DatabaseEntry& twoUnits = AddModule(*cpu_, "TestDecodeUnit", {"0x02"});
    twoUnits.AddPropertyItem("masterid.decoder", "unit", "TestPreprocessUnit");
    AddModule(*cpu_, "TestDecodeUnit", {"0x1A", "032", "26", "DSP", "0x", "-1", "0x100000000", " 27 "});
    AddModule(*cpu_, "TestPreprocessUnit", {"0x30"});
    TraceLogCapture log;
    Init();
    // A module without a unit, or with two, registers none.
    EXPECT_THAT(manager_->registrations,
                ElementsAre("StmDefaultUnit 255", "TestDecodeUnit 26,26,26,27", "TestPreprocessUnit 48"));
    EXPECT_THAT(decodeUnits_.Unit(0).Calls(),
                ElementsAre("SetDataSource", "SetDeviceConfigManager", "SetChipIdLookup", "SetMasterIds 26,26,26,27"));
    const std::vector<std::string> lines = log.Lines();
    EXPECT_THAT(lines, Contains(HasSubstr("Trace Decoder: create and init: TestDecodeUnit")));
    EXPECT_THAT(lines, Contains(HasSubstr("Trace Decoder: Decoder Unit added: TestPreprocessUnit")));
    EXPECT_THAT(lines, Contains(HasSubstr("Trace Decoder: Decoder Unit master ID: 0x1a")));
    for (const char* master : {"DSP", "0x", "-1", "0x100000000"}) {
        EXPECT_THAT(lines, Contains(ErrorRecord(std::string("Trace Decoder: Decoder Unit master ID \"") + master +
                                                "\" is not a number; master skipped.")));
    }
}

TEST_F(ProtocolDecoderManagerTest, AggregatorsGiveOneBusMonitorUnitAndOneRingAcceleratorUnit)
{
    DatabaseEntry& first = chipIds_.AddDevice("AGGR_0");
    AddModule(first, "StpBusWatch2Decoder", {"0x40"});
    AddModule(first, "StpRingaccDecoder", {"0x50"});
    AddModule(first, "TestDecodeUnit", {"0x60"});
    AddModule(chipIds_.AddDevice("AGGR_1"), "StpBusWatch2Decoder", {"0x41", "0x42"});
    chipIds_.AddDevice("BROKEN");
    chipIds_.ThrowOnFind("BROKEN");
    configManager_.SetText("STP_Aggregator_Names", "AGGR_0,MISSING,BROKEN,AGGR_1");
    AddModule(*cpu_, "TestDecodeUnit", {"0x10"});
    Init();
    // The bus monitor's and ring accelerator's libraries do not exist here:
    // their units are missing, without an error.
    EXPECT_THAT(manager_->registrations, ElementsAre("StmDefaultUnit 255", "TestDecodeUnit 16",
                                                     "StpBusWatch2Decoder 64,65,66", "StpRingaccDecoder 80"));

    // Without a CPU answer only the aggregators count.
    manager_ = std::make_unique<RecordingManager>();
    configManager_.SetCpu(0, 0, "", false);
    Init();
    EXPECT_THAT(manager_->registrations,
                ElementsAre("StmDefaultUnit 255", "StpBusWatch2Decoder 64,65,66", "StpRingaccDecoder 80"));
}

TEST_F(ProtocolDecoderManagerTest, PreprocessUnitsAreRoutedOnlyByThePreprocessRouter)
{
    decodeUnits_.Control().columns = {{"DSP Value"}};
    preprocessUnits_.Control().columns = {{"Software Message"}};
    AddModule(*cpu_, "TestDecodeUnit", {"0x10"});
    AddModule(*cpu_, "TestPreprocessUnit", {"0x30"});
    Init();
    CreateRouters();
    EXPECT_EQ(ColumnCount(*decodeRouter_), 16u);
    EXPECT_EQ(ColumnCount(*preprocessRouter_), 1u);

    Route(*decodeRouter_, 0x30);
    EXPECT_THAT(preprocessUnits_.Unit(0).Calls(), ::testing::Not(Contains("Decode 1")));
    Route(*preprocessRouter_, 0x30);
    EXPECT_THAT(preprocessUnits_.Unit(0).Calls(), Contains("Decode 1"));
    Route(*preprocessRouter_, 0x10);
    EXPECT_THAT(decodeUnits_.Unit(0).Calls(), ::testing::Not(Contains("Decode 1")));
}

TEST_F(ProtocolDecoderManagerTest, UnitsAreDestroyedInOrderAndALibraryWithoutAUnitLeavesNoGap)
{
    AddModule(*cpu_, "TestDecodeUnit", {"0x10"});
    AddModule(*cpu_, "TestNoUnitLibrary", {"0x11"});
    AddModule(*cpu_, "TestPreprocessUnit", {"0x30"});
    AddModule(*cpu_, "TestDecodeUnit", {"0x12"});
    decodeUnits_.Control().output = {0xFE};
    Init();
    CreateRouters();
    // Master 0x12 reaches the unit registered for it, not its neighbour.
    EXPECT_EQ(Route(*decodeRouter_, 0x12), Bytes{0xFE});
    EXPECT_THAT(decodeUnits_.Unit(1).Calls(), Contains("Decode 1"));
    EXPECT_THAT(decodeUnits_.Unit(0).Calls(), ::testing::Not(Contains("Decode 1")));

    journal_.Clear();
    manager_.reset();
    EXPECT_THAT(journal_.Lines(),
                ElementsAre("TestDecodeUnit destroy 1", "TestDecodeUnit destroy 2", "TestPreprocessUnit destroy 1"));
}

TEST_F(ProtocolDecoderManagerTest, MissingLibrariesAndDescriptions)
{
    AddModule(*cpu_, "TestDecodeUnit", {"0x10"});
    QxTesting::ScopedEnvironment environment;
    const std::string raisedUnits = ErrorText(kErrorDecodeUnits);

    // A unit library that does not load is left out.
    environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "TestDecodeUnit");
    Init();
    EXPECT_THAT(journal_.Lines(), ::testing::IsEmpty());

    TraceLogCapture log;
    for (const char* library : {"StmDefaultUnit", "lumen"}) {
        environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", library);
        manager_ = std::make_unique<RecordingManager>();
        EXPECT_EQ(RaisedText([&] { Init(); }), raisedUnits) << library;
    }
    EXPECT_THAT(log.Lines(),
                Contains(ErrorRecord("Trace Decoder: RegisterProtocolDecoder:: Could not create dll: StmDefaultUnit")));
    environment.Unset("QX_TEST_UNLOADABLE_LIBRARIES");

    // The CPU's description: unknown, or its lookup fails.
    configManager_.SetCpu(0, 0, "UNKNOWN");
    manager_ = std::make_unique<RecordingManager>();
    EXPECT_EQ(RaisedText([&] { Init(); }), raisedUnits);
    chipIds_.ThrowOnFind("SYS_STM");
    configManager_.SetCpu(0, 0, "SYS_STM");
    manager_ = std::make_unique<RecordingManager>();
    EXPECT_EQ(RaisedText([&] { Init(); }), raisedUnits);
}

TEST_F(ProtocolDecoderManagerTest, UnitsAreLoadedFromLumensFolderWithoutChangingTheWorkingDirectory)
{
    QX_KEL::uDll lumen;
    ASSERT_TRUE(lumen.FindAndLoad("lumen"));
    std::string lumenPath;
    lumen.GetModulePath(lumenPath);
    const std::string folder = lumenPath.substr(0, lumenPath.rfind('/'));
    const std::string directory = WorkingDirectory();
    TraceLogCapture log;
    Init();
    EXPECT_EQ(WorkingDirectory(), directory);
    EXPECT_THAT(log.Lines(), Contains(HasSubstr("request to load \"" + folder + "/StmDefaultUnit\"")));
}

}  // namespace
