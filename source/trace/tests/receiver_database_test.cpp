#include "receiver_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qx_testing/platform_log_capture.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using EvxTrace::ReceiverDatabase_t;
using EvxTrace::ReceiverEntry_t;
using QxTesting::TemporaryFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A LUMEN_BIN folder holding a database fixture and some library files.
class InstalledTools {
public:
    InstalledTools(const std::string& fixture, const std::vector<std::string>& libraries)
    {
        std::filesystem::copy_file(std::string(QX_TRACE_TEST_DATA) + "/" + fixture, folder_ / "trace_server_config.xml");
        for (const std::string& library : libraries) {
            QxTesting::WriteFile(folder_ / library, "");
        }
        environment_.Set("LUMEN_BIN", folder_.Path().string());
    }

    const TemporaryFolder& Folder() const { return folder_; }

private:
    TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
};

std::vector<std::string> Names(const std::vector<ReceiverEntry_t>& entries)
{
    std::vector<std::string> names;
    for (const ReceiverEntry_t& entry : entries) {
        names.push_back(entry.displayName + "|" + entry.dllName + "|" + (entry.multicore ? "multi" : "single"));
    }
    return names;
}

const std::vector<std::string> kInstalledLibraries = {"VantaRcvr.so", "RivoRcvr.so", "SerlineRcvr.so", "OnchipRcvr.so",
                                                      "PaddedRcvr.so"};

TEST(ReceiverDatabase, ListsInstalledReceiversInFileOrderWithNone)
{
    InstalledTools tools("receivers_installed.xml", kInstalledLibraries);
    ReceiverDatabase_t database;
    // MissingRcvr has no file and is left out; a ".dll" name gets no second
    // extension; only "true", "True" and "TRUE" mean multicore.
    EXPECT_THAT(Names(database.GetReceivers()),
                ElementsAre("Vanta Trace|VantaRcvr|multi", "Rivo Trace|RivoRcvr.dll|multi",
                            "Serial Wire|SerlineRcvr|multi", "On-chip Buffer|OnchipRcvr|single",
                            "Padded Flag|PaddedRcvr|single", "None|None|single"));
}

TEST(ReceiverDatabase, ReadsTheFileOncePerObject)
{
    InstalledTools tools("receivers_installed.xml", {"VantaRcvr.so"});
    ReceiverDatabase_t database;
    const std::vector<std::string> first = Names(database.GetReceivers());
    std::filesystem::remove(tools.Folder() / "trace_server_config.xml");
    QxTesting::WriteFile(tools.Folder() / "RivoRcvr.so", "");
    EXPECT_EQ(Names(database.GetReceivers()), first);
    EXPECT_THAT(first, ElementsAre("Vanta Trace|VantaRcvr|multi", "None|None|single"));
}

TEST(ReceiverDatabase, WithoutLumenBinUsesTheFolderOfItsModule)
{
    QxTesting::ScopedEnvironment environment;
    environment.Unset("LUMEN_BIN");
    // The database is compiled into this test program.
    EXPECT_EQ(ReceiverDatabase_t::Folder(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

TEST(ReceiverDatabase, RefusesLibraryNamesOutsideItsFolderAndInheritsNothing)
{
    InstalledTools tools("receivers_unsafe_entries.xml", {"VantaRcvr.so"});
    std::filesystem::create_directory(tools.Folder() / "sub");
    QxTesting::WriteFile(tools.Folder().Path() / "sub" / "VantaRcvr.so", "");
    ReceiverDatabase_t database;
    // "No Library" follows Vanta Trace but does not take its library; the
    // entity-split texts are joined and kept in UTF-8.
    EXPECT_THAT(Names(database.GetReceivers()),
                ElementsAre("Vanta Trace|VantaRcvr|multi", "Vanta & Trace \xC3\xBCnd|VantaRcvr|single"));
}

TEST(ReceiverDatabase, FetchesNoExternalEntity)
{
    InstalledTools tools("receivers_external_entity.xml", {"VantaRcvr.so", "SecretRcvr.so"});
    QxTesting::WriteFile(tools.Folder() / "secret.txt", "SecretRcvr");
    ReceiverDatabase_t database;
    for (const ReceiverEntry_t& entry : database.GetReceivers()) {
        EXPECT_EQ(entry.dllName.find("Secret"), std::string::npos) << entry.displayName;
    }
}

TEST(ReceiverDatabaseLog, BrokenAndMissingFilesKeepWhatWasReadAndSayWhy)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        {
            InstalledTools tools("receivers_malformed.xml", {"VantaRcvr.so", "RivoRcvr.so"});
            ReceiverDatabase_t database;
            EXPECT_THAT(Names(database.GetReceivers()), ElementsAre("Vanta Trace|VantaRcvr|single"));
        }
        const std::vector<std::string> broken = QxTesting::PlatformLogRecords(logFile, {"E"});
        ASSERT_EQ(broken.size(), 1u);
        EXPECT_THAT(broken[0], HasSubstr("Couldn't locate configuration file <trace_server_config.xml>."));

        TemporaryFolder empty;
        QxTesting::ScopedEnvironment environment;
        environment.Set("LUMEN_BIN", empty.Path().string());
        ReceiverDatabase_t database;
        EXPECT_TRUE(database.GetReceivers().empty());
        const std::vector<std::string> records = QxTesting::PlatformLogRecords(logFile, {"E", "MP"});
        EXPECT_THAT(records, ::testing::Contains(HasSubstr("VantaRcvr.so receiver library is available and will be added")));
        EXPECT_EQ(QxTesting::PlatformLogRecords(logFile, {"E"}).size(), 2u);
        EXPECT_TRUE(QxTesting::LogShows(
            logFile, "Couldn't locate configuration file <trace_server_config.xml>.Please check your installation"));
    });
}

}  // namespace
