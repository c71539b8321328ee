// The user profile of a test program (linked into every program qx_add_test
// makes): USERPROFILE and HOME name a temporary folder of the program's own
// from its static initialisation on. The libraries publish the profile's
// trace folders (".QX-trace") on their first call, often once per process,
// and write there, so the variables are set before any test or library call
// and the real profile of the machine running the tests stays untouched. A
// test that looks into a profile still makes one of its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "qx_testing/temporary_folder.h"

namespace {

// Reachable for the life of the process, so that a forked child that ends
// through exit() leaves the folder to the program that made it without the
// leak checker taking it for a leak.
QxTesting::TemporaryFolder* programFolder = nullptr;

class ProgramProfile : public ::testing::Environment {
public:
    ProgramProfile() : owner_(::getpid())
    {
        programFolder = new QxTesting::TemporaryFolder;
        // Set before main, with no other thread yet, and without the platform
        // layer, which not every test program links.
        ::setenv("USERPROFILE", programFolder->Path().c_str(), 1);
        ::setenv("HOME", programFolder->Path().c_str(), 1);
    }

    ~ProgramProfile() override
    {
        if (::getpid() == owner_) {
            delete programFolder;
            programFolder = nullptr;
        }
    }

private:
    const pid_t owner_;
};

[[maybe_unused]] ::testing::Environment* const kProgramProfile =
    ::testing::AddGlobalTestEnvironment(new ProgramProfile);

}  // namespace
