// The devices of a saved trace data file, in processes of their own: the
// first listing of a file puts the installation's property databases and
// programs in the environment, once, unless the host named the databases.
#include <gtest/gtest.h>

#include <string>

#include "device_id_section.h"
#include "engine_testing.h"
#include "platform/environment.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "session_testing/trace_header_writer.h"
#include "trace_header.h"

namespace {

using QxTesting::ChildRequire;

// A capture of vell2's Armv8a_0 with the file's device identifier.
std::string Vell2Capture(const QxTesting::TemporaryFolder& folder)
{
    // The trace file is written first and the device identifier is then saved to the same path, so
    // the two steps cannot change places.
    const std::string path = folder / "vell2_capture.tdf";
    SessionTesting::TraceHeaderContent header;
    header.version = 20;
    header.receiverName = "ETB";
    header.cpuName = "vell2/Armv8a_0";
    QxTesting::WriteFile(path, SessionTesting::TraceDataFileWithHeader(header));
    EvxTrace::ConfigFile::DeviceIdRecord_t devices;
    devices.devices = {{"vell2", 0x0C302001}};
    std::string error;
    ChildRequire(EvxTrace::ConfigFile::ChipIdLookup_t(path, EvxTrace::ConfigFile::kFormattedCompressed)
                     .Save(devices, error),
                 "the device identifier written: " + error);
    return path;
}

std::string Variable(const char* name)
{
    // An unset variable gets a text of its own, which keeps it apart from one that is set but
    // empty.
    return Platform::GetEnvironmentVariable(name).value_or("(unset)");
}

// Lists the file's devices twice with the base folder given.
void ListTwice(const std::string& base, const std::string& capture)
{
    WebLumenTools* const engine = EngineTesting::Engine(base);
    ChildRequire(engine != nullptr, "the engine is made");
    // The second pass is what tests "once": an engine that extended PATH at each listing would
    // leave the folder in it twice.
    for (int listing = 0; listing < 2; ++listing) {
        const EngineTesting::Listing devices = EngineTesting::ListDevices(*engine, false, capture);
        ChildRequire(devices.result == 0, "listed: " + devices.error);
        // The name and the id are those Vell2Capture saved, so the listing is read from the file.
        // The id is compared as unsigned, the form the JSON value is asked for.
        ChildRequire(devices.devices.size() == 1 && devices.devices[0]["name"].asString() == "vell2" &&
                         devices.devices[0]["id"].asUInt() == 0x0C302001u &&
                         devices.devices[0]["device_info"]["type"].asString() == "device",
                     "the file's device");
    }
}

TEST(EngineTraceDataFile, TheFirstListingNamesTheInstallationsDatabasesAndProgramsOnce)
{
    // Environment variables belong to the process. A process of its own keeps an earlier listing
    // from having set them already, and keeps these changes from the other tests.
    QxTesting::InFreshProcess([] {
        const QxTesting::TemporaryFolder folder;
        const std::string capture = Vell2Capture(folder);
        // Must come before the first listing, since a value inherited from the host would make the
        // engine leave the environment alone.
        Platform::UnsetEnvironmentVariable("LUMEN_XMLDB");
        // Taken before the listing, as the expected value is this text with one folder added.
        const std::string path = Variable("PATH");
        // The base folder without its final "/".
        const std::string base = QX_HOST_INSTALL_DIR "/wkb_base";
        ListTwice(base, capture);
        // The base was given without a final slash, so the engine has to put one between it and
        // "probe".
        ChildRequire(Variable("LUMEN_XMLDB") == base + "/probe/analysis/xmldb/evx_config",
                     "the databases: " + Variable("LUMEN_XMLDB"));
        // The folder goes at the end, so programs already found through PATH keep their
        // precedence. With a PATH of "/bin" the result after both listings is "/bin:" followed by
        // the base and "/probe/analysis/bin".
        ChildRequire(Variable("PATH") == path + ":" + base + "/probe/analysis/bin",
                     "the programs once: " + Variable("PATH"));
    });
}

TEST(EngineTraceDataFile, DatabasesTheHostNamedLeaveTheEnvironmentAsItIs)
{
    QxTesting::InFreshProcess([] {
        const QxTesting::TemporaryFolder folder;
        const std::string capture = Vell2Capture(folder);
        // Set before the engine's first listing, which is when the engine looks at it.
        Platform::SetEnvironmentVariable("LUMEN_XMLDB", EngineTesting::kPropertyDatabases);
        const std::string path = Variable("PATH");
        ListTwice(EngineTesting::kBase, capture);
        ChildRequire(Variable("LUMEN_XMLDB") == EngineTesting::kPropertyDatabases, "the host's databases");
        // PATH is left alone too: databases named by the host switch off both changes, not just
        // the one to LUMEN_XMLDB.
        ChildRequire(Variable("PATH") == path, "PATH as it was: " + Variable("PATH"));
    });
}

}  // namespace
