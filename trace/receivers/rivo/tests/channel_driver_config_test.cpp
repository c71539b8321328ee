// The channel driver's properties file, configuration, recording and halt
// list on a scripted capture channel, with the pins chosen by the pin mapper
// over the ChipIdLookup library.
#include <gtest/gtest.h>

#include <filesystem>

#include "channel_driver_fixture.h"
#include "qx_testing/temporary_folder.h"
#include "uEnvironment.h"

namespace RivoDriverTesting {
namespace {

using Qx::Kel::Trace::RivoRcvr::ChannelSettings;

// The first part is the probe's name and port run together, "pylhv2" and "55760" from the
// database's lookups 1 and 2; the second is the name with ".out". The blank line at the end is
// part of the expected bytes.
const std::string kGlobal = "[Global]\nrivo=pylhv255760,pylhv2.out\n\n";

// A channel section as the conversion writes it.
std::string ChannelSection(int channel, const std::string& numPins, const std::string& pinMap,
                           const std::string& bufferSize = "262144", const std::string& type = "pti")
{
    // The tests compare the file as one string, so the order of the keys and the empty xmtrType
    // line count as much as the values. A map has one entry more than numPins: 2 goes with "0,2,3"
    // and 1 with "2,3".
    return "[Channel " + std::to_string(channel) + "]\nxmtrType=\ntargetSync=true\nrivoBufMode=stop\nnumPins=" +
           numPins + "\npinMap=" + pinMap + "\nrivoBufSize=" + bufferSize + "\nstartPort=0\ndrmXmtr=" + type + "\n";
}

// bufSizeCurrent picks the rivoBufSize that is written. 0 gives 262144 and 3 doubles that three
// times to 2097152, but 12 gives 134217728, which is nine doublings and not twelve.
ChannelSettings Settings(uint32_t numPins, const std::string& pinMap, uint32_t bufSizeCurrent = 0,
                         const std::string& type = "pti")
{
    ChannelSettings settings;
    settings.numPins = numPins;
    settings.pinMap = pinMap;
    settings.bufSizeCurrent = bufSizeCurrent;
    settings.drmXmtr = type;
    return settings;
}

class RivoDriverConfig : public RivoDriverTest {
protected:
    // The driver's conversion into the properties file of the folder.
    std::string Convert(Qx::Kel::Trace::RivoRcvr::ChannelDriver& driver, const ChannelSettings& settings)
    {
        // The settings are stored first because the driver takes them as a file path. The empty
        // text stands for a conversion that did not throw.
        const std::string settingsPath = SettingsFile(settings);
        return ErrorOf([&] { driver.ConvertXmlToFrontEndPropsFile(settingsPath.c_str(), props_.c_str()); });
    }
    std::string Props() const { return QxTesting::ReadFile(props_); }

    // Built from the base class's folder, which exists by the time this initialiser runs.
    std::string props_ = folder_ / "rivo.cfg";
};

TEST_F(RivoDriverConfig, TheConversionWritesTheSectionsWithThePinsTheMapperChoseOrChecked)
{
    // A row expects either a section or an error, and the other one stays empty. The map "2,3,4"
    // appears twice with the same settings: it passes where the database offers that list and is
    // refused under the common database, so the verdict comes from the device's entries. The row
    // with "[Global]" inside the map shows that such text does not reach the file, where it would
    // read as a section header.
    const struct {
        const char* name;
        const char* database;
        ChannelSettings settings;
        std::string section;
        std::string error;
    } cases[] = {
        {"no map: the three-pin pti list", kDatabase, Settings(2, ""), ChannelSection(0, "2", "0,2,3"), ""},
        {"no map: the two-pin list", kDatabase, Settings(1, ""), ChannelSection(0, "1", "2,3"), ""},
        {"a map the device offers", "device Vell2/Armv8a_0\nlookup 1 = pylhv2\nlookup 2 = 55760\nmodule M\n"
                                    "property program.pinouts p = pti=0,2,3;pti=2,3,4\n",
         Settings(2, "2,3,4"), ChannelSection(0, "2", "2,3,4"), ""},
        {"a map whose pins 0, 1 and 5 are excluded", kDatabase, Settings(2, "2,3,4"), "",
         "operation failed : the pin map specified in the receiver settings is not valid for this device : 2,3,4."},
        {"bufSizeCurrent 3", kDatabase, Settings(1, "2,3", 3), ChannelSection(0, "1", "2,3", "2097152"), ""},
        {"bufSizeCurrent 12", kDatabase, Settings(1, "2,3", 12), ChannelSection(0, "1", "2,3", "134217728"), ""},
        {"no list of the count", kDatabase, Settings(4, ""), "",
         "operation failed : failed to find a pin map with at least 4 data pins for Armv8a_0."},
        {"an injected section", kDatabase, Settings(1, "2,3[Global]"), "",
         "operation failed : the pin map specified in the receiver settings is not valid for this device : "
         "2,3[Global]."},
        {"no probe name", "device Vell2/Armv8a_0\nlookup 2 = 55760\nmodule M\nproperty program.pinouts p = pti=2,3\n",
         Settings(1, ""), "", "operation failed : failed to lookup rivo name forVell2/Armv8a_0"},
        {"no probe port", "device Vell2/Armv8a_0\nlookup 1 = pylhv2\nmodule M\nproperty program.pinouts p = pti=2,3\n",
         Settings(1, ""), "", "operation failed : failed to lookup rivo port forVell2/Armv8a_0"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A conversion keeps the sections it finds in the file, so one left by the previous row
        // would spoil the comparison.
        std::filesystem::remove(props_);
        UseDatabase(row.database);
        // A new driver for each row: its pin map starts empty, which is what the check after a
        // failed conversion relies on.
        const auto driver = MakeDriver();
        EXPECT_EQ(Convert(*driver, row.settings), row.error);
        if (row.error.empty()) {
            EXPECT_EQ(Props(), kGlobal + row.section);
        } else {
            EXPECT_FALSE(std::filesystem::exists(props_)) << "nothing written";
            // The settings asked for did not replace the driver's own, even in the rows that name
            // a map.
            EXPECT_EQ(driver->Settings().pinMap, "") << "the settings kept";
        }
    }
}

TEST_F(RivoDriverConfig, ATraceTypeThatCannotBeReadFailsBeforeAnythingIsWritten)
{
    const auto driver = MakeDriver();
    // The two transmitter answers are treated differently: "not supported" fails the conversion,
    // while "not provided" further down lets it go through.
    transmitter_.Script("GetTraceType", XMTR_NOT_SUPPORTED);
    EXPECT_EQ(Convert(*driver, Settings(1, "")), "operation failed : failed getting trace type");
    EXPECT_FALSE(std::filesystem::exists(props_));
    transmitter_.Script("GetTraceType", XMTR_NOT_PROVIDED);
    transmitter_.SetTraceType(Qx::Kel::Trace::TRACE_TYPE_TPIU);
    ChannelSettings settings = Settings(1, "");
    EXPECT_EQ(Convert(*driver, settings), "");
}

TEST_F(RivoDriverConfig, EachChannelWritesItsOwnSectionInWhicheverOrderTheyAreConfigured)
{
    const auto first = MakeDriver();
    const auto second = MakeDriver();
    // A section of a channel that no driver here has. It has to come through each conversion
    // unchanged.
    QxTesting::WriteFile(props_, "[Channel 7]\nnumPins=4\n");
    EXPECT_EQ(Convert(*second, Settings(1, "2,3")), "");
    // The second driver is channel 1, and its conversion writes no [Global] section. That one
    // arrives with channel 0 below and goes to the top of the file.
    EXPECT_EQ(Props(), "[Channel 7]\nnumPins=4\n" + ChannelSection(1, "1", "2,3"));
    EXPECT_EQ(Convert(*first, Settings(2, "")), "");
    // Channel 0 stands behind channel 1: the sections follow the order of configuration and not
    // the channel numbers.
    EXPECT_EQ(Props(), kGlobal + "[Channel 7]\nnumPins=4\n" + ChannelSection(1, "1", "2,3") +
                           ChannelSection(0, "2", "0,2,3"));
    // The map was left empty in the settings, so this is the mapper's choice handed back to the
    // driver.
    EXPECT_EQ(first->Settings().pinMap, "0,2,3");
    // Converting again with swapped values shows that a channel's own section is replaced and not
    // written a second time, and that [Global] stays single.
    EXPECT_EQ(Convert(*second, Settings(2, "0,2,3")), "");
    EXPECT_EQ(Convert(*first, Settings(1, "2,3")), "");
    EXPECT_EQ(Props(), kGlobal + "[Channel 7]\nnumPins=4\n" + ChannelSection(1, "2", "0,2,3") +
                           ChannelSection(0, "1", "2,3"));
}

TEST_F(RivoDriverConfig, TheConfigurationConvertsAppliesAndCalibratesTheChannel)
{
    const auto driver = MakeDriver();
    TestChannel& channel = Channel();
    // What the channel answers when it is asked after the calibration. The driver adds ".bin" to
    // "file" for the capture path and takes its buffer size from "rivoBufSize".
    channel.properties = {{"file", folder_ / "capture"}, {"rivoBufSize", "262144"}};
    driver->SetConfiguration(SettingsFile(Settings(2, "")).c_str());
    const std::string props = PropertiesFile();
    // The order matters: the channel has to know the properties file before it applies the
    // settings, and calibration works on the applied ones.
    EXPECT_EQ(channel.calls, (std::vector<std::string>{"propsFile=" + props, "applySettings", "calibrate"}));
    EXPECT_EQ(QxTesting::ReadFile(props), kGlobal + ChannelSection(0, "2", "0,2,3"));
    EXPECT_EQ(driver->CaptureFilePath(), folder_ / "capture.bin");
    EXPECT_EQ(driver->BufferSize(), 262144u);

    channel.calls.clear();
    channel.failures["calibrate"] = "no clock";
    // Different from the first size on purpose: if the driver read it in spite of the failed
    // calibration, the check for 262144 below would notice.
    channel.properties["rivoBufSize"] = "524288";
    EXPECT_EQ(ErrorOf([&] { driver->SetConfiguration(SettingsFile(Settings(1, "")).c_str()); }),
              "operation failed : no clock");
    EXPECT_EQ(driver->BufferSize(), 262144u) << "kept";
    // The conversion had already finished, so its settings stay although a later step failed.
    EXPECT_EQ(driver->Settings().numPins, 1u) << "from the conversion";
    EXPECT_EQ(CodeOf([&] { driver->SetConfiguration(nullptr); }), 3);
}

TEST_F(RivoDriverConfig, ThePropertiesFileTakesTheSettingsFilesNameInTheTraceDataFolder)
{
    const auto driver = MakeDriver();
    Channel().properties = {{"file", folder_ / "capture"}, {"rivoBufSize", "262144"}};
    std::filesystem::create_directories(folder_.Path() / "any" / "where");
    // The folder part is dropped, whether it ends in a slash or a backslash, and ".xml" turns into
    // ".cfg". "any/where/TraceCntrl-a.xml" therefore becomes "TraceCntrl-a.cfg" in the trace data
    // folder and not beside the settings.
    const struct {
        std::string settingsPath;
        std::string props;
    } cases[] = {
        {folder_ / "any/where/TraceCntrl-a.xml", "TraceCntrl-a.cfg"},
        {folder_ / "..\\x.xml", "x.cfg"},
        {"TraceCntrl-b.xml", "TraceCntrl-b.cfg"},
    };
    // The row without a folder is a relative path; with this change of directory its settings file
    // lands in the temporary folder.
    QX_KEL::uEnvironment::ScopedDirectoryChanger here(folder_.Path().c_str());
    for (const auto& row : cases) {
        SCOPED_TRACE(row.settingsPath);
        ChannelSettings().Store(row.settingsPath);
        driver->SetConfiguration(row.settingsPath.c_str());
        EXPECT_TRUE(std::filesystem::exists(PropertiesFile(row.props)));
    }
    // Paths that leave no file name once the folder is cut off: a trailing separator, "." and
    // "..". They are refused with code 6, the invalid file.
    for (const std::string& settingsPath : {folder_ / "any/", folder_ / "any/.", folder_ / "..", std::string("\\")}) {
        SCOPED_TRACE(settingsPath);
        EXPECT_EQ(CodeOf([&] { driver->SetConfiguration(settingsPath.c_str()); }), 6);
    }
}

TEST_F(RivoDriverConfig, TheChannelCountAndTheHaltListCanRefuseAConfiguration)
{
    const auto driver = MakeDriver();
    // Not used again, but its presence makes two drivers, one more than the front end's limit of
    // "1" allows.
    const auto other = MakeDriver();
    Channel().properties = {{"file", folder_ / "capture"}, {"rivoBufSize", "262144"}};
    frontEnd_.maxChannels = "1";
    EXPECT_EQ(ErrorOf([&] { driver->SetConfiguration(SettingsFile(Settings(1, "")).c_str()); }),
              "operation failed : only 1 channel(s) may be active at one time");
    // The limit is checked before the conversion, so neither the file nor the channel has been
    // touched.
    EXPECT_FALSE(std::filesystem::exists(PropertiesFile()));
    EXPECT_TRUE(Channel().calls.empty());

    frontEnd_.maxChannels = "2";
    // 0 enters the CPU as running. That stops a "tpiu" configuration but not a "pti" one.
    driver->RegisterCpuHalt("Vell2/Q9x_0", 0);
    EXPECT_NO_THROW(driver->SetConfiguration(SettingsFile(Settings(1, "")).c_str())) << "pti: the list is not asked";
    EXPECT_EQ(ErrorOf([&] { driver->SetConfiguration(SettingsFile(Settings(1, "", 0, "tpiu")).c_str()); }),
              "operation failed : the cpu must be halted first");
    // With its only entry gone the list is empty, which counts as halted, so the same "tpiu"
    // settings now pass.
    driver->UnregisterCPU("Vell2/Q9x_0");
    EXPECT_NO_THROW(driver->SetConfiguration(SettingsFile(Settings(1, "", 0, "tpiu")).c_str())) << "an empty list";
}

TEST_F(RivoDriverConfig, RecordingIsRefusedWhileTheTargetIsNotConnected)
{
    const auto driver = MakeDriver();
    TestChannel& channel = Channel();
    // Both numbers stand for a target that is not connected, and starting and stopping are each
    // refused with code 8.
    for (const uint32_t state : {3u, 4u}) {
        driver->SetTargetState(state);
        EXPECT_EQ(ErrorOf([&] { driver->StartRecording(0); }),
                  "invalid target state : StartRecording bad state - disconnected");
        EXPECT_EQ(ErrorOf([&] { driver->StopRecording(); }),
                  "invalid target state : StopRecording bad state - disconnected");
        EXPECT_EQ(CodeOf([&] { driver->StartRecording(0); }), 8);
    }
    // The refusals come before the channel is asked for anything.
    EXPECT_TRUE(channel.calls.empty());
    driver->SetTargetState(5);
    driver->StartRecording(0);
    driver->StopRecording();
    EXPECT_EQ(channel.calls, (std::vector<std::string>{"start", "stop"}));
    // A failure of the channel itself arrives with code 1's text, unlike the refusals above.
    channel.failures["start"] = "busy";
    EXPECT_EQ(ErrorOf([&] { driver->StartRecording(0); }), "operation failed : busy");
}

TEST_F(RivoDriverConfig, TheHaltListHoldsOneEntryPerCpuByTheLowestByte)
{
    const auto driver = MakeDriver();
    // Nothing registered counts as all halted.
    EXPECT_TRUE(driver->AreAllCpusHalted());
    driver->RegisterCpuHalt("Vell2/Armv8a_1", 1);
    driver->RegisterCpuHalt("Vell2/Armv8a_1", 1);
    ASSERT_EQ(driver->CpuHaltStates().size(), 1u);
    EXPECT_TRUE(driver->AreAllCpusHalted());
    // 256 is 0x100, whose lowest byte is 0, so the CPU counts as running. 0x102 below has the
    // lowest byte 2, and any value but 0 there means halted.
    driver->RegisterCpuHalt("Vell2/Armv8a_1", 256);
    EXPECT_FALSE(driver->AreAllCpusHalted());
    driver->RegisterCpuHalt("Vell2/Armv8a_1", 0x102);
    EXPECT_TRUE(driver->AreAllCpusHalted());

    // Opened after the registrations, so that only what UnregisterCPU writes is captured. A CPU
    // that is not in the list changes nothing and logs nothing.
    const QxTesting::TraceLogCapture log;
    driver->UnregisterCPU("Vell2/Armv7m_0");
    EXPECT_EQ(driver->CpuHaltStates().size(), 1u);
    EXPECT_TRUE(log.Lines().empty());
    driver->UnregisterCPU("Vell2/Armv8a_1");
    EXPECT_TRUE(driver->CpuHaltStates().empty());
    EXPECT_TRUE(Logged(log, "RIVO Receiver : UnregisterCPU unregistered Vell2/Armv8a_1 "));
}

TEST_F(RivoDriverConfig, AStateChangeOfTheJobRestartsTheCaptureEndingARecordingFirst)
{
    const auto driver = MakeDriver();
    TestChannel& channel = Channel();
    // State 3 is a running recording, whose transmission is ended before the stop. State 2 further
    // down is none, and the restart then consists of the stop and the start alone.
    channel.status.state = 3;
    // Only state 0, the changed job, causes a restart; 1 leaves the channel alone.
    driver->NotifySystemStateChange(1);
    EXPECT_TRUE(channel.calls.empty());
    driver->NotifySystemStateChange(0);
    EXPECT_EQ(channel.calls, (std::vector<std::string>{"endTransmission(1)", "stop", "start"}));
    channel.calls.clear();
    channel.status.state = 2;
    driver->NotifySystemStateChange(0);
    EXPECT_EQ(channel.calls, (std::vector<std::string>{"stop", "start"}));
    channel.calls.clear();
    // The lowest byte decides here too: 0x100 reaches the channel as 0.
    driver->ApplyTraceEnd(0x100);
    EXPECT_EQ(channel.calls, (std::vector<std::string>{"endTransmission(0)"}));
}

}  // namespace
}  // namespace RivoDriverTesting
