#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ImageFetchTesting.h"
#include "channel_server.h"
#include "config_manager_testing/test_profile.h"
#include "cortex_config_manager_testing.h"
#include "cpu_descriptor.h"
#include "data_source_testing.h"
#include "device_numbers.h"
#include "platform/dynamic_library.h"
#include "dsp_stream_decoder_testing.h"
#include "file_channel_driver.h"
#include "pipe_factory_impl.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "raised_error.h"
#include "decoder_test_setup.h"
#include "receiver_names.h"
#include "scripted_channel_driver.h"
#include "trace_property_value.h"

namespace {

using PipeFactoryTesting::Raised;
using PipeFactoryTesting::RaisedBy;
using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::CDeviceConfigManager;
using Qx::Kel::Trace::CFmtrIn;
using Qx::Kel::Trace::CProgramDataSource;
using Qx::Kel::Trace::CpuDescriptor;
using PipeFactoryTesting::CortexA;
using PipeFactoryTesting::CortexM;
using PipeFactoryTesting::Cpu;
using PipeFactoryTesting::DecoderEnvironment;
using Texts = std::vector<std::string>;

const std::string kBin = PipeFactoryTesting::kBin;
constexpr const char* kCortexManager = "CortexDeviceConfigManager";
constexpr const char* kItmReader = "ItmStreamReader";
constexpr const char* kCoff = "CoffProgramSource";
const char* const kEtb = EvxTrace::Trace::kEtbReceiverName;
const char* const kGen2 = EvxTrace::Trace::kGen2ReceiverName;

Raised PipeFactoryError(const std::string& text, int severity)
{
    return {"Pipe Factory", text, severity};
}

// The chip-id library's record of its objects, one call a line.
Texts ChipIdCalls()
{
    using Calls_t = const char* (*)();
    const auto calls = reinterpret_cast<Calls_t>(
        Platform::FindSymbol(Platform::OpenLibrary("ChipIdLookup"), "ChipIdLookupTest_Calls"));
    Texts lines;
    std::string text = calls != nullptr ? calls() : "";
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::size_t CountOf(const Texts& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// What is alive in the stand-ins a decoder set is made of; equal before and
// after a set was made and destroyed, or a creation failed.
struct Alive {
    std::int32_t itmDecoders = 0;
    std::int32_t zelSources = 0;
    std::int32_t onchipSources = 0;
    std::int32_t programSources = 0;
    std::int32_t managers = 0;
    std::size_t chipIds = 0;

    static Alive Now()
    {
        const DspStreamDecoderReceived itm = DspStreamDecoderTesting::Received(kItmReader);
        const Texts chipIds = ChipIdCalls();
        Alive alive;
        alive.itmDecoders = itm.made - itm.destroyed;
        alive.zelSources = DataSourceTesting::Made("ZelDataSource") - DataSourceTesting::Destroyed("ZelDataSource");
        alive.onchipSources =
            DataSourceTesting::Made("OnchipDataSource") - DataSourceTesting::Destroyed("OnchipDataSource");
        alive.programSources = ImageFetchTesting::ReadersMade(kCoff) - ImageFetchTesting::ReadersDestroyed(kCoff);
        alive.managers = CortexConfigManagerTesting::Live(kCortexManager);
        alive.chipIds = CountOf(chipIds, "CreateChipIdLookup") - CountOf(chipIds, "DestroyChipIdLookup");
        return alive;
    }

    bool operator==(const Alive& other) const
    {
        return itmDecoders == other.itmDecoders && zelSources == other.zelSources &&
               onchipSources == other.onchipSources && programSources == other.programSources &&
               managers == other.managers && chipIds == other.chipIds;
    }
};

std::ostream& operator<<(std::ostream& stream, const Alive& alive)
{
    return stream << "{itm " << alive.itmDecoders << ", zel " << alive.zelSources << ", onchip "
                  << alive.onchipSources << ", coff " << alive.programSources << ", managers " << alive.managers
                  << ", chip ids " << alive.chipIds << "}";
}

// A live channel: its "DUMMY" query answers.
class LiveDriver : public EMUCDTesting::ScriptedChannelDriver {
public:
    LiveDriver() : ScriptedChannelDriver("Armv7m3_0") { SetAnswer("DUMMY", {0, "0"}); }
};

class PipeFactoryDecodersTest : public ::testing::Test {
protected:
    PipeFactoryDecodersTest()
    {
        CortexConfigManagerTesting::Reset(kCortexManager);
        CortexConfigManagerTesting::SetProperty(kCortexManager, "ZEL_Protocol", TracePropertyValue::kFlag, 1);
        factory_.SetText("settings.cfg");
    }

    CFmtrIn* Create(Qx::Kel::Trace::CChannelDriver* driver, const char* receiver, CpuDescriptor cpu,
                    const char* programFile = nullptr, const char* traceFile = nullptr)
    {
        cpu_ = cpu;
        CFmtrIn* decoder = nullptr;
        factory_.CreateDecoder2(driver, receiver, &cpu_, programFile, &decoder, traceFile);
        return decoder;
    }

    // The Arm decoder's double: the recording reader under the Arm
    // decoder's name, in an installation folder of the test's own; the
    // other libraries are found by name.
    void UseArmDecoderDouble()
    {
        std::filesystem::create_symlink(kBin + "/" + Platform::LibraryFileName(kItmReader),
                                        armFolder_.Path() / Platform::LibraryFileName("CortexDecoder"));
        environment_.environment.Set("LUMEN_BIN", armFolder_.Path().string());
    }

    DecoderEnvironment environment_;
    QxTesting::TemporaryFolder armFolder_;
    PipeFactoryImpl factory_;
    CpuDescriptor cpu_;
    LiveDriver live_;
    EvxTrace::FileChannelDriver_t saved_;
};

TEST_F(PipeFactoryDecodersTest, TheChannelAndTraceFileChooseTheConfigurationLoaded)
{
    EMUCDTesting::ScriptedChannelDriver otherError("Armv7m3_0");  // "DUMMY" raises an Error, not the saved-file one
    const struct {
        const char* name;
        Qx::Kel::Trace::CChannelDriver* driver;
        const char* traceFile;
        Texts managerCalls;
        bool savedFileMode;
    } cases[] = {
        {"live", &live_, "run.tdf", {"LoadConfigurationLive", "GetProperty ZEL_Protocol"}, false},
        {"other error is live", &otherError, nullptr, {"LoadConfigurationLive", "GetProperty ZEL_Protocol"}, false},
        {"trace data file", &saved_, "run.tdf", {"LoadConfiguration run.tdf 0", "GetProperty ZEL_Protocol"}, true},
        {"in the middle", &saved_, "x.tdf.bak", {"LoadConfiguration x.tdf.bak 0", "GetProperty ZEL_Protocol"}, true},
        {"settings file", &saved_, "board.dcm", {"LoadConfiguration settings.cfg 4", "GetProperty ZEL_Protocol"},
         true},
        {"short name", &saved_, "a", {"LoadConfiguration settings.cfg 4", "GetProperty ZEL_Protocol"}, true},
        {"no trace file", &saved_, nullptr, {"GetProperty ZEL_Protocol"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CortexConfigManagerTesting::Reset(kCortexManager);
        CortexConfigManagerTesting::SetProperty(kCortexManager, "ZEL_Protocol", TracePropertyValue::kFlag, 1);
        ConfigManagerTesting::TraceLogCapture log;
        CFmtrIn* decoder = Create(c.driver, kEtb, CortexM(), nullptr, c.traceFile);
        ASSERT_NE(decoder, nullptr);
        Texts expected = {"Create Armv7m3_0 1"};
        expected.insert(expected.end(), c.managerCalls.begin(), c.managerCalls.end());
        // The factory's calls come first; the decoder's own follow.
        Texts calls = CortexConfigManagerTesting::Calls(kCortexManager);
        calls.resize(std::min(calls.size(), expected.size()));
        EXPECT_EQ(calls, expected);
        const DspStreamDecoderReceived received = DspStreamDecoderTesting::Received(kItmReader);
        EXPECT_EQ(received.fromFile, c.savedFileMode);
        EXPECT_EQ(received.programDataSource, nullptr);  // no program source for Cortex-M
        EXPECT_NE(received.chipIdLookup, nullptr);
        EXPECT_EQ(received.configuration, 0u);
        CDeviceConfigManager* manager = nullptr;
        factory_.LookupDeviceConfigManager(decoder, &manager);
        EXPECT_EQ(received.configManager, manager);
        if (c.traceFile != nullptr && c.savedFileMode) {
            const Texts messages = log.Messages();
            EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                                   [&](const std::string& line) {
                                       return line.find(std::string("Pipe Factory: Calling LoadConfiguration(") +
                                                        c.traceFile + ").") != std::string::npos;
                                   }),
                      messages.end());
        }
        factory_.DestroyDecoder(decoder);
        EXPECT_EQ(factory_.DecoderCount(), 0u);
    }
}

TEST_F(PipeFactoryDecodersTest, OnlyAZelFlagSetTrueChoosesTheZelDataSource)
{
    const struct {
        const char* name;
        bool setProperty;
        std::uint32_t kind;
        std::uint32_t number;
        bool zel;
    } cases[] = {
        {"flag true", true, TracePropertyValue::kFlag, 1, true},
        {"flag false", true, TracePropertyValue::kFlag, 0, false},
        {"number one", true, TracePropertyValue::kNumber, 1, false},
        {"not found", false, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CortexConfigManagerTesting::Reset(kCortexManager);
        if (c.setProperty) {
            CortexConfigManagerTesting::SetProperty(kCortexManager, "ZEL_Protocol", c.kind, c.number);
        }
        const Alive before = Alive::Now();
        const std::int32_t zelMade = DataSourceTesting::Made("ZelDataSource");
        if (c.zel) {
            CFmtrIn* decoder = Create(&live_, kGen2, CortexM());
            EXPECT_EQ(DataSourceTesting::Made("ZelDataSource"), zelMade + 1);
            factory_.DestroyDecoder(decoder);
        } else {
            // No plain data source serves a Cortex-M CPU on this receiver.
            EXPECT_EQ(RaisedBy([&] { Create(&live_, kGen2, CortexM()); }),
                      PipeFactoryError("Unknown DLL type. Bad installation", lumenToolsError::Fatal));
        }
        EXPECT_EQ(Alive::Now(), before);
    }
}

TEST_F(PipeFactoryDecodersTest, AnArmDecoderGetsTheProgramSourceWithItsResolveOption)
{
    QxTesting::TemporaryFolder folder;
    const std::string program = folder.Path().string() + "/app.out";
    std::FILE* file = std::fopen(program.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("program", file);
    std::fclose(file);
    const Alive before = Alive::Now();

    UseArmDecoderDouble();
    CFmtrIn* withFile = Create(&live_, kEtb, CortexA(), program.c_str());
    EXPECT_EQ(ImageFetchTesting::LiveFileNames(kCoff), Texts{program});
    EXPECT_EQ(ImageFetchTesting::LiveResolveOption(kCoff), Qx::Kel::Trace::ResolveFromImage);
    CProgramDataSource* source = nullptr;
    factory_.LookupProgramDataSource(withFile, &source);
    EXPECT_NE(source, nullptr);

    CFmtrIn* withoutFile = Create(&live_, kEtb, CortexA());
    EXPECT_EQ(ImageFetchTesting::LiveFileNames(kCoff), Texts{});
    EXPECT_EQ(ImageFetchTesting::LiveResolveOption(kCoff), Qx::Kel::Trace::ResolveFromTarget);
    EXPECT_EQ(factory_.DecoderCount(), 2u);

    factory_.DestroyDecoder(withFile);
    factory_.DestroyDecoder(withoutFile);
    EXPECT_EQ(Alive::Now(), before);

    // A saved file needs a readable program file; nothing is made without.
    EXPECT_EQ(RaisedBy([&] { Create(&saved_, kEtb, CortexA(), (folder.Path().string() + "/none.out").c_str()); }),
              PipeFactoryError("Cannot read the specified out file for trace decoding." + folder.Path().string() + "/none.out",
                               lumenToolsError::Error));
    EXPECT_EQ(RaisedBy([&] { Create(&saved_, kEtb, CortexA()); }),
              PipeFactoryError("Cannot read the specified out file for trace decoding.", lumenToolsError::Error));
    EXPECT_EQ(Alive::Now(), before);
}

TEST_F(PipeFactoryDecodersTest, EachDecoderGetsItsOwnChipIdObjectAndManager)
{
    const Alive before = Alive::Now();
    CFmtrIn* first = Create(&live_, kEtb, CortexM());
    CFmtrIn* second = Create(&live_, kEtb, CortexM());
    CDeviceConfigManager* firstManager = nullptr;
    CDeviceConfigManager* secondManager = nullptr;
    factory_.LookupDeviceConfigManager(first, &firstManager);
    factory_.LookupDeviceConfigManager(second, &secondManager);
    EXPECT_NE(firstManager, secondManager);
    Alive twoSets = before;
    twoSets.itmDecoders += 2;
    twoSets.zelSources += 2;
    twoSets.managers += 2;
    twoSets.chipIds += 2;
    EXPECT_EQ(Alive::Now(), twoSets);
    factory_.DestroyDecoder(first);
    factory_.DestroyDecoder(second);
    EXPECT_EQ(Alive::Now(), before);
}

TEST_F(PipeFactoryDecodersTest, AFailedCreationLeavesNothingAlive)
{
    const struct {
        const char* name;
        const char* seam;
        const char* value;
        CpuDescriptor cpu;
        Raised raised;
    } cases[] = {
        {"null decoder", "DSPSTREAMDECODER_TEST_CREATE", "null", CortexM(),
         PipeFactoryError("Decoder creation failed.", lumenToolsError::Fatal)},
        {"null data source", "DATASOURCE_TEST_CREATE", "null", CortexM(),
         PipeFactoryError("PYLH Trace data source creation failed.", lumenToolsError::Fatal)},
        {"throwing data source", "DATASOURCE_TEST_CREATE", "throw", CortexM(),
         PipeFactoryError("Data source test failure", lumenToolsError::Fatal)},
        {"null program source", "IMAGEFETCH_TEST_CREATE", "null", CortexA(),
         PipeFactoryError("COFF program data source creation failed.", lumenToolsError::Fatal)},
        {"null manager", "CONFIGMANAGER_TEST_CREATE", "null", CortexM(),
         PipeFactoryError("Device configuration creation failed.", lumenToolsError::Fatal)},
        {"throwing manager", "CONFIGMANAGER_TEST_CREATE", "throw", CortexM(),
         PipeFactoryError("Config manager test failure", lumenToolsError::Fatal)},
    };
    UseArmDecoderDouble();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Alive before = Alive::Now();
        QxTesting::ScopedEnvironment seam;
        seam.Set(c.seam, c.value);
        EXPECT_EQ(RaisedBy([&] { Create(&live_, kEtb, c.cpu); }), c.raised);
        EXPECT_EQ(Alive::Now(), before);
        EXPECT_EQ(factory_.DecoderCount(), 0u);
    }
}

TEST_F(PipeFactoryDecodersTest, AFailingPieceStopsNoOtherPieceFromGoing)
{
    const Alive before = Alive::Now();
    CFmtrIn* decoder = Create(&live_, kEtb, CortexM());
    QxTesting::ScopedEnvironment seam;
    seam.Set("DATASOURCE_TEST_DESTROY", "throw");
    ConfigManagerTesting::TraceLogCapture log;
    factory_.DestroyDecoder(decoder);
    EXPECT_EQ(Alive::Now(), before);
    EXPECT_EQ(factory_.DecoderCount(), 0u);
    const Texts messages = log.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "E Pipe Factory: failed to destroy data source : Data source destroy test failure"),
              messages.end())
        << ::testing::PrintToString(messages);
}

TEST_F(PipeFactoryDecodersTest, BadRequestsAreRefusedWithTheirTexts)
{
    CpuDescriptor cpu = CortexM();
    CFmtrIn* decoder = nullptr;
    const Alive before = Alive::Now();
    const struct {
        const char* name;
        std::function<void()> call;
        Raised raised;
    } cases[] = {
        {"null receiver", [&] { factory_.CreateDecoder2(&live_, nullptr, &cpu, nullptr, &decoder, nullptr); },
         PipeFactoryError("Null receiver name for create decoder.", lumenToolsError::Error)},
        {"null CPU", [&] { factory_.CreateDecoder2(&live_, kEtb, nullptr, nullptr, &decoder, nullptr); },
         PipeFactoryError("Null CPU info for create decoder.", lumenToolsError::Error)},
        {"MTB", [&] { factory_.CreateDecoder(&live_, "MTB", &cpu, nullptr, &decoder); },
         PipeFactoryError("Cannot create appropriate decoder. Receiver is not supported.MTB",
                          lumenToolsError::Error)},
        {"null driver", [&] { factory_.CreateDecoder(nullptr, kEtb, &cpu, nullptr, &decoder); },
         PipeFactoryError("Cannot create appropriate decoder. NULL channel driver provided.",
                          lumenToolsError::Error)},
        {"destroy null", [&] { factory_.DestroyDecoder(nullptr); },
         PipeFactoryError("Cannot destroy NULL decoder instance.", lumenToolsError::Error)},
        {"foreign program source",
         [&] {
             CProgramDataSource* source = nullptr;
             factory_.LookupProgramDataSource(reinterpret_cast<CFmtrIn*>(&cpu), &source);
         },
         PipeFactoryError(
             "No program data source available. Either decoder is not initialized or invalid decoder instance.",
             lumenToolsError::Fatal)},
        {"foreign manager",
         [&] {
             CDeviceConfigManager* manager = nullptr;
             factory_.LookupDeviceConfigManager(reinterpret_cast<CFmtrIn*>(&cpu), &manager);
         },
         PipeFactoryError(
             "No Device Config Manager available. Either decoder is not initialized or invalid decoder instance.",
             lumenToolsError::Fatal)},
        {"foreign destroy is ignored", [&] { factory_.DestroyDecoder(reinterpret_cast<CFmtrIn*>(&cpu)); },
         {"", "(nothing raised)", -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RaisedBy(c.call), c.raised);
    }
    EXPECT_EQ(decoder, nullptr);
    EXPECT_EQ(Alive::Now(), before);
}

TEST(LookupFamily, ArmSystemTraceAndCortexMLookUpUnderTheirSubfamily)
{
    using namespace EvxTrace;
    EXPECT_EQ(LookupFamily(Cpu("s", CPU_FAMILY_ARM, CPU_SUBFAMILY_SYSTRACE)), CPU_SUBFAMILY_SYSTRACE);
    EXPECT_EQ(LookupFamily(Cpu("m", CPU_FAMILY_ARM, CPU_SUBFAMILY_CORTEX_M)), CPU_SUBFAMILY_CORTEX_M);
    EXPECT_EQ(LookupFamily(Cpu("a", CPU_FAMILY_ARM, 0)), CPU_FAMILY_ARM);
    EXPECT_EQ(LookupFamily(Cpu("d", CPU_FAMILY_DSP, CPU_SUBFAMILY_CORTEX_M)), CPU_FAMILY_DSP);
}

}  // namespace
