// The decoder's part in trace data files: LoadFile and SaveFile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "decoder_fixture.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTests;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The fixture's constructor gives this decoder type to the script, so it holds for every test
// here.
constexpr int kFixedColumns = 2;

// A chip-identification object whose loads and saves go into the journal.
class JournaledChipIds : public ChipIdLookupTesting::ChipIdDatabase {
public:
    // The journal is only referenced, not owned, and must outlive this object.
    explicit JournaledChipIds(DecoderTesting::CallJournal& journal) : journal_(journal) {}

    bool LoadConfiguration(const std::string& path, std::int32_t kind) override
    {
        // The prefix keeps these entries apart from the configuration manager's, which also
        // records LoadConfiguration with a path and a type in the same journal.
        journal_.Add("chip ids: LoadConfiguration " + path + " " + std::to_string(kind));
        return true;
    }
    bool SaveConfiguration(const std::string& path, std::int32_t kind) override
    {
        journal_.Add("chip ids: SaveConfiguration " + path + " " + std::to_string(kind));
        return true;
    }

private:
    DecoderTesting::CallJournal& journal_;
};

class DecoderFiles : public DecoderFixture {
protected:
    // The scripted sample manager is created during Prepare for a live decoder and inside LoadFile
    // for a saved trace, so its type and companion have to be in the script before either.
    DecoderFiles()
    {
        Script().decoderType = kFixedColumns;
        Script().companion = &companion_;
    }

    // Set up in the mode, the journal cleared.
    void Prepare(bool savedFileMode)
    {
        Initialize(savedFileMode);
        Decoder().SetChipIdLookup(&chipIds_);
        Decoder().InitDeviceConfigManager(&configManager_);
        // Cleared last, so that the calls made by setting up, such as creating the live sample
        // manager, do not appear in the journals compared later.
        journal_.Clear();
    }

    // One file call in a mode, with the journal it leaves.
    struct FileCase {
        const char* what;
        bool savedFileMode;
        std::uint32_t type;
        // The complete expected journal, in order; an extra entry fails the case just as a missing
        // one does.
        std::vector<std::string> journal;
    };

    // Sets a fresh decoder up in the case's mode (a saved trace loaded
    // first), makes the call and compares the journal.
    template <typename Call>
    void Run(const FileCase& test, Call&& call)
    {
        // A new decoder drops the state of the previous case, while the fakes and the script carry
        // over. Whatever the old decoder records as it is destroyed is cleared by Prepare.
        decoder_ = std::make_unique<Main>();
        Prepare(test.savedFileMode);
        if (test.savedFileMode) {
            // This earlier load builds a configuration, so the load under test has to replace one.
            // That is why the saved journal has DestroySampleManager before CreateSampleManager,
            // which a first load does not.
            Decoder().LoadFile("first.tdf", 0, kTraceFileFormattedCompressed);
            journal_.Clear();
        }
        call(test.type);
        EXPECT_EQ(Journal(), test.journal) << test.what;
    }

    // The journal belongs to the base class and so exists before this member takes a reference to
    // it.
    JournaledChipIds chipIds_{journal_};
};

TEST_F(DecoderFiles, RefusalsComeBeforeAnythingIsTouched)
{
    Prepare(false);
    // The type is one that both calls accept, which leaves the empty name as the only reason to
    // refuse.
    EXPECT_EQ(RaisedText([&] { Decoder().LoadFile("", 0, kTraceFileFormattedCompressed); }), "Empty file name.");
    EXPECT_EQ(RaisedText([&] { Decoder().SaveFile("", kTraceFileFormattedCompressed); }), "Empty file name.");
    for (std::uint32_t type : {kTraceFileFormattedUncompressed, kTraceFileUnformattedUncompressed}) {
        EXPECT_EQ(RaisedText([&] { Decoder().LoadFile("t.tdf", 0, type); }),
                  "Loading Uncompressed trace data not supported.");
        EXPECT_EQ(RaisedText([&] { Decoder().SaveFile("t.tdf", type); }),
                  "Saving Uncompressed trace data  not supported.");
    }
    // One journal is shared by the data source, the configuration manager, the companion and the
    // chip ids, so an empty one shows that none of them recorded a call during the six refused
    // calls.
    EXPECT_THAT(Journal(), IsEmpty());
}

TEST_F(DecoderFiles, LoadFileAsksEveryPartInTurn)
{
    const std::vector<std::string> companion{"HasFileData", "IsLoaded", "LoadFromFile 1 t.tdf"};
    // The 5 reaches only the data source; the chip ids and the configuration manager get the path
    // and the type, 0 for formatted and 2 for unformatted compressed data.
    std::vector<std::string> live{"LoadFile t.tdf 5 0", "chip ids: LoadConfiguration t.tdf 0",
                                  "LoadConfiguration t.tdf 0"};
    // The companion comes last in both modes. For a saved trace this matters, as the sample
    // manager that brings it is made anew during the load.
    live.insert(live.end(), companion.begin(), companion.end());
    // Saved trace: no live configuration; the decoder configures itself.
    std::vector<std::string> saved{"LoadFile t.tdf 5 2", "chip ids: LoadConfiguration t.tdf 2",
                                   "DestroySampleManager", "CreateSampleManager", "SetProgramData", "Init - -",
                                   "SetDeviceConfigManager", "Reset"};
    saved.insert(saved.end(), companion.begin(), companion.end());
    const FileCase cases[] = {
        {"live", false, kTraceFileFormattedCompressed, live},
        {"saved", true, kTraceFileUnformattedCompressed, saved},
    };
    for (const FileCase& test : cases) {
        Run(test, [&](std::uint32_t type) {
            // Having file data that is not yet loaded is the one pair of answers that makes the
            // companion load. It is set here, after the preparing load in Run, just before the
            // call under test.
            companion_.SetAnswers(true, false);
            Decoder().LoadFile("t.tdf", 5, type);
        });
    }
}

// A saved trace whose data does not load leaves the decoder unconfigured:
// what it then reads answers why, until a load works.
TEST_F(DecoderFiles, ReadsAfterAFailedLoadAnswerTheLoadsFailure)
{
    constexpr const char* kBrokenSection = "BinTraceData section cannot be located in the file.";
    // Saved mode is needed: a live decoder is already configured by Prepare, whereas here the
    // configuration waits for a load that works.
    Prepare(true);
    dataSource_.FailLoad(kBrokenSection);
    EXPECT_EQ(RaisedText([&] { Decoder().LoadFile("t.tdf", 0, kTraceFileFormattedCompressed); }), kBrokenSection);
    // Neither read has a configuration to work on, and both repeat the text of the failed load
    // instead of a general one.
    EXPECT_EQ(RaisedText([&] { Decoder().PreprocessTraceData(); }), kBrokenSection);
    std::string text;
    EXPECT_EQ(RaisedText([&] { Decoder().ForwardToSampleManager(text); }), kBrokenSection);

    dataSource_.FailLoad("");
    Decoder().LoadFile("t.tdf", 0, kTraceFileFormattedCompressed);
    EXPECT_EQ(RaisedText([&] { Decoder().PreprocessTraceData(); }), "") << "configured by the load that worked";
}

TEST_F(DecoderFiles, TheCompanionLoadsOnlyWhatItHasAndHasNotLoaded)
{
    Prepare(false);
    // Each row holds the answers to HasFileData and IsLoaded, then whether a load must follow;
    // only the first row loads.
    const std::tuple<bool, bool, bool> cases[] = {
        {true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const auto& [hasFileData, isLoaded, loads] : cases) {
        journal_.Clear();
        companion_.SetAnswers(hasFileData, isLoaded);
        Decoder().LoadFile("t.tdf", 0, kTraceFileFormattedCompressed);
        // The companion is asked last, so a load is the final journal entry when it happens;
        // otherwise the final entry is something else. Clearing in each round keeps an earlier
        // load from counting.
        EXPECT_EQ(Journal().back() == "LoadFromFile 1 t.tdf", loads) << hasFileData << isLoaded;
    }
}

TEST_F(DecoderFiles, SaveFileAsksEveryPartInTurn)
{
    // The data source saves last. The companion takes part only for type 0, and the live
    // configuration is read again only when the trace is not a saved one. No case expects an entry
    // from the chip ids.
    const FileCase cases[] = {
        {"live trace data file", false, kTraceFileFormattedCompressed,
         {"SaveToFile 1 t.tdf", "LoadConfigurationLive", "SaveConfiguration t.tdf 0", "SaveFile t.tdf 0"}},
        {"live, unformatted", false, kTraceFileUnformattedCompressed,
         {"LoadConfigurationLive", "SaveConfiguration t.tdf 2", "SaveFile t.tdf 2"}},
        {"saved trace", true, kTraceFileFormattedCompressed,
         {"SaveToFile 1 t.tdf", "SaveConfiguration t.tdf 0", "SaveFile t.tdf 0"}},
    };
    for (const FileCase& test : cases) {
        Run(test, [&](std::uint32_t type) { Decoder().SaveFile("t.tdf", type); });
    }
}

TEST_F(DecoderFiles, AFailingChannelIsReportedAsAnIoFailure)
{
    Prepare(false);
    dataSource_.FailSave(true);
    EXPECT_EQ(RaisedText([&] { Decoder().SaveFile("t.tdf", kTraceFileFormattedCompressed); }),
              "I/O failed. Channel is not ready or in bad state.");
    // The data source is the last step of a save, so the failure is raised only after the other
    // parts have had their turn.
    EXPECT_EQ(Journal().back(), "SaveFile t.tdf 0");
}

TEST_F(DecoderFiles, WithoutADataSourceOrManagerTheOtherPartsStillTakePart)
{
    // The data source is null and no configuration manager is ever handed over; saved mode lets
    // LoadFile configure the decoder without them.
    Decoder().Init(&cpu_, nullptr, nullptr, true);
    Decoder().SetChipIdLookup(&chipIds_);
    Decoder().LoadFile("t.tdf", 0, kTraceFileFormattedCompressed);
    Decoder().SaveFile("t.tdf", kTraceFileFormattedCompressed);
    // No sample manager existed before, so nothing is destroyed first. The companion's answers
    // were not set, and it is not asked beyond HasFileData. The save then leaves a single entry,
    // the companion's.
    EXPECT_THAT(Journal(), ElementsAre("chip ids: LoadConfiguration t.tdf 0", "CreateSampleManager", "SetProgramData",
                                       "Init - -", "SetDeviceConfigManager", "Reset", "HasFileData",
                                       "SaveToFile 1 t.tdf"));
}

}  // namespace
