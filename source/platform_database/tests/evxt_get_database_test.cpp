/*
 * Checks that the exported EVXT_GetDatabase gives a process one database and reads its file once,
 * also when the first load fails or several threads make the first call. The parent copies a
 * fixture into place, then a scenario in a child process loads the library and returns its
 * findings as a string. The parent compares that string and counts records in the log the child
 * wrote, so the log shows how often the file was read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform_database.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"

namespace {

using QxTesting::ChildRequire;
using QxTesting::ReadFile;
namespace fs = std::filesystem;

const fs::path kFixtures = QX_DATABASE_FIXTURES;

// Inside a child: the export, found the way the session manager finds it.
EVXT_GetDatabase_t BindGetDatabase()
{
    Platform::LibraryHandle library = Platform::OpenLibrary("qx_evxt_database");
    ChildRequire(library != nullptr, Platform::LastLibraryErrorText());
    auto getDatabase = reinterpret_cast<EVXT_GetDatabase_t>(Platform::FindSymbol(library, "EVXT_GetDatabase"));
    ChildRequire(getDatabase != nullptr, "EVXT_GetDatabase is not exported");
    return getDatabase;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // counted twice in "aaa".
    for (std::size_t found = text.find(part); found != std::string::npos; found = text.find(part, found + 1)) {
        ++count;
    }
    return count;
}

// The database is one per process: every case loads the library in a child
// process of its own, with the platform log on.
class GetDatabase : public ::testing::Test {
protected:
    std::string InChild(const std::string& fixture, const std::function<std::string()>& scenario)
    {
        fs::copy_file(kFixtures / fixture, DatabaseFile(), fs::copy_options::overwrite_existing);
        return QxTesting::InChildProcess(folder_, [&] {
            // The environment is set before the scenario loads the library, so the first database
            // call already finds the folder and the log.
            Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
            Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", logFile_);
            Platform::SetEnvironmentVariable("LUMEN_XMLDB", folder_.Path().string());
            return scenario();
        });
    }

    std::string DatabaseFile() const { return folder_ / "evx_trace_platform.xml"; }

    // Declared before logFile_, whose initializer uses it; members are initialized in this order.
    QxTesting::TemporaryFolder folder_;
    const std::string logFile_ = folder_ / "platform.log";
};

TEST_F(GetDatabase, AFailedLoadIsNotRetried)
{
    const std::string report = InChild("malformed.xml", [&] {
        EVXT_GetDatabase_t getDatabase = BindGetDatabase();
        EvxTrace::Database_t* first = getDatabase();
        // With the file gone, a second attempt to load it would log "Could not open", which the
        // parent expects to count zero times.
        fs::remove(DatabaseFile());
        EvxTrace::Database_t* second = getDatabase();
        const EvxTrace::Database_t::Device_t* kept = second->LookupDevice(0x10);
        return std::string(first == second ? "same" : "different") + "|" + (kept != nullptr ? kept->GetName() : "none");
    });
    EXPECT_EQ(report, "same|KEPT");
    const std::string log = ReadFile(logFile_);
    EXPECT_EQ(Count(log, "Recoverable XML error detected when parsing"), 1u);
    EXPECT_EQ(Count(log, "Could not open platform database file"), 0u) << "the file is not looked for again";
}

TEST_F(GetDatabase, ConcurrentFirstCallsReadTheFileOnce)
{
    constexpr int kThreads = 8;
    const std::string report = InChild("lookup.xml", [&] {
        EVXT_GetDatabase_t getDatabase = BindGetDatabase();
        // Sized before the threads start, so each thread writes an element of its own and no lock
        // is needed.
        std::vector<EvxTrace::Database_t*> databases(kThreads);
        std::vector<std::thread> threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            // The index is captured by value because the loop goes on changing it while the
            // threads run.
            threads.emplace_back([&databases, getDatabase, thread] { databases[thread] = getDatabase(); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (EvxTrace::Database_t* database : databases) {
            ChildRequire(database == databases.front(), "two databases");
        }
        return std::string(databases.front()->LookupDevice(0x1234) != nullptr ? "found" : "missing");
    });
    EXPECT_EQ(report, "found");
    // One read of the fixture logs four devices; a second read would bring the count to eight.
    EXPECT_EQ(Count(ReadFile(logFile_), "Adding device: "), 4u);
}

}  // namespace
