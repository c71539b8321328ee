// The file channel driver stand-in's saved trace: the samples of a raw file
// or of a trace data file's samples section, as a data source reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "VedraFileChannelDriverTesting.h"
#include "lumenToolsError.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"
#include "vedra_file_channel_driver.h"

namespace {

using Qx::Kel::Lumen::lumenToolsErrorIF;
using Qx::Kel::Trace::CChannelDriver;

// Bytes 1, 2, 3, ... of the given count.
std::string Bytes(std::size_t count)
{
    std::string bytes;
    for (std::size_t index = 0; index < count; ++index) {
        // Counting from 1 keeps zero bytes out of counts up to 255, so the zeros a partial last
        // sample is filled up with stand out from the file's own bytes.
        bytes += static_cast<char>(index + 1);
    }
    return bytes;
}

class VedraFileDriver : public ::testing::Test {
protected:
    VedraFileDriver()
        : library_("VedraFileChannelDriver", "VedraFileChannelDriver"),
          driver_(library_.Bind<Qx::Kel::Trace::CreateChannelDriverFunction>("CreateChannelDriver")(""))
    {
    }
    ~VedraFileDriver() override
    {
        // The destructor's body runs before the members are destroyed, so library_ still holds the
        // library while the driver is handed back to it.
        library_.Bind<Qx::Kel::Trace::DestroyChannelDriverFunction>("DestroyChannelDriver")(driver_);
    }

    // All the samples the driver serves, as bytes.
    std::string Served()
    {
        // One element more than there are samples: the call asks past the end, and the count read
        // must still be the number of samples.
        std::vector<std::uint64_t> samples(driver_->GetNumSamples() + 1, ~0ull);
        std::uint32_t read = 0;
        driver_->SeekReadTraceData(0, static_cast<std::uint32_t>(samples.size()), samples.data(), &read);
        EXPECT_EQ(read, driver_->GetNumSamples());
        return std::string(reinterpret_cast<const char*>(samples.data()), read * 8);
    }

    std::string TdfWith(const std::string& name, std::uint32_t version, const std::string& data)
    {
        // The counter gives each file its own name, since one test makes several before it loads
        // the first.
        const std::string path = folder_ / ("trace" + std::to_string(++files_) + ".tdf");
        TdfFile::Create(path.c_str());
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        TdfFile::AddSection(path.c_str(), "DEVID", 1, offset);
        TdfFile::WriteSectionData(path.c_str(), "DEVID", offset, "x", 1, 1, size);
        TdfFile::AddSection(path.c_str(), name.c_str(), version, offset);
        TdfFile::WriteSectionData(path.c_str(), name.c_str(), offset, data.data(), 1, data.size(), size);
        return path;
    }

    // Members are made in this order: library_ has to come before driver_, which is created
    // through it.
    VedraFileChannelDriverTesting::Controls controls_;
    Platform::HeldLibrary library_;
    CChannelDriver* driver_;
    QxTesting::TemporaryFolder folder_;
    int files_ = 0;
};

TEST_F(VedraFileDriver, ServesTheSamplesOfARawFileOrOfTheSamplesSection)
{
    const std::string raw = folder_ / "capture.bin";
    QxTesting::WriteFile(raw, Bytes(20));
    // 20 bytes are two whole samples and half of a third; with four zeros they make 24 bytes,
    // three samples.
    const std::string padded = Bytes(20) + std::string(4, '\0');
    const struct {
        std::string path;
        std::string served;
    } cases[] = {{raw, padded},
                 {TdfWith("BinTraceData", 1, Bytes(20)), padded},
                 {TdfWith("BinTraceData", 1, ""), ""}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path);
        driver_->LoadFile(row.path, 0, 0);
        EXPECT_EQ(driver_->GetNumSamples(), row.served.size() / 8);
        EXPECT_TRUE(Served() == row.served);
    }

    driver_->LoadFile(raw, 0, 2);
    std::uint64_t sample = 0;
    // Starts at a value that no right answer has, so a count left unwritten fails the check.
    std::uint32_t read = 9;
    // Five samples are asked for from index 2 of three, and the buffer has room for one: only the
    // last may be written.
    driver_->SeekReadTraceData(2, 5, &sample, &read);
    EXPECT_EQ(read, 1u) << "the last sample alone";
    // Bytes 17 to 20 (0x11 to 0x14), lowest first, under four zero bytes of padding.
    EXPECT_EQ(sample, 0x0000000014131211ull);
    driver_->SeekReadTraceData(3, 5, &sample, &read);
    EXPECT_EQ(read, 0u) << "past the end";
}

TEST_F(VedraFileDriver, AFileWithoutSamplesIsNotLoadedAndKeepsTheLastOne)
{
    const std::string raw = folder_ / "capture.bin";
    QxTesting::WriteFile(raw, Bytes(16));
    driver_->LoadFile(raw, 0, 2);
    // Two files that do not exist, then the right section name with another version, then another
    // name with the right version.
    for (const std::string& path : {folder_ / "missing.bin", folder_ / "missing.tdf",
                                    TdfWith("BinTraceData", 2, Bytes(8)), TdfWith("Other", 1, Bytes(8))}) {
        SCOPED_TRACE(path);
        try {
            driver_->LoadFile(path, 0, 0);
            // Does not end the test, so the samples kept and the remaining paths are still
            // checked.
            ADD_FAILURE() << "loaded";
        } catch (const lumenToolsErrorIF& error) {
            EXPECT_EQ(std::string(error.GetErrorText()), "Could not load " + path);
            EXPECT_EQ(error.GetSeverity(), lumenToolsErrorIF::Error);
        }
        EXPECT_TRUE(Served() == Bytes(16));
    }
}

}  // namespace
