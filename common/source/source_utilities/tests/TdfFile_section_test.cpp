// How a receiver saves a capture into a trace data file its caller made: a
// section header appended with AddSection, then the samples in pieces with
// WriteSectionData, at the edges of the layout. Each case starts from a file
// of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "qx_testing/open_descriptors.h"
#include "qx_testing/temporary_folder.h"
#include "tdf_file_testing.h"

namespace {

using QxTesting::ReadFile;
using QxTesting::WriteFile;
using namespace TdfFileTesting;

const std::string kSectionName = "BinTraceData";

// The bytes of count 8-byte samples numbered from first, as written.
std::string Samples(std::uint64_t first, std::size_t count)
{
    std::string bytes;
    for (std::uint64_t sample = first; sample < first + count; ++sample) {
        bytes += U32(static_cast<std::uint32_t>(sample)) + U32(static_cast<std::uint32_t>(sample >> 32));
    }
    return bytes;
}

TEST(TdfFileSections, TheEdgesOfSavingACapture)
{
    const std::vector<char> fourBytes(4, 'd');
    const std::string bigPiece = Samples(0, 8192);
    const std::string smallPiece = Samples(8192, 100);
    const struct {
        const char* what;
        std::optional<std::string> before;  // none: no file
        std::function<void(const std::string& path, std::uint32_t& out)> operation;
        std::string error;                  // empty: none
        std::uint32_t out;                  // the last out value
        std::optional<std::string> after;   // none: no file
    } cases[] = {
        {"a header on an empty file goes to offset 0, where no section's data is taken",
         "",
         [&](const std::string& path, std::uint32_t& out) {
             std::uint32_t offset = 99;
             TdfFile::AddSection(path.c_str(), "ABC", 1, offset);
             EXPECT_EQ(offset, 0u);
             TdfFile::WriteSectionData(path.c_str(), "ABC", offset, fourBytes.data(), 1, 4, out);
         },
         "Section header offset to save data is not valid.", 0, SectionBytes(15, 1, "ABC")},
        {"a null name: name length 0 and no name bytes, size 12",
         kIdentifier,
         [](const std::string& path, std::uint32_t& out) { TdfFile::AddSection(path.c_str(), nullptr, 7, out); },
         "", 4, kIdentifier + U32(12) + U32(7) + U32(0)},
        {"the receivers' section header: 24 bytes",
         kIdentifier,
         [](const std::string& path, std::uint32_t& out) {
             TdfFile::AddSection(path.c_str(), kSectionName.c_str(), 1, out);
         },
         "", 4, kIdentifier + U32(24) + U32(1) + U32(12) + "BinTraceData"},
        {"8192 and then 100 samples of 8 bytes follow each other",
         kIdentifier,
         [&](const std::string& path, std::uint32_t& out) {
             std::uint32_t offset = 0;
             TdfFile::AddSection(path.c_str(), kSectionName.c_str(), 1, offset);
             TdfFile::WriteSectionData(path.c_str(), kSectionName.c_str(), offset, bigPiece.data(), 8, 8192, out);
             EXPECT_EQ(out, 24u + 65536);
             TdfFile::WriteSectionData(path.c_str(), kSectionName.c_str(), offset, smallPiece.data(), 8, 100, out);
         },
         "", 66360, kIdentifier + Section(1, kSectionName, bigPiece + smallPiece)},
        {"a header for a missing file makes none",
         std::nullopt,
         [](const std::string& path, std::uint32_t& out) {
             TdfFile::AddSection(path.c_str(), kSectionName.c_str(), 1, out);
         },
         "File name passed to save file is not valid.", 0, std::nullopt},
        {"data for a missing file makes none",
         std::nullopt,
         [&](const std::string& path, std::uint32_t& out) {
             TdfFile::WriteSectionData(path.c_str(), kSectionName.c_str(), 4, fourBytes.data(), 1, 4, out);
         },
         "File name passed to save file is not valid.", 0, std::nullopt},
    };
    QxTesting::TemporaryFolder folder;
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / ("case" + std::to_string(++number) + ".tdf");
        if (c.before) {
            WriteFile(path, *c.before);
        }
        const std::size_t openBefore = QxTesting::OpenDescriptorCount();
        std::uint32_t out = 0xA5A5A5A5;
        const std::string error = ErrorOf([&] { c.operation(path, out); });
        EXPECT_EQ(error, c.error.empty() ? "(nothing thrown)" : c.error);
        EXPECT_EQ(out, c.out);
        // The file is closed on every path; an append that succeeded may keep
        // its descriptor for the next append to the same file.
        EXPECT_LE(QxTesting::OpenDescriptorCount(), openBefore + (c.error.empty() ? 1 : 0));
        if (c.after) {
            EXPECT_EQ(ReadFile(path), *c.after);
        } else {
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}

}  // namespace
