/*
 * Checks channel options as objects and as a settings file. Store writes them under CHANNEL-SETUP;
 * Load reads them back or, when the file is missing or unacceptable, resets the object and writes
 * the defaults, keeping a rejected file as ".bad". The tests edit the stored text line by line,
 * then look at both the loaded object and the file. IsDifferent passes over engineering values
 * such as frequencyMax, so tests that care about those compare them one by one.
 */
#include "channel_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "platform/filesystem.h"
#include "uConfig.h"
#include "uLogManager.h"

namespace {

using Qx::Kel::Trace::VantaRcvr::ChannelOptions;
using QxTesting::ReadFile;
using QxTesting::TemporaryFolder;
using QxTesting::WriteFile;

// Reads the key through uConfig and not through ChannelOptions, so a test sees what is on disk and
// not what an object holds.
std::string Stored(const std::string& path, const char* key)
{
    QX_KEL::uConfig config(QX_KEL::uConfig::kXml);
    config.SetPath(path.c_str());
    config.Read();
    return config.GetVariable(key, "CHANNEL-SETUP").value;
}

// The line of a key in a stored settings file: its start and its end after
// the line feed.
std::pair<std::size_t, std::size_t> KeyLine(const std::string& text, const std::string& key)
{
    const std::size_t start = text.find("<" + key + ">");
    EXPECT_NE(start, std::string::npos) << key;
    // For a key on the first line rfind finds nothing, and npos + 1 wraps to 0, the right start.
    // The line must end in a line feed for the end to be valid.
    const std::size_t lineStart = text.rfind('\n', start) + 1;
    return {lineStart, text.find('\n', start) + 1};
}

// Replaces the whole line, its line feed included, and so writes a new one. The value goes in
// unescaped, so it must hold no markup characters. WithKey(t, "BUFSIZE_CURRENT", "16") leaves the
// line "<BUFSIZE_CURRENT>16</BUFSIZE_CURRENT>".
std::string WithKey(std::string text, const std::string& key, const std::string& value)
{
    const auto [start, end] = KeyLine(text, key);
    return text.replace(start, end - start, "<" + key + ">" + value + "</" + key + ">\n");
}

// Takes the line feed out with the key, so no blank line stays behind.
std::string WithoutKey(std::string text, const std::string& key)
{
    const auto [start, end] = KeyLine(text, key);
    return text.erase(start, end - start);
}

// A settings file as a route's channel would hold it.
ChannelOptions Configured()
{
    // The values set here differ from the defaults, so a reset shows: traceType is 4 and not
    // 4294967295, frequencyMax 150.5 and not -1. frequencyIndex and pattern are left alone, and
    // the round trip expects -1 for both.
    ChannelOptions options;
    options.numDataPins = 4;
    options.pinMap = "3,4,5,6,7";
    options.xmtrType = "tpiu";
    options.xmtrVersion = "2";
    options.bufSizeCurrent = 3;
    options.binFile = "capture.bin";
    options.traceType = 4;
    options.frequencyMax = 150.5;
    options.calibrationPath = "/tmp/calibration";
    options.armStallCpu = true;
    options.armExportFrameSize = 12;
    return options;
}

TEST(ChannelOptions, DefaultsAndBufferSizes)
{
    const ChannelOptions options;
    // The order matters as much as the texts, because bufSizeCurrent is an index into this list: 3
    // means "512 kB". Sixteen sizes, doubling from 64 kB, make 15 the last valid index.
    EXPECT_THAT(options.bufferSizes,
                ::testing::ElementsAre("64 kB", "128 kB", "256 kB", "512 kB", "1 MB", "2 MB", "4 MB", "8 MB", "16 MB",
                                       "32 MB", "64 MB", "128 MB", "256 MB", "512 MB", "1 GB", "2 GB"));
    EXPECT_TRUE(options.isSync && options.isStopOnFull && options.armCycleAccurateTrace && options.verifyCalibration);
    EXPECT_EQ(options.traceType, 4294967295u);
    EXPECT_EQ(options.frequencyMax, -1.0);
}

// Starts from configured options, so the test also shows that Load clears what the object held
// before and does not merely leave a fresh object as it was.
TEST(ChannelOptions, LoadingAMissingFileWritesTheDefaults)
{
    TemporaryFolder folder;
    const std::string path = folder / "TraceCntrl-core0-Vanta Trace.xml";
    ChannelOptions options = Configured();
    options.Load(path);
    EXPECT_FALSE(options.IsDifferent(ChannelOptions()));
    EXPECT_EQ(options.xmtrType, "");
    // The two leading lines are compared as raw text, because reading the file through uConfig
    // would not show the declaration or the comment.
    const std::vector<std::string> lines = QxTesting::ReadLines(path);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(lines[1], "<!-- This file defines the PYL Vanta Trace receiver channel settings. -->");
    EXPECT_EQ(Stored(path, "RCVRNAME"), "Vanta Trace");
    EXPECT_EQ(Stored(path, "TRACE_TYPE"), "4294967295");
    EXPECT_EQ(Stored(path, "FREQUENCY_MAX"), "-1");
    EXPECT_EQ(Stored(path, "PATTERN"), "-1");
    EXPECT_EQ(Stored(path, "ARM_CYCLE_ACCURATE_TRACE"), "true");
    // There was no file to reject, so there is nothing to keep as ".bad".
    EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
}

// Each row stores the configured options, edits the text and loads it into another object. A row
// expects either values read from an untouched file, or a full reset with the edited text kept as
// ".bad".
TEST(ChannelOptions, LoadReadsWhatStoreWroteAndResetsWhatItCannotRead)
{
    // One edit of the stored text and its outcome. A reset row has no check function, since the
    // loop compares such rows with the defaults itself.
    struct Row {
        const char* label;
        std::function<std::string(const std::string&)> edit;
        // Whether the file is reset to the defaults (and kept as ".bad").
        bool reset;
        std::function<void(const ChannelOptions&)> check;
    };
    // A missing key has three outcomes: an ARM_ key gives its default, BIN_FILE and TRACE_TYPE
    // leave the object's value as it was, and IS_STOP_ON_FULL rejects the file. Numbers follow C
    // prefixes, so "0x10" is 16 and "010" is 8. A buffer index of 15 is the last one accepted.
    // Texts are matched strictly: "tpiu" loads and "TPIU" does not, and "yes" is no boolean.
    const std::vector<Row> rows = {
        {"as stored", [](const std::string& t) { return t; }, false,
         [](const ChannelOptions& o) {
             EXPECT_FALSE(o.IsDifferent(Configured()));
             EXPECT_EQ(o.binFile, "capture.bin");
             EXPECT_EQ(o.traceType, 4u);
             EXPECT_EQ(o.frequencyMax, 150.5);
             EXPECT_EQ(o.frequencyIndex, -1);
             EXPECT_EQ(o.pattern, -1);
             EXPECT_EQ(o.calibrationPath, "/tmp/calibration");
         }},
        {"no ARM_ keys",
         [](std::string t) {
             for (const char* key : {"ARM_STALL_CPU", "ARM_MONITOR_CPRT", "ARM_NO_DATA_TRACE_ON_FIFO_FULL",
                                     "ARM_CYCLE_ACCURATE_TRACE", "ARM_EXPORT_FRAMESIZE"}) {
                 t = WithoutKey(t, key);
             }
             return t;
         },
         false,
         [](const ChannelOptions& o) {
             // The stored file had armStallCpu true and a frame size of 12, so false and 0 here
             // show that neither came from the file.
             EXPECT_FALSE(o.armStallCpu || o.armMonitorCprt || o.armNoDataTraceOnFifoFull);
             // The one ARM_ flag in this group whose default is true, so a missing key must not be
             // read as false.
             EXPECT_TRUE(o.armCycleAccurateTrace);
             EXPECT_EQ(o.armExportFrameSize, 0);
             EXPECT_EQ(o.numDataPins, 4u);
         }},
        {"no BIN_FILE or TRACE_TYPE",
         [](const std::string& t) { return WithoutKey(WithoutKey(t, "BIN_FILE"), "TRACE_TYPE"); }, false,
         [](const ChannelOptions& o) {
             // These are the values the loop puts into the object before Load, not defaults and
             // not the stored "capture.bin" and 4.
             EXPECT_EQ(o.binFile, "previous.bin");
             EXPECT_EQ(o.traceType, 9u);
         }},
        {"NUM_DATA_PINS 0x10", [](const std::string& t) { return WithKey(t, "NUM_DATA_PINS", "0x10"); }, false,
         [](const ChannelOptions& o) { EXPECT_EQ(o.numDataPins, 16u); }},
        {"NUM_DATA_PINS 010", [](const std::string& t) { return WithKey(t, "NUM_DATA_PINS", "010"); }, false,
         [](const ChannelOptions& o) { EXPECT_EQ(o.numDataPins, 8u); }},
        {"BUFSIZE_CURRENT 15", [](const std::string& t) { return WithKey(t, "BUFSIZE_CURRENT", "15"); }, false,
         [](const ChannelOptions& o) { EXPECT_EQ(o.bufferSizes.at(o.bufSizeCurrent), "2 GB"); }},
        {"BUFSIZE_CURRENT 16", [](const std::string& t) { return WithKey(t, "BUFSIZE_CURRENT", "16"); }, true, nullptr},
        {"XMTR_TYPE TPIU", [](const std::string& t) { return WithKey(t, "XMTR_TYPE", "TPIU"); }, true, nullptr},
        {"IS_SYNC yes", [](const std::string& t) { return WithKey(t, "IS_SYNC", "yes"); }, true, nullptr},
        {"IS_STOP_ON_FULL missing", [](const std::string& t) { return WithoutKey(t, "IS_STOP_ON_FULL"); }, true,
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A new folder for each row, so a ".bad" file from an earlier row cannot be mistaken for
        // this one's.
        TemporaryFolder folder;
        const std::string path = folder / "settings.xml";
        ChannelOptions stored = Configured();
        stored.Store(path);
        const std::string edited = row.edit(ReadFile(path));
        WriteFile(path, edited);

        ChannelOptions loaded;
        // Marker values that match neither the stored file nor the defaults, so a check can tell a
        // kept value from one read or reset.
        loaded.binFile = "previous.bin";
        loaded.traceType = 9;
        loaded.Load(path);
        if (row.reset) {
            EXPECT_FALSE(loaded.IsDifferent(ChannelOptions()));
            // Compared on its own because IsDifferent ignores traceType; the marker 9 must be gone
            // after a reset.
            EXPECT_EQ(loaded.traceType, 4294967295u);
            EXPECT_EQ(Stored(path, "XMTR_TYPE"), "");
            EXPECT_EQ(ReadFile(path + ".bad"), edited);
        } else {
            row.check(loaded);
            // A successful load must not write: keys missing from the file are not added to it.
            EXPECT_EQ(ReadFile(path), edited);
            EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
        }
    }
}

// Runs in a child process, so the environment changes and the log made there do not reach the
// other tests. The log must show the load, its failure and the store that writes the defaults.
TEST(ChannelOptionsLog, LoadingAMissingFileIsLoggedWithItsFailure)
{
    // The module's trace-side log is made once per process.
    EXPECT_EXIT(
        {
            TemporaryFolder folder;
            QxTesting::ScopedEnvironment environment;
            environment.Set("USERPROFILE", folder.Path().string());
            environment.Set("QX_TRACE_LOGGING", "1");
            environment.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
            environment.Set(Platform::kFreeDiskBytesVariable, "1000000000");
            if (!QX_KEL::uLogManager::Instance().CreateLog("options.txt", "QX_TRACE_LOGGING", "QX_TRACE_LOGGING_DIR",
                                                           false)) {
                // Exit code 2 means that the log could not be made, 1 that a message is missing
                // from it.
                std::exit(2);
            }
            const std::string path = folder / "missing.xml";
            ChannelOptions().Load(path);
            const std::string log = ReadFile(folder / "options.txt");
            const bool logged =
                log.find("VantaRcvr : loading channel settings from " + path) != std::string::npos &&
                log.find("VantaRcvr : failed to load channel settings, overwriting file with defaults : ") !=
                    std::string::npos &&
                log.find("VantaRcvr : storing channel settings to " + path) != std::string::npos;
            std::exit(logged ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// An existing ".bad" file must not block the rescue of the newly rejected one: its text "older" is
// replaced, and the settings file itself ends up with the default IS_SYNC.
TEST(ChannelOptions, AnOlderBadCopyIsReplaced)
{
    TemporaryFolder folder;
    const std::string path = folder / "settings.xml";
    WriteFile(path + ".bad", "older");
    WriteFile(path, "<CHANNEL-SETUP>\n<IS_SYNC>maybe</IS_SYNC>\n</CHANNEL-SETUP>\n");
    ChannelOptions().Load(path);
    EXPECT_EQ(ReadFile(path + ".bad"), "<CHANNEL-SETUP>\n<IS_SYNC>maybe</IS_SYNC>\n</CHANNEL-SETUP>\n");
    EXPECT_EQ(Stored(path, "IS_SYNC"), "true");
}

// The copy constructor looks at QX_TRACE_LOGGING when it runs, so one process sees both outcomes.
// The user's choices are copied either way; frequencyMax, calibrationPath, binFile and traceType
// fall back to their defaults while the variable is empty.
TEST(ChannelOptions, CopiesCarryEngineeringValuesOnlyWhileLogging)
{
    const ChannelOptions source = Configured();
    QxTesting::ScopedEnvironment environment;
    for (const char* logging : {"", "1"}) {
        SCOPED_TRACE(std::string("QX_TRACE_LOGGING=") + logging);
        environment.Set("QX_TRACE_LOGGING", logging);
        const ChannelOptions copy(source);
        EXPECT_FALSE(copy.IsDifferent(source));
        EXPECT_EQ(copy.xmtrType, "tpiu");
        EXPECT_TRUE(copy.armStallCpu);
        if (*logging == '\0') {
            EXPECT_EQ(copy.frequencyMax, -1.0);
            EXPECT_EQ(copy.calibrationPath, "");
            EXPECT_EQ(copy.binFile, "");
            EXPECT_EQ(copy.traceType, 4294967295u);
        } else {
            EXPECT_EQ(copy.frequencyMax, 150.5);
            EXPECT_EQ(copy.calibrationPath, "/tmp/calibration");
            EXPECT_EQ(copy.binFile, "capture.bin");
            EXPECT_EQ(copy.traceType, 4u);
        }
    }
    // Declared first and assigned afterwards, because initializing it from source would run the
    // copy constructor instead. The variable still holds "1" from the last round.
    ChannelOptions assigned;
    assigned = source;
    EXPECT_EQ(assigned.frequencyMax, 150.5);
    EXPECT_EQ(assigned.binFile, "capture.bin");
}

TEST(ChannelOptions, IsDifferentLooksAtTheUsersChoicesOnly)
{
    const ChannelOptions base = Configured();
    ChannelOptions engineering = base;
    engineering.frequencyMax = 10;
    engineering.pattern = 3;
    engineering.extraLogging = true;
    engineering.calibrationPath = "elsewhere";
    EXPECT_FALSE(engineering.IsDifferent(base));

    // Each change moves one choice away from the configured value, for example the buffer index
    // from 3 to 4 or the frame size from 12 to 1, so a field left out of the comparison fails by
    // itself.
    const std::vector<std::function<void(ChannelOptions&)>> choices = {
        [](ChannelOptions& o) { o.isSync = false; },
        [](ChannelOptions& o) { o.pinMap = "1"; },
        [](ChannelOptions& o) { o.bufSizeCurrent = 4; },
        [](ChannelOptions& o) { o.xmtrVersion = "3"; },
        [](ChannelOptions& o) { o.traceMemoryWrites = false; },
        [](ChannelOptions& o) { o.armExportFrameSize = 1; },
    };
    for (const auto& change : choices) {
        // The copy may lack engineering values, which does no harm here: IsDifferent ignores them,
        // so the change below is the only difference it can find.
        ChannelOptions changed = base;
        change(changed);
        EXPECT_TRUE(changed.IsDifferent(base));
    }
}

// Store updates a file in place: PIN_MAP goes from 9 to the configured pins, while a key that
// ChannelOptions does not know and a whole foreign section survive.
TEST(ChannelOptions, StoreKeepsOtherSections)
{
    TemporaryFolder folder;
    const std::string path = folder / "settings.xml";
    WriteFile(path, "<TPIU-SETUP>\n<PORT>1</PORT>\n</TPIU-SETUP>\n<CHANNEL-SETUP>\n<PIN_MAP>9</PIN_MAP>\n"
                    "<OWN_KEY>kept</OWN_KEY>\n</CHANNEL-SETUP>\n");
    Configured().Store(path);
    QX_KEL::uConfig config(QX_KEL::uConfig::kXml);
    config.SetPath(path.c_str());
    config.Read();
    EXPECT_EQ(config.GetVariable("PORT", "TPIU-SETUP").value, "1");
    EXPECT_EQ(config.GetVariable("OWN_KEY", "CHANNEL-SETUP").value, "kept");
    EXPECT_EQ(config.GetVariable("PIN_MAP", "CHANNEL-SETUP").value, "3,4,5,6,7");
}

// Has xmllint parse the file, so the check does not rest on uConfig reading its own output. The
// program must be on the path of the machine that runs the tests.
TEST(ChannelOptions, AStoredFileReadsAsXml)
{
    TemporaryFolder folder;
    const std::string path = folder / "settings.xml";
    ChannelOptions().Store(path);
    // The quotes keep the shell from splitting the path.
    const std::string command = "xmllint --nonet --xpath 'string(/CHANNEL-SETUP/TRACE_TYPE)' '" + path + "'";
    std::FILE* output = ::popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    char buffer[64] = {};
    const std::size_t length = std::fread(buffer, 1, sizeof buffer - 1, output);
    // A zero status shows only that the file parsed. A missing key would give an empty string with
    // the same status, so the text is compared as well.
    EXPECT_EQ(::pclose(output), 0);
    // The line feed is added by xmllint and is not part of the stored value.
    EXPECT_EQ(std::string(buffer, length), "4294967295\n");
}

}  // namespace
