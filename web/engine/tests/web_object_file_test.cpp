// Program object files: the registry's handles, the file hash against the
// sha1sum program, the look-ups over one fixture (data/objects), the
// instruction walks through StoreInProfile into a real profile database read
// back with the sqlite3 program, and the execute packets of the vector DSP.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "object_file_info.h"
#include "out_file_registry.h"
#include "profile_db.h"
#include "qx_testing/temporary_folder.h"
#include "web_db_testing/sqlite_program.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixture = QX_ENGINE_TEST_DATA "/objects";
const std::string kReader = QX_BIN_DIR "/qx_objread.so";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The output of a shell command.
std::string Run(const std::string& command)
{
    std::string output;
    FILE* const pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    ::pclose(pipe);
    return output;
}

std::string Sha1sum(const std::string& path)
{
    return Run("sha1sum " + ProfileDbTesting::ShellQuoted(path)).substr(0, 40);
}

// The fixture in a folder of the test's own: the program, its sources, and
// its description naming that folder as the sources' folder.
class StagedFixture {
public:
    StagedFixture()
    {
        ObjectFileInfo::SetReaderLibrary(kReader);
        for (const char* name : {"app.out", "main.c", "util.c"}) {
            fs::copy_file(kFixture + "/" + name, folder_ / name);
        }
        std::string description = ReadAll(kFixture + "/app.out.objinfo.json");
        for (std::size_t at; (at = description.find("@SOURCES@")) != std::string::npos;) {
            description.replace(at, 9, folder_.Path().string());
        }
        WriteAll(Program() + ".objinfo.json", description);
    }
    std::string Program() const { return folder_ / "app.out"; }
    const QxTesting::TemporaryFolder& Folder() const { return folder_; }

private:
    QxTesting::TemporaryFolder folder_;
};

TEST(OutFileRegistryTest, HandlesAreSharedKeptAndDestroyedAtTheNinthRelease)
{
    StagedFixture fixture;
    OutFileRegistry registry;
    const std::string absolute = fixture.Program();

    // Relative and absolute forms of one file are one handle and one object.
    const fs::path before = fs::current_path();
    fs::current_path(fixture.Folder().Path());
    const std::int32_t relative = registry.GetOutFileHandle("app.out");
    fs::current_path(before);
    const std::int32_t first = registry.GetOutFileHandle(absolute);
    ASSERT_GE(first, 1);
    EXPECT_EQ(relative, first);
    ObjectFileInfo* const object = registry.GetObjectFileInfo(first);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->path, fs::canonical(absolute).string());
    EXPECT_EQ(object->errorText, "");

    // One release of two keeps it in use; the second releases it.
    registry.ReleaseOutFileHandle(first);
    EXPECT_EQ(registry.GetObjectFileInfo(first), object);

    // Eight more files: one released, asked for again before the ninth
    // release, gets its object back and leaves the released set.
    std::vector<std::int32_t> handles;
    for (int i = 0; i < 8; ++i) {
        const std::string copy = fixture.Folder() / ("copy" + std::to_string(i) + ".out");
        fs::copy_file(absolute, copy);
        handles.push_back(registry.GetOutFileHandle(copy));
        EXPECT_EQ(handles.back(), first + 1 + i);
    }
    registry.ReleaseOutFileHandle(handles[0]);
    EXPECT_EQ(registry.GetOutFileHandle(fixture.Folder() / "copy0.out"), handles[0]);

    registry.ReleaseOutFileHandle(first);
    for (std::size_t i = 0; i < 7; ++i) {
        registry.ReleaseOutFileHandle(handles[i]);
    }
    // Eight released: all kept.
    EXPECT_EQ(registry.GetObjectFileInfo(first), object);
    EXPECT_NE(registry.GetObjectFileInfo(handles[6]), nullptr);
    registry.ReleaseOutFileHandle(987654);  // never given out: ignored
    registry.ReleaseOutFileHandle(handles[7]);
    // The ninth: all nine go, and the file comes back under a new handle.
    EXPECT_EQ(registry.GetObjectFileInfo(first), nullptr);
    EXPECT_EQ(registry.GetObjectFileInfo(handles[7]), nullptr);
    const std::int32_t again = registry.GetOutFileHandle(absolute);
    EXPECT_EQ(again, handles[7] + 1);
    EXPECT_NE(registry.GetObjectFileInfo(again), nullptr);

    // A path that does not exist, or a folder, has no handle.
    EXPECT_EQ(registry.GetOutFileHandle(fixture.Folder() / "missing.out"), 0);
    EXPECT_EQ(registry.GetOutFileHandle(""), 0);
    EXPECT_EQ(registry.GetOutFileHandle(fixture.Folder().Path().string()), 0);
}

TEST(ObjectFileHashTest, TextModeHashAgreesWithSha1sum)
{
    QxTesting::TemporaryFolder folder;
    const std::string plain = folder / "plain.bin";
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes += static_cast<char>(i * 7 % 251 + 1);
    }
    // No CR, no 0x1A: the text mode reads it unchanged.
    for (char& byte : bytes) {
        if (byte == '\r' || byte == 0x1A) {
            byte = 'x';
        }
    }
    WriteAll(plain, bytes);
    EXPECT_EQ(ObjectFileInfo::ComputeFileHash(plain), Sha1sum(plain));

    // CR LF read as LF (also across the 1024-byte chunks), a lone CR kept,
    // and 0x1A ending the file.
    std::string text(1023, 'a');
    text += "\r\nline\r\nlone\rcr\n";
    const std::string dos = folder / "dos.txt";
    WriteAll(dos, text + "\x1A" + "after the end\r\n");
    std::string expected = text;
    for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;) {
        expected.erase(at, 1);
    }
    const std::string copy = folder / "text_mode_copy.txt";
    WriteAll(copy, expected);
    EXPECT_EQ(ObjectFileInfo::ComputeFileHash(dos), Sha1sum(copy));
    EXPECT_NE(ObjectFileInfo::ComputeFileHash(dos), Sha1sum(dos));

    EXPECT_EQ(ObjectFileInfo::ComputeFileHash(folder / "missing"), "");
}

TEST(ObjectFileInfoTest, LooksUpFunctionsLinesAndSymbols)
{
    StagedFixture fixture;
    ObjectFileInfo info(fixture.Program());
    ASSERT_EQ(info.errorText, "");
    EXPECT_EQ(info.fileHash, ObjectFileInfo::ComputeFileHash(fixture.Program()));
    EXPECT_EQ(info.fileName, "app.out");
    EXPECT_EQ(info.folder, fixture.Folder().Path().string());
    EXPECT_GT(info.lastWriteTime, 0);

    // The unknown function, then the two with source; the one without takes
    // no index.
    ASSERT_EQ(info.functionList.size(), 3u);
    EXPECT_EQ(info.functionList[0].name, "n/a");
    EXPECT_EQ(info.functionList[1].name, "main");
    EXPECT_EQ(info.functionList[1].file, "main.c");
    EXPECT_EQ(info.functionList[1].folder, fixture.Folder().Path().string());
    EXPECT_EQ(info.functionList[2].name, "helper");
    EXPECT_EQ(info.functionList[2].index, 2u);

    const struct {
        std::uint64_t address;
        bool found;
        std::uint32_t index;
    } functions[] = {{0x1000, true, 1},  {0x100F, true, 1},  {0x1010, false, 0}, {0x1030, false, 0},
                     {0x1040, true, 2},  {0x105F, true, 2},  {0x1060, false, 0}, {0x0, false, 0},
                     {0x1004, true, 1}};
    for (const auto& row : functions) {
        std::uint32_t index = 99;
        EXPECT_EQ(info.FindFunction(row.address, index), row.found) << std::hex << row.address;
        EXPECT_EQ(index, row.index) << std::hex << row.address;
    }
    ASSERT_NE(info.LookupFunction(0x1042), nullptr);
    EXPECT_EQ(info.LookupFunction(0x1042)->name, "helper");
    EXPECT_EQ(info.LookupFunction(0x1020), nullptr);

    const std::string helperLine = "int helper(int x) { return x + 1; } // " + std::string(1460, 'x');
    const struct {
        std::uint64_t address;
        bool found;
        std::uint32_t line;
        std::string text;
    } lines[] = {
        {0x1000, true, 1, "int main(void)"},
        {0x1003, true, 1, "int main(void)"},
        {0x1003, true, 1, "int main(void)"},  // from the address cache
        {0x1006, true, 3, "    return helper(2);"},
        {0x1008, true, 0, ""},                       // line 0 has no text
        {0x100C, true, 99, ""},                      // past the end of the file
        {0x1050, true, 2, helperLine.substr(0, 1023)},  // cut at 1023 characters
        {0x1010, false, 0, ""},
        {0x2000, false, 0, ""},  // an entry outside every function
    };
    for (const auto& row : lines) {
        std::uint32_t line = 0;
        std::string text;
        EXPECT_EQ(info.GetSourceLine(row.address, &line, &text), row.found) << std::hex << row.address;
        EXPECT_EQ(line, row.line) << std::hex << row.address;
        EXPECT_EQ(text, row.text) << std::hex << row.address;
    }
    EXPECT_TRUE(info.GetSourceLine(0x1000, nullptr, nullptr));

    ASSERT_NE(info.GetSymbolName(0x1004), nullptr);
    EXPECT_STREQ(info.GetSymbolName(0x1004), "main");
    ASSERT_NE(info.GetSymbolName(0x1010), nullptr);
    EXPECT_STREQ(info.GetSymbolName(0x1010), "");  // a symbol without name
    EXPECT_EQ(info.GetSymbolName(0x1011), nullptr);
    std::uint64_t value = 0;
    EXPECT_TRUE(info.GetSymbolValue("limit", value));
    EXPECT_EQ(value, 0xFFFFFFFF00001234u);
    EXPECT_FALSE(info.GetSymbolValue("absent", value));
}

TEST(ObjectFileInfoTest, UnreadableFilesKeepTheReasonAndEmptyTables)
{
    StagedFixture fixture;
    const std::string bare = fixture.Folder() / "bare.out";
    WriteAll(bare, "no description beside it");
    const std::string broken = fixture.Folder() / "broken.out";
    WriteAll(broken, "x");
    WriteAll(broken + ".objinfo.json", "{\"functions\": [{\"ranges\": [[-1, 2]]}]}");
    for (const std::string& path : {bare, broken}) {
        ObjectFileInfo info(path);
        EXPECT_EQ(info.errorText.rfind("Cannot read object description '" + path + ".objinfo.json': ", 0), 0u)
            << info.errorText;
        EXPECT_EQ(info.fileInfo, nullptr);
        EXPECT_EQ(info.fileHash.size(), 40u);
        std::uint32_t index = 7;
        EXPECT_FALSE(info.FindFunction(0x1000, index));
        EXPECT_EQ(info.GetSymbolName(0x1000), nullptr);
    }

    ObjectFileInfo::SetReaderLibrary(fixture.Folder() / "qx_objread.so");
    ObjectFileInfo noReader(fixture.Program());
    EXPECT_EQ(noReader.errorText, "Unable to load qx_objread library: " + (fixture.Folder() / "qx_objread.so"));
    ObjectFileInfo::SetReaderLibrary(kReader);
}

// The rows StoreInProfile left, as the sqlite3 program reads them.
std::string Stored(const std::string& database, const std::string& query)
{
    return ProfileDbTesting::RunSqlite3(database, query);
}

TEST(ObjectFileInfoTest, StoresTheInstructionWalksOfEachCoreKind)
{
    StagedFixture fixture;
    ObjectFileInfo info(fixture.Program());
    ASSERT_EQ(info.errorText, "");
    const std::string main = "4096|4098|4102|4104|4108|4110";  // Thumb: 0xF000 and 0xE800 take 4 bytes
    const std::string helperThumb = "4160|4162|4164|4166|4168|4170|4172|4174|4176|4178|4180|4182|4184|4186|4188|4190";
    const std::string helperWords = "4160|4164|4168|4172|4176|4180|4184|4188";
    const struct {
        std::uint32_t kind;
        std::string addresses;
    } walks[] = {
        {7, main + "|" + helperThumb},
        {11, main + "|" + helperThumb},
        {12, "4096|4100|4104|4108|" + helperWords},
        // The compact packet at 0x1000: words 0 and 2 hold two 16-bit
        // instructions; the one at 0x1040 is compact with its header at
        // 0x105C, which is no instruction.
        {13, "4096|4098|4100|4104|4106|4108|4160|4164|4168|4172|4176|4180|4184"},
        // Kinds 8 to 10: main is Thumb, helper Arm code.
        {8, main + "|" + helperWords},
        {9, main + "|" + helperWords},
        {10, main + "|" + helperWords},
    };
    for (const auto& walk : walks) {
        QxTesting::TemporaryFolder folder;
        const std::string image = folder / "image.out";
        WriteAll(image, "x");
        const std::string database = folder / "image_profile.sqlite";
        {
            ProfileDB profile(image);
            ASSERT_EQ(profile.GetLastError(), "");
            std::uint32_t executableId = 0;
            ASSERT_EQ(profile.AddExecutable("image.out", 1, info.fileHash, executableId), 0);
            ASSERT_EQ(info.StoreInProfile({profile, walk.kind, static_cast<std::int32_t>(executableId)}), 0)
                << walk.kind << ": " << profile.GetLastError();
        }
        std::string addresses = Stored(database, "SELECT group_concat(address, '|') FROM "
                                                 "(SELECT address FROM Instructions ORDER BY address);");
        addresses.erase(addresses.find_last_not_of('\n') + 1);
        EXPECT_EQ(addresses, walk.addresses) << "kind " << walk.kind;
        if (walk.kind != 11) {
            continue;
        }
        const std::string folderText = fixture.Folder().Path().string();
        EXPECT_EQ(Stored(database, "SELECT name, directory, executable FROM Files ORDER BY id;"),
                  "main.c|" + folderText + "|1\nutil.c|" + folderText + "|1\n");
        EXPECT_EQ(Stored(database, "SELECT F.name, U.name FROM Functions AS U JOIN Files AS F ON U.fileID = F.id "
                                   "ORDER BY U.id;"),
                  "main.c|main\nutil.c|helper\n");
        EXPECT_EQ(Stored(database, "SELECT line, start, stop FROM LineNumbers ORDER BY id;"),
                  "0|4104|4106\n1|4096|4100\n3|4100|4104\n99|4106|4112\n2|4160|4192\n");
        EXPECT_EQ(Stored(database, "SELECT count(*) FROM Instructions WHERE lineid IS NULL;"), "0\n");
        EXPECT_EQ(Stored(database, "PRAGMA foreign_key_check;"), "");
    }
}

TEST(ObjectFileInfoTest, AnUnknownKindOrAFailingInsertLeavesNothing)
{
    StagedFixture fixture;
    ObjectFileInfo info(fixture.Program());
    QxTesting::TemporaryFolder folder;
    const std::string image = folder / "image.out";
    WriteAll(image, "x");
    ProfileDB profile(image);
    std::uint32_t executableId = 0;
    ASSERT_EQ(profile.AddExecutable("image.out", 1, info.fileHash, executableId), 0);
    const std::int32_t id = static_cast<std::int32_t>(executableId);
    EXPECT_EQ(info.StoreInProfile({profile, 14, id}), -1);
    // A Files row the foreign key refuses: no such executable.
    EXPECT_EQ(info.StoreInProfile({profile, 11, id + 100}), -1);
    // The transaction is gone: the next store succeeds.
    EXPECT_EQ(info.StoreInProfile({profile, 11, id}), 0);
    EXPECT_EQ(Stored(folder / "image_profile.sqlite", "SELECT count(*) FROM Files;"), "2\n");
}

TEST(ObjectFileInfoTest, ListsExecutePacketsForTheVectorDspOnly)
{
    StagedFixture fixture;
    ObjectFileInfo info(fixture.Program());
    std::map<std::uint64_t, std::uint32_t> packets;
    const auto add = [&packets](std::uint64_t address, std::uint32_t words) { packets[address] = words; };
    EXPECT_EQ(info.ListExecutePackets(11, add), 0);
    EXPECT_TRUE(packets.empty());
    EXPECT_EQ(info.ListExecutePackets(12, nullptr), -1);
    ASSERT_EQ(info.ListExecutePackets(12, add), 0);
    const std::map<std::uint64_t, std::uint32_t> expected = {
        {0x1000, 1}, {0x1004, 1}, {0x1008, 1}, {0x100C, 2}, {0x1040, 1}, {0x1044, 1},
        {0x1048, 1}, {0x104C, 1}, {0x1050, 1}, {0x1054, 1}, {0x1058, 2}, {0x105C, 1}};
    EXPECT_EQ(packets, expected);

    // A packet running past the bytes ends there, its last word counted.
    const std::uint8_t words[] = {1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(ObjectFileInfo::ExecutePacketLength(0x100, 0x100, words, sizeof words), 3u);
    EXPECT_EQ(ObjectFileInfo::ExecutePacketLength(0x104, 0x100, words, sizeof words), 2u);
    EXPECT_EQ(ObjectFileInfo::ExecutePacketLength(0x0FC, 0x100, words, sizeof words), 1u);
}

TEST(ObjectFileInfoTest, TwoThreadsLookUpOneObject)
{
    StagedFixture fixture;
    ObjectFileInfo info(fixture.Program());
    const auto lookUps = [&info](std::uint64_t from) {
        for (int round = 0; round < 200; ++round) {
            for (std::uint64_t address = from; address < from + 0x20; ++address) {
                std::uint32_t index = 0;
                info.FindFunction(address, index);
                std::uint32_t line = 0;
                std::string text;
                info.GetSourceLine(address, &line, &text);
                info.GetSymbolName(address);
            }
        }
    };
    std::thread other(lookUps, 0x1040);
    lookUps(0x1000);
    other.join();
    std::uint32_t line = 0;
    EXPECT_TRUE(info.GetSourceLine(0x1006, &line, nullptr));
    EXPECT_EQ(line, 3u);
}

}  // namespace
