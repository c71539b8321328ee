// The decoder of a live device's capture over the test SoC's route to "ETB":
// the parts the decoder library gets, the data source by data format, the
// configuration manager by data type, the program image's resolve option,
// the failures and what they leave, saving the capture and the decoder's
// hold on its session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "config_sections.h"
#include "data_source_testing.h"
#include "device_id_section.h"
#include "device_channels_fixture.h"
#include "dsp_stream_decoder_testing.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "session_config_manager.h"
#include "trace_decoder_impl.h"

namespace {

using namespace SessionTesting;
using EvxTrace::TraceDecoder_t;
using EvxTrace::TraceDecoderImpl_t;
using Qx::Kel::Trace::CChannelDriver;

constexpr const char* kDataSourceLibrary = "ZelDataSource";

class DecoderAssembly : public DeviceChannels {
protected:
    // The decoder name is scripted and the receiver selected before the channel driver is fetched.
    // Tests that need another decoder script it again before they call Create.
    void SetUp() override
    {
        DeviceChannels::SetUp();
        TestSocTesting::Script("decoder", "DspStreamDecoder");
        server_->SelectRcvr(kCpu, kEtbIndex);
        driver_ = Driver();
        ASSERT_NE(driver_, nullptr);
    }

    // Fills in only the cpu's name and passes the driver as given, so a test can hand in null. The
    // result is a raw pointer which the test gives back with Release().
    TraceDecoder_t* Create(std::string& error, CChannelDriver* driver, const std::string& receiver = "ETB",
                           const std::string& programFile = "")
    {
        EvxTrace::CpuInfo_t cpu;
        cpu.name = kCpu;
        return device_->CreateTraceDecoder(driver, receiver, cpu, programFile, nullptr, error);
    }
    // For tests that expect success. Returning a value rules out a fatal assertion here, so each
    // caller checks the pointer with its own ASSERT.
    TraceDecoder_t* Create()
    {
        std::string error;
        TraceDecoder_t* decoder = Create(error, driver_);
        EXPECT_NE(decoder, nullptr) << error;
        return decoder;
    }

    // The data sources of the library still alive.
    static int LiveSources(const std::string& library = kDataSourceLibrary)
    {
        // The counters may already include sources made before the test, so the result is
        // meaningful only next to a value taken earlier.
        return DataSourceTesting::Made(library) - DataSourceTesting::Destroyed(library);
    }

    CChannelDriver* driver_ = nullptr;
    QxTesting::TemporaryFolder folder_;
};

// ChooseResolveOption is static and works on its arguments alone, so this test needs no device and
// uses no fixture.
TEST(ResolveOption, FollowsTheProgramFileAndWhereTheTraceComesFrom)
{
    // On a live device, no given file resolves from the target, the file already loaded adds the
    // image to the target, and a different file is used alone. For a trace from a file the image
    // is the only choice, and an empty name falls back to the loaded program.
    const struct {
        bool fromFile;
        const char* given;
        Qx::Kel::Trace::ResolveOption option;
        const char* file;
    } cases[] = {
        {false, "", Qx::Kel::Trace::ResolveFromTarget, ""},
        {false, "/images/cpu0.out", Qx::Kel::Trace::ResolveFromImageAndTarget, "/images/cpu0.out"},
        {false, "/images/other.out", Qx::Kel::Trace::ResolveFromImage, "/images/other.out"},
        {true, "", Qx::Kel::Trace::ResolveFromImage, "/images/cpu0.out"},
        {true, "/images/other.out", Qx::Kel::Trace::ResolveFromImage, "/images/other.out"},
    };
    for (const auto& row : cases) {
        // The starting text must be gone in each row. The first row replaces it with an empty one,
        // so the output is written even when no image is used.
        std::string file = "untouched";
        EXPECT_EQ(TraceDecoderImpl_t::ChooseResolveOption(row.fromFile, row.given, "/images/cpu0.out", file),
                  row.option)
            << row.fromFile << " " << row.given;
        EXPECT_EQ(file, row.file);
    }
}

TEST_F(DecoderAssembly, TheDecoderLibraryGetsTheCpuItsInputsTheIdentifierAndTheManager)
{
    const int sourcesBefore = LiveSources();
    TraceDecoder_t* decoder = Create();
    ASSERT_NE(decoder, nullptr);
    // A copy taken right after creation. Later calls to Received() are compared with it, for
    // example to see one more decoder destroyed after the release.
    const DspStreamDecoderReceived received = DspStreamDecoderTesting::Received();
    EvxTrace::CpuInfo_t cpu;
    std::string error;
    // Create passed only a name, so the id the library received is checked against the one the
    // device gives for that name.
    ASSERT_TRUE(device_->GetCpuInfo(kCpu, cpu, error));
    EXPECT_EQ(received.cpuId, cpu.cpuId);
    EXPECT_NE(received.dataSource, nullptr);
    EXPECT_EQ(LiveSources(), sourcesBefore + 1) << "format 2 reads through " << kDataSourceLibrary;
    EXPECT_NE(received.programDataSource, nullptr);
    EXPECT_EQ(received.programDataSource, decoder->GetProgramDataSource());
    EXPECT_FALSE(received.fromFile);
    EXPECT_EQ(received.configuration, 0u);
    EXPECT_EQ(received.chipIdLookup, device_->GetChipIdLookup());
    EXPECT_EQ(received.configManager, decoder->GetDeviceConfigManager());
    // The type is checked as well as the pointer, since the pointer comparison above would hold
    // for a manager of any variant.
    EXPECT_NE(dynamic_cast<EvxTrace::DeviceConfigManagerDsp_t*>(decoder->GetDeviceConfigManager()), nullptr);

    // A client's set-up calls change nothing.
    decoder->InitDeviceConfigManager(nullptr);
    decoder->SetChipIdLookup(nullptr);
    EXPECT_EQ(DspStreamDecoderTesting::Received().configManager, received.configManager);

    // Release takes the data source down with the decoder: the count of live sources returns to
    // its start and the count of destroyed decoders grows by one.
    decoder->Release();
    EXPECT_EQ(LiveSources(), sourcesBefore);
    EXPECT_EQ(DspStreamDecoderTesting::Received().destroyed, received.destroyed + 1);
}

TEST_F(DecoderAssembly, TheDataTypeChoosesTheManagerAndWhetherThereIsAProgramImage)
{
    using Is = std::function<bool(Qx::Kel::Trace::CDeviceConfigManager*)>;
    // Types "2" and "0" both get the Arm manager but differ in the program image, so the image
    // follows the data type and not the manager. Types "1" and "2" have none.
    const struct {
        const char* dataType;
        Is isManager;
        bool programImage;
    } cases[] = {
        {"4", [](auto* m) { return dynamic_cast<EvxTrace::DeviceConfigManagerDsp_t*>(m) != nullptr; }, true},
        {"1", [](auto* m) { return dynamic_cast<EvxTrace::DeviceConfigManagerStm_t*>(m) != nullptr; }, false},
        {"5", [](auto* m) { return dynamic_cast<EvxTrace::DeviceConfigManagerMtb_t*>(m) != nullptr; }, true},
        {"2", [](auto* m) { return dynamic_cast<EvxTrace::DeviceConfigManagerArm_t*>(m) != nullptr; }, false},
        {"0", [](auto* m) { return dynamic_cast<EvxTrace::DeviceConfigManagerArm_t*>(m) != nullptr; }, true},
    };
    for (const auto& row : cases) {
        // The data type is read when the decoder is created, so it has to be scripted before
        // Create.
        TestSocTesting::Script("dataType", row.dataType);
        TraceDecoder_t* decoder = Create();
        ASSERT_NE(decoder, nullptr);
        EXPECT_TRUE(row.isManager(decoder->GetDeviceConfigManager())) << "type " << row.dataType;
        EXPECT_EQ(decoder->GetProgramDataSource() != nullptr, row.programImage) << "type " << row.dataType;
        // Also holds when there is no image: the library then receives the same null that the
        // decoder returns.
        EXPECT_EQ(DspStreamDecoderTesting::Received().programDataSource, decoder->GetProgramDataSource());
        decoder->Release();
    }
}

TEST_F(DecoderAssembly, AFailureGivesItsReasonAndReleasesWhatWasMade)
{
    // A row brings about its failure through a script key, through an environment variable read by
    // a test library, or through neither if the texts are empty. The last text is the full error
    // expected from Create.
    const struct {
        const char* what;
        const char* key;
        const char* value;
        const char* seam;
        const char* seamValue;
        std::string error;
    } cases[] = {
        {"no decode information", "refuse", "GetDspStreamDecoderInfo", "", "", "GetDspStreamDecoderInfo refused"},
        {"unsupported format 8", "dataFormat", "8", "", "", "Unsupported receiver type"},
        {"unsupported format 0", "dataFormat", "0", "", "", "Unsupported receiver type"},
        {"null data source", "", "", "DATASOURCE_TEST_CREATE", "null",
         "Failed to load ZelDataSourceNull data source returned."},
        {"throwing data source", "", "", "DATASOURCE_TEST_CREATE", "throw",
         "Failed to load ZelDataSourceData source test failure"},
        {"no CreateFmtrIn", "decoder", "qx_decoder_without_create", "", "",
         "Function CreateFmtrIn not exported by decoder library qx_decoder_without_create"},
        {"null decoder", "", "", "DSPSTREAMDECODER_TEST_CREATE", "null", "Decoder creation failed."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The reset drops what the previous row scripted, the decoder name included, so that name
        // is set again. The row's own script comes last because one row replaces the decoder.
        TestSocTesting::Script("reset", "");
        TestSocTesting::Script("decoder", "DspStreamDecoder");
        if (*row.key != '\0') {
            TestSocTesting::Script(row.key, row.value);
        }
        // Made anew in each turn, so a variable set for one row does not reach the next.
        QxTesting::ScopedEnvironment environment;
        if (*row.seam != '\0') {
            environment.Set(row.seam, row.seamValue);
        }
        // Both counts must be back at these values after the failure, so a data source made before
        // a later step failed has to be destroyed again.
        const int sourcesBefore = LiveSources();
        const int decodersBefore = DspStreamDecoderTesting::Received().made;
        std::string error;
        EXPECT_EQ(Create(error, driver_), nullptr);
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(LiveSources(), sourcesBefore);
        EXPECT_EQ(DspStreamDecoderTesting::Received().made, decodersBefore);
    }

    // Kept out of the table because the text after the colon comes from the system's loader and
    // varies, so only the start of the message is compared.
    TestSocTesting::Script("decoder", "NoSuchDecoder");
    std::string error;
    EXPECT_EQ(Create(error, driver_), nullptr);
    EXPECT_THAT(error, ::testing::StartsWith("Failed to load library NoSuchDecoder:"));
    // "NoSuchDecoder" is still scripted here, yet the error is about the route, so the route is
    // looked up before the library is loaded. The null driver below is likewise reported ahead of
    // the library.
    EXPECT_EQ(Create(error, driver_, "Marl V2 Trace"), nullptr);
    EXPECT_EQ(error, "Could not locate trace route");
    EXPECT_EQ(Create(error, nullptr), nullptr);
    EXPECT_EQ(error, "Cannot create decoder: Null channel driver");
    // Construct is called directly to get past the null check in CreateTraceDecoder. It has a
    // check of its own with a different message.
    EXPECT_EQ(TraceDecoderImpl_t::Construct(device_, kCpu, "ETB", nullptr, "", error), nullptr);
    EXPECT_EQ(error, "Null channel driver pointer past into decoder constructor");
}

TEST_F(DecoderAssembly, AnUnformattedSaveWritesTheCaptureAndTheSettingsBesideIt)
{
    TraceDecoder_t* decoder = Create();
    ASSERT_NE(decoder, nullptr);
    const std::filesystem::path raw = folder_ / "capture.bin";
    // Type 2 writes the bare samples, four of 8 bytes each and so 32 bytes, with no trace file
    // structure around them. The settings go into a second file, whose name is the capture's full
    // name with ".dcm" added.
    decoder->SaveFile(raw, 2);
    EXPECT_EQ(std::filesystem::file_size(raw), 4 * sizeof(uint64_t)) << "the route's four samples";
    EXPECT_TRUE(std::filesystem::exists(folder_ / "capture.bin.dcm"));
    EXPECT_FALSE(TdfFile::IsTdfFile(raw.c_str()));
    decoder->Release();
}

TEST_F(DecoderAssembly, AFormattedSaveWritesEverySectionOfTheTraceFile)
{
    TraceDecoder_t* decoder = Create();
    ASSERT_NE(decoder, nullptr);
    const std::string tdf = folder_ / "capture.tdf";
    // The file must exist before type 0 adds its sections to it.
    TdfFile::Create(tdf.c_str());
    decoder->SaveFile(tdf, 0);
    // Released before anything is loaded, so the checks below depend on the file alone.
    decoder->Release();

    std::string error;
    EvxTrace::ConfigFile::DeviceIdRecord_t identity;
    ASSERT_TRUE(EvxTrace::ConfigFile::ChipIdLookup_t(tdf, 0).Load(identity, error)) << error;
    EXPECT_EQ(identity.processors.size(), 3u);
    EvxTrace::ConfigFile::TraceDecodeInfo_t decode;
    ASSERT_TRUE(EvxTrace::ConfigFile::TraceDecode_t(tdf, 0).Load(decode, error)) << error;
    EXPECT_EQ(decode.decoderName, "DspStreamDecoder");
    EXPECT_EQ(decode.dataType, 4);
    EXPECT_EQ(decode.dataFormat, 2);
    EXPECT_EQ(decode.atbId, 26u);
    EvxTrace::ConfigFile::DeviceConfigSettings_t settings;
    // The section asked for has to match the manager that wrote it. Data type 4 gets the Dsp
    // manager, whose table has 13 properties.
    ASSERT_TRUE(EvxTrace::ConfigFile::DeviceConfig_t(tdf, 0, EvxTrace::ConfigFile::kDspConfig).Load(settings, error))
        << error;
    EXPECT_EQ(settings.size(), 13u);
    // Starts at 0, so a section that was not found cannot pass. The expected size is the same 32
    // bytes an unformatted save writes.
    uint32_t size = 0;
    TdfFile::GetSectionSize(tdf.c_str(), "BinTraceData", 1, size);
    EXPECT_EQ(size, 4 * sizeof(uint64_t));
}

TEST_F(DecoderAssembly, AnAtbIdOfAnotherTypeFailsTheSaveAfterTheIdentification)
{
    TraceDecoder_t* decoder = Create();
    ASSERT_NE(decoder, nullptr);
    // Scripted after the decoder has been made, so that only the save meets the wrong type.
    TestSocTesting::Script("attributeType", "6");
    const std::string tdf = folder_ / "capture.tdf";
    TdfFile::Create(tdf.c_str());
    // SaveFile returns no status and reports failure by throwing, so the text of the exception is
    // compared.
    EXPECT_EQ(Thrown([&] { decoder->SaveFile(tdf, 0); }), "Internal error: attribute type was incorrect");
    decoder->Release();
    EvxTrace::ConfigFile::DeviceIdRecord_t identity;
    std::string error;
    // The identification can be loaded although the save failed: it was written before the
    // exception and is not taken back. A failed save can therefore leave a partly filled file.
    EXPECT_TRUE(EvxTrace::ConfigFile::ChipIdLookup_t(tdf, 0).Load(identity, error)) << error;
}

TEST_F(DecoderAssembly, ADecoderKeepsItsSessionPastTheManagersDisconnect)
{
    TraceDecoder_t* decoder = Create();
    ASSERT_NE(decoder, nullptr);
    // Set while the session is still connected, then read back through the decoder after the
    // disconnect.
    device_->SetProgramFile(kCpu, "/images/cpu0.out");
    manager_.DisconnectSession(session_);
    // The manager has already disconnected this session, so the fixture must not keep pointing at
    // it.
    session_ = nullptr;
    std::string program;
    ASSERT_TRUE(decoder->GetDeviceConfigManager()->GetOutFile("", program));
    EXPECT_EQ(program, "/images/cpu0.out") << "the device is still there";
    // The decoder still holds the session at this point, so the release comes after the last use
    // of its configuration manager.
    decoder->Release();
}

}  // namespace
