/*
 * Checks how a channel's settings are read from and written to an XML file, and what becomes of a
 * file that fails to load. A load reports through the log and the record it leaves, so the tests
 * turn both into plain texts and compare those, together with the files on disk. The main test
 * runs a table of edits to fixture files, each written, loaded and checked in turn. Four further
 * values belong to the library rather than to a record; they outlive each load, so SetUp clears
 * them, and tests that load more than once call it again themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "channel_settings.h"
#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"
#include "trace_log_testing/trace_log_capture.h"
#include "uConfig.h"

namespace {

namespace RivoRcvr = Qx::Kel::Trace::RivoRcvr;
using RivoRcvr::ChannelSettings;
using ::testing::ElementsAre;
using QxTesting::ReadFile;

const std::string kData = RIVO_TEST_DATA;

std::string Described(const ChannelSettings& s)
{
    const auto flag = [](bool value) { return value ? std::string("true") : std::string("false"); };
    // One text stands for the whole record, so a setting left out here is not compared by the
    // tests. A new one has to be added to the expected texts below as well. The buffer shows
    // bufSizeCurrent beside the number of choices, not a size in bytes.
    return "sync=" + flag(s.isSync) + " stop=" + flag(s.isStopOnFull) + " pins=" + std::to_string(s.numPins) +
           " map=" + s.pinMap + " buffer=" + std::to_string(s.bufSizeCurrent) + " of " +
           std::to_string(s.bufSizeChoices.size()) + " xmtr=" + s.drmXmtr + " port=" + std::to_string(s.startPort) +
           " arm=" + flag(s.armStallCpu) + "," + flag(s.armMonitorCprt) + "," + flag(s.armNoDataTraceOnFifoFull) +
           "," + flag(s.armCycleAccurateTrace) + "," + std::to_string(s.armExportFrameSize);
}

std::string LibraryValues()
{
    // Kept apart from Described because a failed load puts the record back to its defaults but
    // leaves these as far as they were read.
    return std::string("noEmu0=") + (RivoRcvr::NoEmu0 ? "true" : "false") +
           " noEmu1=" + (RivoRcvr::NoEmu1 ? "true" : "false") + " type=" + RivoRcvr::DrmType +
           " key=" + RivoRcvr::DrmKey;
}

// The texts of the log's records, without their flags and time stamps.
std::vector<std::string> LoggedTexts(const QxTesting::TraceLogCapture& capture)
{
    std::vector<std::string> texts;
    for (const std::string& line : capture.Lines()) {
        const std::string::size_type stamp = line.find(" | ");
        // The cut is at the first separator, three characters long, so a later one inside the text
        // stays. A line without one is taken whole.
        texts.push_back(stamp == std::string::npos ? line : line.substr(stamp + 3));
    }
    return texts;
}

std::string Stored(const std::string& path, const char* key)
{
    // The file is read with uConfig directly and not with ChannelSettings::Load, which would
    // replace a file it rejects with defaults and so hide what was stored.
    QX_KEL::uConfig config(QX_KEL::uConfig::kXml);
    config.SetPath(path.c_str());
    config.Read();
    return config.GetVariable(key, "CHANNEL-SETUP").value;
}

void ExpectWellFormed(const std::string& path)
{
    // xmllint exits with 0 for a well-formed file; --noout drops its copy of the document and
    // --nonet keeps it off the network. The quotes let the path hold blanks, but not a single
    // quote.
    const QxTesting::ProgramRun lint = QxTesting::RunProgram(std::string(XMLLINT) + " --noout --nonet '" + path + "'");
    EXPECT_EQ(lint.exitStatus, 0) << path << ": " << lint.errors;
}

class RivoChannelSettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the library's values are reset. Files in the folder stay, so a test that calls this
        // again has to remove them itself.
        RivoRcvr::NoEmu0 = false;
        RivoRcvr::NoEmu1 = false;
        RivoRcvr::DrmType.clear();
        RivoRcvr::DrmKey.clear();
    }

    // The fixture with each (from, to) replaced once, written as the
    // channel's settings file.
    std::string Edited(const char* fixture, const std::vector<std::pair<std::string, std::string>>& edits)
    {
        std::string text = ReadFile(kData + "/" + fixture);
        // The edits apply in order, each to the result of the one before.
        for (const auto& [from, to] : edits) {
            const std::string::size_type at = text.find(from);
            if (at == std::string::npos) {
                // This function returns a value, so it cannot use the fatal FAIL(). The missing
                // edit is reported and the others still go in.
                ADD_FAILURE() << fixture << " lacks " << from;
                continue;
            }
            text.replace(at, from.size(), to);
        }
        QxTesting::WriteFile(path_, text);
        return text;
    }

    // The folder is declared before path_ because path_ is built from it.
    const QxTesting::TemporaryFolder folder_;
    const std::string path_ = folder_ / "rivo_settings.xml";
};

std::pair<std::string, std::string> Value(const std::string& key, const std::string& from, const std::string& to)
{
    // The tag in front ties the edit to one key, and the "</" behind makes the old value match as
    // a whole: Value("num_pins", "2", "1") turns "<num_pins>2</" into "<num_pins>1</" and would
    // not touch a 20.
    return {"<" + key + ">" + from + "</", "<" + key + ">" + to + "</"};
}

std::pair<std::string, std::string> Without(const std::string& key, const std::string& value)
{
    // The tab and the line break go too, so no blank line remains. The fixture must have the key
    // on its own line behind a tab, or Edited reports it as lacking.
    return {"\t<" + key + ">" + value + "</" + key + ">\n", ""};
}

const char kChosen[] =
    "sync=false stop=false pins=2 map=5,0,1 buffer=3 of 10 xmtr=tpiu port=2 arm=true,true,true,false,-8";
// Differs from kChosen in the Arm values alone: when one Arm key is missing, all five take their
// defaults, including the four that the file does give.
const char kChosenArmDefaults[] =
    "sync=false stop=false pins=2 map=5,0,1 buffer=3 of 10 xmtr=tpiu port=2 arm=false,false,false,true,0";

// A row fills in either loaded or failure, and the test takes an empty failure to mean that the
// load passes.
struct LoadCase {
    const char* name;
    // The settings file; none for a missing file.
    const char* fixture;
    std::vector<std::pair<std::string, std::string>> edits;
    // What the record holds after a load that passes; empty when it fails.
    std::string loaded;
    // The failure's text, "{path}" standing for the file's path.
    std::string failure;
};

const std::vector<LoadCase>& LoadCases()
{
    // A pin map is either empty or one entry longer than the number of pins: "5,0,1" fits 2 pins,
    // "0,1" does not, and 4 pins take five entries. A missing Arm key is forgiven, but an Arm
    // value that is not boolean fails the load even if another Arm key is missing.
    static const std::vector<LoadCase> cases = {
        {"every key", "settings_chosen.xml", {}, kChosen, ""},
        {"no Arm keys", "settings_no_arm.xml", {},
         "sync=true stop=true pins=4 map= buffer=9 of 10 xmtr=tpiulite port=1 arm=false,false,false,true,0", ""},
        {"one Arm key missing", "settings_chosen.xml", {Without("ARM_EXPORT_FRAMESIZE", "-8")}, kChosenArmDefaults, ""},
        {"empty map, 1 pin", "settings_chosen.xml", {Value("num_pins", "2", "1"), Value("pin_map", "5,0,1", "")},
         "sync=false stop=false pins=1 map= buffer=3 of 10 xmtr=tpiu port=2 arm=true,true,true,false,-8", ""},
        {"empty map, 2 pins", "settings_chosen.xml", {Value("pin_map", "5,0,1", "")},
         "sync=false stop=false pins=2 map= buffer=3 of 10 xmtr=tpiu port=2 arm=true,true,true,false,-8", ""},
        {"empty map, 4 pins", "settings_chosen.xml", {Value("num_pins", "2", "4"), Value("pin_map", "5,0,1", "")},
         "sync=false stop=false pins=4 map= buffer=3 of 10 xmtr=tpiu port=2 arm=true,true,true,false,-8", ""},
        {"map of 4 data pins", "settings_chosen.xml",
         {Value("num_pins", "2", "4"), Value("pin_map", "5,0,1", "5,0,1,2,3"), Value("drm_xmtr", "tpiu", "pti")},
         "sync=false stop=false pins=4 map=5,0,1,2,3 buffer=3 of 10 xmtr=pti port=2 arm=true,true,true,false,-8", ""},
        {"Arm switch not boolean", "settings_chosen.xml", {Value("ARM_STALL_CPU", "true", "sometimes")}, "",
         "unable to convert \"sometimes\" to boolean"},
        {"Arm switch not boolean, another Arm key missing", "settings_chosen.xml",
         {Value("ARM_STALL_CPU", "true", "sometimes"), Without("ARM_EXPORT_FRAMESIZE", "-8")}, "",
         "unable to convert \"sometimes\" to boolean"},
        {"3 pins", "settings_chosen.xml", {Value("num_pins", "2", "3"), Value("pin_map", "5,0,1", "")}, "",
         "unsupported number of pins requested (3)"},
        {"map one entry short", "settings_chosen.xml", {Value("pin_map", "5,0,1", "0,1")}, "",
         "pin map (0,1) doesn't match requested number of pins (2)"},
        {"dsp transmitter", "settings_chosen.xml", {Value("drm_xmtr", "tpiu", "dsp")}, "",
         "unsupported transmitter (dsp)"},
        {"key missing", "settings_chosen.xml", {Without("is_sync", "FALSE")}, "",
         "failed to retrieve configuration variable named \"is_sync\""},
        {"empty number", "settings_chosen.xml", {Value("num_pins", "2", "")}, "",
         "unable to convert empty string to numeric"},
        {"missing file", nullptr, {}, "", "failed to open \"{path}\" for reading"},
    };
    return cases;
}

TEST_F(RivoChannelSettingsFile, LoadsAndChecksTheFileAndRewritesOneThatFailsKeepingItAsBad)
{
    for (const LoadCase& row : LoadCases()) {
        SCOPED_TRACE(row.name);
        // All rows run inside one test, so the library's values and both files are cleared by
        // hand. Otherwise a ".bad" file could be left from an earlier row.
        SetUp();
        std::filesystem::remove(path_);
        std::filesystem::remove(path_ + ".bad");
        const std::string content = row.fixture != nullptr ? Edited(row.fixture, row.edits) : "";
        const QxTesting::TraceLogCapture log;
        ChannelSettings settings;
        settings.Load(path_);

        if (row.failure.empty()) {
            EXPECT_EQ(Described(settings), row.loaded);
            // A load that passes leaves the file alone, even where missing Arm keys were filled
            // with defaults.
            EXPECT_EQ(ReadFile(path_), content) << "no rewrite";
            EXPECT_FALSE(std::filesystem::exists(path_ + ".bad"));
            EXPECT_THAT(LoggedTexts(log), ElementsAre("RIVO Receiver : loading settings from " + path_));
            continue;
        }
        std::string failure = row.failure;
        if (const std::string::size_type at = failure.find("{path}"); at != std::string::npos) {
            failure.replace(at, 6, path_);
        }
        // Nothing read before the failure stays in the record: it equals a new one.
        EXPECT_EQ(Described(settings), Described(ChannelSettings()));
        EXPECT_THAT(LoggedTexts(log),
                    ElementsAre("RIVO Receiver : loading settings from " + path_,
                                "RIVO Receiver : failed to load settings, overwriting file with defaults : " + failure,
                                "RIVO Receiver : storing settings to " + path_));
        if (row.fixture != nullptr) {
            EXPECT_EQ(ReadFile(path_ + ".bad"), content) << "what failed is kept byte for byte";
        } else {
            EXPECT_FALSE(std::filesystem::exists(path_ + ".bad"));
            // The whole file can be compared here because nothing was read. A rewrite after a
            // partial load may carry library-wide values from the failed file.
            EXPECT_EQ(ReadFile(path_), ReadFile(kData + "/settings_defaults.xml"))
                << "created with the defaults, RCVRNAME first";
        }
        ExpectWellFormed(path_);
        // The rewritten file loads as it is.
        const QxTesting::TraceLogCapture reload;
        ChannelSettings reread;
        // The default is true, so a load that read nothing would leave false and be noticed. A
        // load that failed would also end with defaults, which is why the log has to show one
        // record and not three.
        reread.isSync = false;
        reread.Load(path_);
        EXPECT_EQ(Described(reread), Described(ChannelSettings()));
        EXPECT_EQ(LoggedTexts(reload).size(), 1u) << "loaded without a failure";
    }
}

TEST_F(RivoChannelSettingsFile, ABadCopyThatCannotBeKeptIsLoggedAndTheFileIsStillRewritten)
{
    // A folder in the place of the ".bad" file keeps the copy from being made.
    std::filesystem::create_directory(path_ + ".bad");
    Edited("settings_chosen.xml", {Value("drm_xmtr", "tpiu", "dsp")});
    const QxTesting::TraceLogCapture log;
    ChannelSettings settings;
    settings.Load(path_);
    const std::vector<std::string> texts = LoggedTexts(log);
    // Fatal on a mismatch, because the checks below index the third and fourth records.
    ASSERT_EQ(texts.size(), 4u);
    // rfind from position 0 tests how the text starts; the system's reason after it is left open.
    EXPECT_EQ(texts[2].rfind("RIVO Receiver : could not keep the settings that failed to load as " + path_ + ".bad : ",
                             0),
              0u)
        << texts[2];
    EXPECT_EQ(texts[3], "RIVO Receiver : storing settings to " + path_);
    // The default transmitter has replaced the refused "dsp", though no copy of the old file could
    // be kept.
    EXPECT_EQ(Stored(path_, "drm_xmtr"), "pti");
}

TEST_F(RivoChannelSettingsFile, StoringKeepsTheFilesOtherKeysAndThePlacesOfItsOwn)
{
    QxTesting::WriteFile(path_, ReadFile(kData + "/settings_other_keys.xml"));
    ChannelSettings().Store(path_);
    // Comparing whole files also fixes the order of the keys, not just their values.
    EXPECT_EQ(ReadFile(path_), ReadFile(kData + "/settings_other_keys_stored.xml"));
    ExpectWellFormed(path_);
}

TEST_F(RivoChannelSettingsFile, AFailedStoreIsLoggedAsAWarningAndThrowsNothing)
{
    // Store does not create the missing folder, so opening the file fails. An exception from Store
    // would fail this test by itself.
    const std::string path = folder_ / "no such folder/rivo_settings.xml";
    const QxTesting::TraceLogCapture log;
    ChannelSettings().Store(path);
    EXPECT_THAT(LoggedTexts(log), ElementsAre("RIVO Receiver : storing settings to " + path,
                                              "RIVO Receiver : error storing settings : failed to open \"" + path +
                                                  "\" for writing"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(RivoChannelSettingsFile, TheLibraryWideValuesRoundTripAndAFailedLoadKeepsWhatItRead)
{
    ChannelSettings settings;
    // This reads the fixture in place, which works only while it loads without a failure: a failed
    // load would overwrite it with defaults.
    settings.Load(kData + "/settings_chosen.xml");
    EXPECT_EQ(LibraryValues(), "noEmu0=true noEmu1=true type=stp key=k1");
    settings.Store(path_);
    ExpectWellFormed(path_);
    // Cleared so that the values compared next can only come from the file that Store wrote.
    SetUp();
    ChannelSettings reread;
    reread.Load(path_);
    EXPECT_EQ(LibraryValues(), "noEmu0=true noEmu1=true type=stp key=k1");
    EXPECT_EQ(Described(reread), kChosen);

    // drm_key is missing: the values read before it stay, and are written
    // back with the defaults.
    SetUp();
    // Neither empty nor the fixture's "k1", so it shows that a key the load never reached keeps
    // its old value.
    RivoRcvr::DrmKey = "earlier";
    Edited("settings_chosen.xml", {Without("drm_key", "k1")});
    ChannelSettings failed;
    failed.Load(path_);
    EXPECT_EQ(LibraryValues(), "noEmu0=true noEmu1=true type=stp key=earlier");
    EXPECT_EQ(Described(failed), Described(ChannelSettings()));
    EXPECT_EQ(Stored(path_, "no_emu0"), "true");
    EXPECT_EQ(Stored(path_, "drm_type"), "stp");
    EXPECT_EQ(Stored(path_, "drm_key"), "earlier");
    // The fixture has FALSE, so this is the default written back, next to the library's values
    // that were kept.
    EXPECT_EQ(Stored(path_, "is_sync"), "true");
    ExpectWellFormed(path_);
}

}  // namespace
