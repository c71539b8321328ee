// The program's environment: every test of the program runs in a process of
// its own, and the CPU roles are read once per process, so the invented roles
// and the test databases are named before any test runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cpu_roles.h"
#include "platform/held_library.h"
#include "qx_testing/temporary_folder.h"
#include "server_fixture.h"

namespace EvxServerTesting {

Texts ChipIdLookupCalls()
{
    static const Platform::HeldLibrary library("ChipIdLookup", "ChipIdLookup");
    return JournalLines(library.Bind<const char* (*)()>("ChipIdLookupTest_Calls")());
}

namespace {

class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The libraries the servers load publish the user's trace folders
        // on their first call: a profile of the program's own.
        environment_.Set("USERPROFILE", profile_.Path().string());
        environment_.Set(TargetOperations::kCpuRolesVariable, kData + "/evx_cpu_roles_test.ini");
        environment_.Set("LUMEN_XMLDB", kData);
    }

private:
    const QxTesting::TemporaryFolder profile_;
    QxTesting::ScopedEnvironment environment_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

}  // namespace

}  // namespace EvxServerTesting
