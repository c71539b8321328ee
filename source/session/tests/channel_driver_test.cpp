// The channel driver of a live device's CPU over the test SoC's route to
// "ETB": recording through the route, reading samples, status, progress and
// attributes, and saving the capture to a raw file or a trace data file's
// section.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "device_channels_fixture.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"

namespace {

using namespace SessionTesting;
using Qx::Kel::Trace::CChannelDriver;
using ::testing::ElementsAre;

// The samples the test SoC's routes hold: sample i holds i.
std::vector<uint64_t> Samples(uint64_t count)
{
    std::vector<uint64_t> samples(count);
    for (uint64_t index = 0; index < count; ++index) {
        samples[index] = index;
    }
    return samples;
}

// Reads the file back as 64-bit words in the host's byte order, so a capture of 20000 samples is a
// file of 160000 bytes.
std::vector<uint64_t> RawSamples(const std::filesystem::path& file)
{
    const std::string bytes = QxTesting::ReadFile(file);
    std::vector<uint64_t> samples(bytes.size() / sizeof(uint64_t));
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(samples.data()));
    return samples;
}

// Asks for the section's size first, because that sizes the buffer the second call fills. The size
// is in bytes: 160000 gives 20000 samples.
std::vector<uint64_t> SectionSamples(const std::filesystem::path& file)
{
    uint32_t size = 0;
    TdfFile::GetSectionSize(file.c_str(), "BinTraceData", 1, size);
    std::vector<uint64_t> samples(size / sizeof(uint64_t));
    // An empty section is a valid result and ends here, so no read is made into a vector without
    // storage.
    if (samples.empty()) {
        return samples;
    }
    uint32_t read = 0;
    TdfFile::ReadSectionData(file.c_str(), "BinTraceData", 1, samples.data(), size, read);
    EXPECT_EQ(read, size);
    return samples;
}

// The CPU's channel over "ETB", connected.
class EtbChannel : public DeviceChannels {
protected:
    // The base class goes first, as server_ is used right after it. The receiver is selected
    // before the driver is fetched, so the driver's route is the one to "ETB". A failed ASSERT
    // here keeps the test body from running with a null driver.
    void SetUp() override
    {
        DeviceChannels::SetUp();
        server_->SelectRcvr(kCpu, kEtbIndex);
        driver_ = Driver();
        ASSERT_NE(driver_, nullptr);
    }

    // Borrowed: nothing in this fixture deletes it.
    CChannelDriver* driver_ = nullptr;
    QxTesting::TemporaryFolder folder_;
};

// RouteCalls returns the whole log since the route was made, so each expectation repeats the
// earlier calls. The leading "Connect" comes from SetUp, before any recording. "Enable 1" is a
// start and "Enable 0" a resume.
TEST_F(EtbChannel, RecordingConnectsResetsAndEnablesTheRouteInOrder)
{
    driver_->StartRecording(0);
    driver_->StopRecording();
    driver_->ResumeRecording();
    EXPECT_THAT(RouteCalls("ArmCore_0/ETB"), ElementsAre("Connect", "Enable 1", "Disable", "Enable 0"))
        << "a connected route is only enabled";

    // The route is disconnected behind the driver's back. The next stop must then add no
    // "Disable", and the next start must connect and reset before it enables.
    Route("ETB")->Disconnect();
    driver_->StopRecording();
    driver_->StartRecording(1);
    EXPECT_THAT(RouteCalls("ArmCore_0/ETB"),
                ElementsAre("Connect", "Enable 1", "Disable", "Enable 0", "Disconnect", "Connect", "Reset 1",
                            "Enable 1"))
        << "stopping an unconnected route does nothing";

    Qx::Kel::Trace::ChannelStatus status;
    driver_->GetChannelStatus(status);
    EXPECT_EQ(status.code, Qx::Kel::Trace::traceChannelRecording);
    EXPECT_EQ(status.text, "Recording trace data ");

    // The start above connected the route again, so the stop does reach Disable and its refusal
    // comes out as the error. On an unconnected route the stop would make no call and nothing
    // would be thrown.
    TestSocTesting::Script("refuse", "Disable");
    EXPECT_EQ(Thrown([&] { driver_->StopRecording(); }), "Disable refused");
    EXPECT_EQ(Thrown([&] { driver_->SetConfiguration(nullptr); }), "Configuration file name is null");
    EXPECT_EQ(Thrown([&] { driver_->LoadFile("trace.bin", 0, 2); }), "LoadFile not supported");
    EXPECT_FALSE(driver_->GetUserConfiguration());
}

TEST_F(EtbChannel, SamplesAreReadThroughTheRouteAndAFailedReadReadsNone)
{
    // 4294967301 samples do not fit the 32-bit count; cutting off the high word leaves 5.
    TestSocTesting::Script("available", std::to_string((uint64_t{1} << 32) + 5));
    EXPECT_EQ(driver_->GetNumSamples(), 5u) << "the low 32 bits";

    std::vector<uint64_t> buffer(4);
    uint32_t read = 0;
    // Since sample i holds i, the values 10 to 13 prove that the start index reached the route.
    driver_->SeekReadTraceData(10, 4, buffer.data(), &read);
    EXPECT_EQ(read, 4u);
    EXPECT_THAT(buffer, ElementsAre(10, 11, 12, 13));
    // The count is optional: a null pointer for it must be accepted.
    driver_->SeekReadTraceData(10, 4, buffer.data(), nullptr);

    // The variable still holds 4 from the first read, so a 0 shows that the driver wrote it. The
    // refusal is not thrown, unlike one met while stopping or saving.
    TestSocTesting::Script("refuse", "ReadData");
    driver_->SeekReadTraceData(0, 4, buffer.data(), &read);
    EXPECT_EQ(read, 0u);
}

TEST_F(EtbChannel, AttributesComeFromTheDeviceIntoTheDriversBuffers)
{
    // Both pointers start null, so the strings checked below can only come from the driver. The
    // type starts at 5 to differ from the scripted 0.
    Qx::Kel::Trace::TraceAttribute attribute{nullptr, 5, nullptr};
    TestSocTesting::Script("attribute", "1");
    TestSocTesting::Script("attributeType", "0");
    driver_->GetAttribute("Buffer Wrapped", attribute);
    EXPECT_STREQ(attribute.name, "Buffer Wrapped");
    EXPECT_STREQ(attribute.value, "1");
    EXPECT_EQ(attribute.type, 0);

    attribute.type = 5;
    TestSocTesting::Script("attributeType", "9");
    driver_->GetAttribute("Odd", attribute);
    EXPECT_STREQ(attribute.value, "1");
    EXPECT_EQ(attribute.type, 5) << "a type outside 0 to 7 leaves the caller's";

    // Caught by hand because the title is checked along with the text.
    try {
        driver_->GetAttribute(nullptr, attribute);
        ADD_FAILURE() << "a null name is refused";
    } catch (Qx::Kel::Lumen::lumenToolsError& failure) {
        EXPECT_STREQ(failure.GetTitle(), "Channel Driver");
        EXPECT_STREQ(failure.GetErrorText(), "No attributes available for NULL.");
    }
    TestSocTesting::Script("refuse", "GetTraceAttribute");
    EXPECT_EQ(Thrown([&] { driver_->GetAttribute("Odd", attribute); }), "GetTraceAttribute refused");
}

// 20000 samples take three pages: 8192, 8192 and a rest of 3616. The last call still asks for a
// full page, yet the file must end at sample 20000.
TEST_F(EtbChannel, ARawSaveWritesEverySampleInPages)
{
    TestSocTesting::Script("available", "20000");
    const std::filesystem::path file = folder_ / "trace.bin";
    // Content from before the save must be gone; if it were kept, every sample after it would be
    // shifted.
    QxTesting::WriteFile(file, "older content");
    driver_->SaveFile(file, 2);
    EXPECT_EQ(RawSamples(file), Samples(20000));
    EXPECT_THAT(RouteCalls("ArmCore_0/ETB"),
                ElementsAre("Connect", "DataAvailable", "ReadData 0 8192", "ReadData 8192 8192",
                            "ReadData 16384 8192"));
}

TEST_F(EtbChannel, AnyOtherTypeAppendsABinTraceDataSection)
{
    TestSocTesting::Script("available", "20000");
    const std::filesystem::path file = folder_ / "trace.tdf";
    // The section is added to an existing trace data file, so the container is created before the
    // save.
    TdfFile::Create(file.c_str());
    driver_->SaveFile(file, 0);
    EXPECT_EQ(SectionSamples(file), Samples(20000));
}

// Type 2 writes the raw file; types 0 and 4 both write a section. With no samples the raw file
// must still be created, with length zero.
TEST_F(EtbChannel, AnEmptyChannelSavesAnEmptyFileOrSection)
{
    TestSocTesting::Script("available", "0");
    const std::filesystem::path raw = folder_ / "empty.bin";
    driver_->SaveFile(raw, 2);
    EXPECT_TRUE(std::filesystem::exists(raw));
    EXPECT_EQ(std::filesystem::file_size(raw), 0u);

    const std::filesystem::path tdf = folder_ / "empty.tdf";
    TdfFile::Create(tdf.c_str());
    driver_->SaveFile(tdf, 4);
    EXPECT_TRUE(SectionSamples(tdf).empty());
}

TEST_F(EtbChannel, ASaveThatCannotBeDoneSaysWhy)
{
    const std::filesystem::path file = folder_ / "never.bin";
    for (const int32_t type : {1, 3}) {
        EXPECT_EQ(Thrown([&] { driver_->SaveFile(file, type); }),
                  "Internal error.  Cannot save uncompressed trace data format");
    }
    // This check has to stay ahead of the last save below, which uses the same path with a type
    // that is accepted.
    EXPECT_FALSE(std::filesystem::exists(file)) << "refused before the file is touched";
    EXPECT_EQ(Thrown([&] { driver_->SaveFile("", 2); }), "Cannot save to empty file name");
    // The end of the message is the system's own text for a missing folder.
    EXPECT_EQ(Thrown([&] { driver_->SaveFile(folder_ / "no/such.bin", 2); }),
              "Could not open fileNo such file or directory");

    // A refused read makes the save fail with an error that names the CPU, where SeekReadTraceData
    // only reports zero samples.
    TestSocTesting::Script("refuse", "ReadData");
    EXPECT_EQ(Thrown([&] { driver_->SaveFile(file, 2); }),
              "Internal software error while saving data for soc/cpu0 : Internal error saving file");
}

}  // namespace
