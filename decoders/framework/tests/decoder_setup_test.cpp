// The decoder object's set-up: call order and state checks, configuration
// codes, configuration by decoder type, ISA information and value texts
// before a column table exists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "decoder_fixture.h"
#include "decoder_testing/decoder_page.h"
#include "decoder_router.h"
#include "decoder_testing/scripted_decode_unit.h"
#include "decoder_testing/test_modules.h"
#include "decoder_testing/test_unit_library.h"
#include "uDll.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTests;
using namespace DecoderTesting;
using DecoderTesting::MapConfigManager;
using DecoderTesting::ScriptedColumn;
using DecoderTesting::ScriptedDecodeUnit;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kFixedColumns = 2;  // any decoder type without decode units
constexpr int kProgramAddressColumn = 0;

class DecoderSetup : public DecoderFixture {};

// Stages are cumulative: the loop below compares with >=, so a configured decoder has also been
// initialised. The last enumerator is the number of stages and sizes the array of expected errors.
enum Stage { kCreated, kInitialized, kConfigured, kStageCount };

struct OrderCase {
    const char* operation;
    std::function<void(Main&, MapConfigManager&)> call;
    // The error text raised at each stage; "" when the call passes.
    std::string raised[kStageCount];
};

TEST_F(DecoderSetup, EachOperationRaisesTheErrorOfItsFirstMissingStateBit)
{
    const std::string notInitialized = ErrorText(kErrorNotInitialized);
    const std::string notConfigured = ErrorText(kErrorNotConfigured);
    const std::string noColumns = ErrorText(kErrorNoColumns);
    const std::string noColumn = ErrorText(kErrorColumnNumber);
    std::string text;
    int count = 0;
    int columns[4];
    bool needsMask = false;
    std::uint64_t mask = 0;
    // The three texts of a row belong to the stages created, initialised and configured. Column
    // calls need only the initialisation, but column 0 does not exist until a configuration has
    // built the table, hence the column number error in the middle. SeekRead also needs an added
    // column and so still raises when configured. GetPreprocessedData reports a text of its own,
    // because no preprocessing has run on that decoder.
    const OrderCase cases[] = {
        {"GetNumberOfColumns", [&](Main& d, MapConfigManager&) { d.GetNumberOfColumns(&count); },
         {notInitialized, "", ""}},
        {"GetColumnInfo",
         [&](Main& d, MapConfigManager&) {
             int input = 0, bits = 0;
             bool isText = false;
             std::string name, shortName, description;
             d.GetColumnInfo(0, &input, &bits, &isText, name, shortName, description);
         },
         {notInitialized, noColumn, ""}},
        {"GetColumnMask", [&](Main& d, MapConfigManager&) { d.GetColumnMask(0, &needsMask, &mask); },
         {notInitialized, noColumn, ""}},
        {"AddColumn", [&](Main& d, MapConfigManager&) { d.AddColumn(0, false); }, {notInitialized, noColumn, ""}},
        {"GetAddedColumnIndexes", [&](Main& d, MapConfigManager&) { d.GetAddedColumnIndexes(&count, columns); },
         {notInitialized, "", ""}},
        {"LoadFile", [&](Main& d, MapConfigManager&) { d.LoadFile("t.tdf", 0, 0); }, {notInitialized, "", ""}},
        {"SaveFile", [&](Main& d, MapConfigManager&) { d.SaveFile("t.tdf", 0); }, {notInitialized, "", ""}},
        {"SeekRead",
         [&](Main& d, MapConfigManager&) {
             // Room for a single row, although SeekRead raises at each of the three stages and no
             // row is returned.
             std::uint8_t data[16], valid[1];
             TracePosition positions[1];
             unsigned returned = 0;
             d.SeekRead(eTraceSeekStart, 0, nullptr, 1, &returned, data, positions, valid, text);
         },
         {notInitialized, notConfigured, noColumns}},
        {"PreprocessTraceData", [&](Main& d, MapConfigManager&) { d.PreprocessTraceData(); },
         {notInitialized, notConfigured, ""}},
        {"ForwardToSampleManager", [&](Main& d, MapConfigManager&) { d.ForwardToSampleManager(text); },
         {notInitialized, notConfigured, ""}},
        {"GetPreprocessedData", [&](Main& d, MapConfigManager&) { d.GetPreprocessedData(); },
         {notInitialized, notConfigured, "Data not preprocessed."}},
        {"InitDeviceConfigManager", [&](Main& d, MapConfigManager& m) { d.InitDeviceConfigManager(&m); },
         {notInitialized, "", ""}},
    };
    Script().decoderType = kFixedColumns;
    Script().messageCount = 4;
    for (const OrderCase& test : cases) {
        for (int stage = kCreated; stage < kStageCount; ++stage) {
            // Each stage starts from a new decoder because the calls change its state.
            // InitDeviceConfigManager at the initialised stage, for example, configures the
            // decoder, and the next check would then start from the wrong stage.
            decoder_ = std::make_unique<Main>();
            if (stage >= kInitialized) {
                Initialize();
            }
            if (stage >= kConfigured) {
                Decoder().InitDeviceConfigManager(&configManager_);
            }
            EXPECT_EQ(RaisedText([&] { test.call(Decoder(), configManager_); }), test.raised[stage])
                << test.operation << " at stage " << stage;
        }
    }
}

TEST_F(DecoderSetup, ASecondInitAsksForConfigurationAndColumnsAgain)
{
    Configure(kFixedColumns);
    Script().messageCount = 3;
    AddColumns(Decoder(), {{kProgramAddressColumn, false}});
    DecoderPage page(Decoder(), {{kProgramAddressColumn, false}}, 2);
    EXPECT_EQ(page.Read(eTraceSeekStart), 2u);

    // A successful second Init drops both the configuration and the added columns. The missing
    // configuration is reported first and the missing columns only once that is repaired, so a
    // caller has to repeat both steps in this order before reading.
    Initialize();
    EXPECT_EQ(RaisedText([&] { page.Read(eTraceSeekStart); }), ErrorText(kErrorNotConfigured));
    Decoder().InitDeviceConfigManager(&configManager_);
    EXPECT_EQ(RaisedText([&] { page.Read(eTraceSeekStart); }), ErrorText(kErrorNoColumns));
    AddColumns(Decoder(), {{kProgramAddressColumn, false}});
    EXPECT_EQ(page.Read(eTraceSeekStart), 2u);
}

TEST_F(DecoderSetup, InitWithoutACpuRaisesError8AndChangesNothing)
{
    EXPECT_EQ(RaisedText([&] { Decoder().Init(nullptr, &dataSource_, nullptr, false); }), ErrorText(kErrorNoCpu));
    EXPECT_EQ(RaisedText([&] { Decoder().InitDeviceConfigManager(&configManager_); }),
              ErrorText(kErrorNotInitialized));

    // A configured decoder stays configured.
    Configure(kFixedColumns);
    // The CPU is checked before any state is touched. A successful Init would have cleared the
    // configuration, so the preprocessing that passes afterwards shows that the refused call
    // stopped ahead of that step.
    EXPECT_EQ(RaisedText([&] { Decoder().Init(nullptr, &dataSource_, nullptr, false); }), ErrorText(kErrorNoCpu));
    EXPECT_EQ(RaisedText([&] { Decoder().PreprocessTraceData(); }), "");
}

TEST_F(DecoderSetup, WithoutAManagerOrInSavedFileModeConfigurationWaits)
{
    Initialize();
    // A null manager raises nothing and creates no sample manager. The decoder remains initialised
    // but unconfigured, so the error appears only with the next call that needs a configuration.
    Decoder().InitDeviceConfigManager(nullptr);
    EXPECT_THAT(Journal(), IsEmpty());
    EXPECT_EQ(RaisedText([&] { Decoder().PreprocessTraceData(); }), ErrorText(kErrorNotConfigured));

    Script().decoderType = kFixedColumns;
    Initialize(true);
    // In saved-file mode the manager is accepted without any set-up being started. It is kept,
    // though: LoadFile below takes no manager, yet the journal shows SetDeviceConfigManager during
    // the configuration that it triggers. The file is loaded before the sample manager is created.
    Decoder().InitDeviceConfigManager(&configManager_);
    EXPECT_THAT(Journal(), IsEmpty());
    Decoder().LoadFile("saved.tdf", 0, kTraceFileFormattedCompressed);
    // Configured by LoadFile, with no live reload.
    EXPECT_THAT(Journal(), ElementsAre("LoadFile saved.tdf 0 0", "CreateSampleManager", "SetProgramData", "Init - -",
                                       "SetDeviceConfigManager", "Reset"));
    EXPECT_EQ(RaisedText([&] { Decoder().PreprocessTraceData(); }), "");
}

TEST_F(DecoderSetup, ConfigurationCodesSetTheDecoderConfiguration)
{
    struct CodeCase {
        std::vector<unsigned> codes;
        // Mode, then the first, second, start-marker and fourth flags.
        std::vector<int> expected;
    };
    // Without codes only the first flag is on. Codes act in the order given and a later one
    // overrides an earlier one: 0x1011 sets mode 2, and 0x1012 after it returns to mode 0. A code
    // that restores a default is tested after the code that changes it, since alone it would look
    // the same as no code at all.
    const CodeCase cases[] = {
        {{}, {0, 1, 0, 0, 0}},
        {{0x1006}, {0, 0, 0, 0, 0}},
        {{0x1006, 0x1007}, {0, 1, 0, 0, 0}},
        {{0x1008}, {0, 1, 0, 1, 0}},
        {{0x1008, 0x1009}, {0, 1, 0, 0, 0}},
        {{0x1010}, {1, 1, 0, 0, 0}},
        {{0x1011}, {2, 1, 0, 0, 0}},
        {{0x1011, 0x1012}, {0, 1, 0, 0, 0}},
        {{0x1020}, {0, 1, 1, 0, 0}},
        {{0x1020, 0x1021}, {0, 1, 0, 0, 0}},
        {{0x1030}, {0, 1, 0, 0, 1}},
        {{0x1030, 0x1031}, {0, 1, 0, 0, 0}},
        // 0 and unknown codes change nothing.
        {{0x1008, 0, 0x1005, 0x1032}, {0, 1, 0, 1, 0}},
    };
    for (const CodeCase& test : cases) {
        decoder_ = std::make_unique<Main>();
        for (unsigned code : test.codes) {
            // The codes arrive before Init and have to survive both Init and the configuration to
            // reach the sample manager. The null pointer passed after each list must leave the
            // collected settings as they are.
            Decoder().InitConfiguration(&code);
        }
        Decoder().InitConfiguration(nullptr);
        Configure(kFixedColumns);
        const DecoderConfiguration& got = Script().configuration;
        EXPECT_EQ((std::vector<int>{got.mode, got.firstFlag, got.secondFlag, got.startMarker, got.fourthFlag}),
                  test.expected)
            << ::testing::PrintToString(test.codes);
    }
}

TEST_F(DecoderSetup, TheDecoderTypeSetsTheOrderOfTheSampleManagersSetUp)
{
    struct TypeCase {
        const char* what;
        int type;
        bool answers;
        // The type counts only when it is answered under the name "Decoder_Type". Type 3 under
        // another name is treated like no answer and ends with the fixed catalogue of 12 columns
        // instead of the 15 of the decode units.
        const char* parameterName;
        std::vector<std::string> journal;
        int columns;
    };
    // The three orders differ in where Init stands. With decode units or a second column source
    // the sample manager gets the configuration manager before Init, otherwise after it. Only the
    // decode units make Init receive the decode and preprocess arguments. The live reload and the
    // reset come last in all three.
    const std::vector<std::string> unitsFirst{"CreateSampleManager", "SetProgramData", "SetDeviceConfigManager",
                                              "Init decode preprocess", "LoadConfigurationLive", "Reset"};
    const std::vector<std::string> secondSource{"CreateSampleManager", "SetProgramData", "SetDeviceConfigManager",
                                                "Init - -", "LoadConfigurationLive", "Reset"};
    const std::vector<std::string> initFirst{"CreateSampleManager", "SetProgramData", "Init - -",
                                             "SetDeviceConfigManager", "LoadConfigurationLive", "Reset"};
    ScriptedDecodeUnit sourceUnit;
    sourceUnit.SetColumns({{"Extra A"}, {"Extra B"}});
    CDecoderRouter columnSource;
    DecoderConfiguration configuration;
    columnSource.SetUnits({&sourceUnit}, &configuration);
    Script().columnSource = &columnSource;

    // Without decode units: the fixed catalogue of a CPU with data trace,
    // 12 columns.
    const TypeCase cases[] = {
        {"decode units", 3, true, "Decoder_Type", unitsFirst, 15},
        {"second column source", 4, true, "Decoder_Type", secondSource, 2},
        {"fixed catalogue", 2, true, "Decoder_Type", initFirst, 12},
        {"an answer under another name", 3, true, "Decoder_Kind", initFirst, 12},
        {"no answer", 3, false, "Decoder_Type", initFirst, 12},
    };
    for (const TypeCase& test : cases) {
        decoder_ = std::make_unique<Main>();
        // Cleared after the old decoder has been replaced, because destroying it adds entries of
        // its own, such as that of its sample manager, which would precede the expected list.
        journal_.Clear();
        Script().answersType = test.answers;
        Script().parameterName = test.parameterName;
        Configure(test.type);
        EXPECT_EQ(Journal(), test.journal) << test.what;
        int columns = 0;
        Decoder().GetNumberOfColumns(&columns);
        EXPECT_EQ(columns, test.columns) << test.what;
    }
    int input = 0, bits = 0;
    bool text = false;
    std::string name, shortName, description;
    decoder_ = std::make_unique<Main>();
    // The last case of the table left the script without an answer. The type has to be answered
    // again, or type 4 would fall back to the fixed catalogue. Reading the name of column 1 then
    // shows that the columns come from the second source, which their number alone would not
    // prove.
    Script().answersType = true;
    Script().parameterName = "Decoder_Type";
    Configure(4);
    Decoder().GetColumnInfo(1, &input, &bits, &text, name, shortName, description);
    EXPECT_EQ(name, "Extra B");
}

TEST_F(DecoderSetup, AFailedConfigurationFreesTheSampleManagerAndTheUnitsAndLeavesTheDecoderUnconfigured)
{
    ChipIdLookupTesting::ChipIdDatabase chipIds;
    auto& module = chipIds.AddDevice("SYS_STM").AddModule("DSP trace");
    module.AddPropertyItem("masterid.decoder", "unit", "TestDecodeUnit");
    module.AddPropertyItem("masterid.name", "0x10", "DSP0");
    // The units write to the same journal as the sample manager, which makes the order of
    // destruction between the two visible.
    TestUnitLibrary units("TestDecodeUnit", journal_);

    for (const char* step : {"Init", "SetProgramData", "SetDeviceConfigManager", "Reset"}) {
        SCOPED_TRACE(step);
        decoder_ = std::make_unique<Main>();
        Decoder().SetChipIdLookup(&chipIds);
        // A configuration that works comes first: the failed one must not
        // leave it usable.
        Script().throwFrom.clear();
        Configure(kDecoderTypeUnits);
        AddColumns(Decoder(), {{0, false}});
        DecoderPage page(Decoder(), {{0, false}}, 1);
        journal_.Clear();
        // Set only after the working configuration, so that the failure hits the second one. The
        // exception must reach the caller with its own text, such as "scripted failure of Init",
        // and not be replaced by a decoder error, while the clean-up still takes place.
        Script().throwFrom = step;
        EXPECT_EQ(RaisedText([&] { Decoder().InitDeviceConfigManager(&configManager_); }),
                  std::string("scripted failure of ") + step);
        EXPECT_EQ(Script().liveManagers, 0);
        // The units first, then the sample manager; none is left.
        ASSERT_GE(Journal().size(), 2u);
        // Counted from the end, because the entries before depend on the step that failed. The
        // size is asserted first: with fewer than two entries the unsigned subtraction would wrap.
        EXPECT_THAT(Journal()[Journal().size() - 2], ::testing::StartsWith("TestDecodeUnit destroy "));
        EXPECT_EQ(Journal().back(), "DestroySampleManager");
        EXPECT_THAT(units.Control().units, ::testing::Each(nullptr));
        EXPECT_EQ(RaisedText([&] { page.Read(eTraceSeekStart); }), ErrorText(kErrorNotConfigured));
        int columns = -1;
        Decoder().GetNumberOfColumns(&columns);
        // The count starts at -1, so the 0 must have been written by the call. Asking for it
        // raises nothing, as the decoder is still initialised; the column table of the earlier
        // configuration is gone.
        EXPECT_EQ(columns, 0);
    }
}

TEST_F(DecoderSetup, WithoutASampleManagerConfigurationEndsUnconfiguredAndQuietly)
{
    Script().makeManager = false;
    Configure(kFixedColumns);
    // The set-up stops after the failed creation, with no call on the absent manager and no
    // exception. The caller learns of it from the next operation that needs a configuration, while
    // GetOverlayInfo answers null without raising.
    EXPECT_THAT(Journal(), ElementsAre("CreateSampleManager"));
    EXPECT_EQ(RaisedText([&] { Decoder().PreprocessTraceData(); }), ErrorText(kErrorNotConfigured));
    EXPECT_EQ(Decoder().GetOverlayInfo(), nullptr);
}

class IsaLibrary : public DecoderFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library_.FindAndLoad("TestIsaInfo"));
        // The library is loaded here under the name the decoder will use. A process holds one
        // instance of a loaded library, so the module reached through this function is the one
        // whose object the decoder creates.
        const auto control =
            library_.GetFunction<DecoderTesting::TestIsaControlFunction>(DecoderTesting::kTestIsaControl);
        ASSERT_NE(control, nullptr);
        module_ = control();
        *module_ = DecoderTesting::TestIsaModule();
        // The journal is attached after the reset, which would otherwise clear it again. TearDown
        // resets the module once more because its state belongs to the library and not to the
        // fixture, and would keep pointing to this journal after the test.
        module_->journal = &journal_;
    }
    void TearDown() override { *module_ = DecoderTesting::TestIsaModule(); }

    QX_KEL::uDll library_;
    DecoderTesting::TestIsaModule* module_ = nullptr;
};

TEST_F(IsaLibrary, TheObjectIsMadeInitialisedAndDeletedWithTheDecoder)
{
    ChipIdLookupTesting::ChipIdDatabase chipIds;
    chipIds.AddDevice("SYS_STM").AddModule("DSP trace").AddPropertyItem("masterid.decoder", "unit", "TestDecodeUnit");
    TestUnitLibrary units("TestDecodeUnit", journal_);
    Script().isaLibrary = "TestIsaInfo";
    int programData = 0;
    Script().decoderType = kDecoderTypeUnits;
    Decoder().SetChipIdLookup(&chipIds);
    Decoder().Init(&cpu_, &dataSource_, reinterpret_cast<CProgramDataSource*>(&programData), false);
    Decoder().InitDeviceConfigManager(&configManager_);
    EXPECT_EQ(module_->liveObjects, 1);
    // Being the first entry, it shows that the object is initialised before the sample manager is
    // created. It receives the CPU and the program data that were given to Init, which is why Init
    // is called directly here.
    EXPECT_EQ(Journal().front(), "Initialize " + std::to_string(HostCpuId::kCortexA15) + " 7 program data");
    // A new configuration replaces the object.
    Decoder().InitDeviceConfigManager(&configManager_);
    // Still one object after two configurations, so the first was deleted; had it been kept, the
    // count would be 2.
    EXPECT_EQ(module_->liveObjects, 1);
    // The decoder goes: its units, its sample manager, then the object.
    journal_.Clear();
    // Destroyed by hand, so that the deletions can be checked while the module and its journal are
    // still attached.
    decoder_.reset();
    EXPECT_EQ(module_->liveObjects, 0);
    EXPECT_THAT(Journal(), ElementsAre("TestDecodeUnit destroy 2", "DestroySampleManager", "Delete"));
}

TEST_F(IsaLibrary, AMissingLibraryEntryOrObjectRaisesError6)
{
    const std::pair<const char*, bool> cases[] = {
        {"NoSuchIsaLibrary", false},   // the library
        {"TestNoUnitLibrary", false},  // its entry point
        {"TestIsaInfo", true},         // its object
    };
    for (const auto& [library, answerNull] : cases) {
        decoder_ = std::make_unique<Main>();
        Script().isaLibrary = library;
        module_->answerNull = answerNull;
        // Three different failures, one error: the library does not load, it loads without the
        // entry point, or the entry point returns null. The following check gives "not configured"
        // and not "not initialised", so Init had passed and only the configuration was abandoned.
        EXPECT_EQ(RaisedText([&] { Configure(kFixedColumns); }), ErrorText(kErrorIsaLibrary)) << library;
        EXPECT_EQ(RaisedText([&] { Decoder().PreprocessTraceData(); }), ErrorText(kErrorNotConfigured)) << library;
    }
    EXPECT_EQ(module_->liveObjects, 0);
}

TEST_F(DecoderSetup, WithoutAColumnTableValueTextsAreDecoderErrorTexts)
{
    const std::uint8_t outOfRange = 200;
    const std::uint8_t notInitialized = kErrorNotInitialized;
    std::string text;
    std::string description = "kept";
    // Without a column table the column number 3 is not checked and the value's first byte is
    // taken as an error number. 200 lies beyond the known errors and gives the out-of-range text.
    // None of these calls needs Init. The combined call fills only the text and leaves the
    // description alone, whereas the description call writes the error text there.
    Decoder().GetValueText(3, &outOfRange, text);
    EXPECT_EQ(text, ErrorText(kErrorOutOfRange));
    Decoder().GetValueTextAndDescription(3, &notInitialized, text, description);
    EXPECT_EQ(text, ErrorText(kErrorNotInitialized));
    EXPECT_EQ(description, "kept");
    Decoder().GetValueDescription(3, &notInitialized, description);
    EXPECT_EQ(description, ErrorText(kErrorNotInitialized));
}

}  // namespace
