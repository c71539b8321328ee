// The session's program data source over the ImageFetch stand-in, loaded by
// name: the file list it keeps, the reader it makes again for each new name
// and the reads it forwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageFetchTesting.h"
#include "program_data_source_coff.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using EvxTrace::ProgramDataSourceCoff_t;
using Names = std::vector<std::string>;

class ProgramDataSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        QxTesting::WriteFile(fileA_, "ABCDEFGH");
        QxTesting::WriteFile(fileB_, "bcd");
        std::string error;
        source_.reset(ProgramDataSourceCoff_t::Create(error));
        ASSERT_NE(source_, nullptr) << error;
    }

    QxTesting::TemporaryFolder folder_;
    const std::string fileA_ = folder_ / "a.out";
    const std::string fileB_ = folder_ / "b.out";
    std::unique_ptr<ProgramDataSourceCoff_t> source_;
};

TEST_F(ProgramDataSource, KeepsTheNamesWithoutRepeatsInARowAndGivesAFreshReaderAllOfThem)
{
    const std::string a = fileA_;
    const std::string b = fileB_;
    const struct {
        std::vector<std::string> named;
        Names kept;
    } cases[] = {
        {{a, a}, {a}},
        {{a, b, a}, {a, b, a}},
        {{a, "", b}, {a, b}},
    };
    for (const auto& row : cases) {
        std::string error;
        std::unique_ptr<ProgramDataSourceCoff_t> source(ProgramDataSourceCoff_t::Create(error));
        ASSERT_NE(source, nullptr) << error;
        for (const std::string& name : row.named) {
            source->SetFileName(name.c_str());
        }
        EXPECT_EQ(source->FileNames(), row.kept);
        EXPECT_EQ(ImageFetchTesting::LiveFileNames(), row.kept);
    }
}

TEST_F(ProgramDataSource, MakesTheReaderAgainForEachNameButNotForAnEmptyOne)
{
    const int made = ImageFetchTesting::ReadersMade();
    const int destroyed = ImageFetchTesting::ReadersDestroyed();
    source_->SetFileName(fileA_.c_str());
    source_->SetFileName(fileA_.c_str());
    EXPECT_EQ(ImageFetchTesting::ReadersMade(), made + 2);
    EXPECT_EQ(ImageFetchTesting::ReadersDestroyed(), destroyed + 2);

    source_->SetFileName("");
    source_->SetFileName(nullptr);
    EXPECT_EQ(ImageFetchTesting::ReadersMade(), made + 2) << "an empty name changes nothing";

    source_.reset();
    EXPECT_EQ(ImageFetchTesting::ReadersDestroyed(), destroyed + 3);
}

TEST_F(ProgramDataSource, ResetForgetsTheNames)
{
    source_->SetFileName(fileA_.c_str());
    EXPECT_TRUE(source_->Reset());
    EXPECT_TRUE(ImageFetchTesting::LiveFileNames().empty());
    source_->SetFileName(fileB_.c_str());
    EXPECT_EQ(source_->FileNames(), Names{fileB_});
    EXPECT_EQ(ImageFetchTesting::LiveFileNames(), Names{fileB_});
}

TEST_F(ProgramDataSource, ForwardsReadsAndSettingsToTheReader)
{
    source_->SetFileName(fileB_.c_str());
    source_->SetFileName(fileA_.c_str());
    uint8_t buffer[8] = {};
    uint32_t bytesRead = 0;
    ASSERT_TRUE(source_->ReadMemory(1, 4, &bytesRead, buffer));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), bytesRead), "cd") << "the first file that holds it";
    uint64_t loadAddress = 0;
    uint32_t status = 9;
    ASSERT_TRUE(source_->ReadProgramMemory(5, 8, 0, 0, &status, &loadAddress, &bytesRead, buffer));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), bytesRead), "FGH");
    EXPECT_FALSE(source_->ReadMemory(100, 4, &bytesRead, buffer));

    Qx::Kel::Trace::CpuDescriptor cpu;
    source_->SetResolveOption(cpu, Qx::Kel::Trace::ResolveFromImageAndTarget);
    EXPECT_EQ(ImageFetchTesting::LiveResolveOption(), 2);

    const uint8_t* byteOrder = source_->GetEndianness();
    ASSERT_NE(byteOrder, nullptr);
    EXPECT_EQ(*byteOrder, 0);
    EXPECT_EQ(source_->GetEndianness(), byteOrder) << "one address for every call";
}

TEST(ProgramDataSourceWithoutLibrary, IsNotMade)
{
    QxTesting::InFreshProcess([] {
        QxTesting::ScopedEnvironment environment;
        environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "ImageFetch");
        std::string error;
        QxTesting::ChildRequire(ProgramDataSourceCoff_t::Create(error) == nullptr, "no source");
        QxTesting::ChildRequire(error.rfind("Failed to create program data source: Failed to load library ImageFetch:",
                                            0) == 0,
                                error.c_str());
    });
}

}  // namespace
