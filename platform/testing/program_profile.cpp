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

#include <memory>

#include "qx_testing/temporary_folder.h"

namespace {

class ProgramProfile : public ::testing::Environment {
public:
    ProgramProfile() : owner_(::getpid()), folder_(std::make_unique<QxTesting::TemporaryFolder>())
    {
        // Set before main, with no other thread yet, and without the platform
        // layer, which not every test program links.
        ::setenv("USERPROFILE", folder_->Path().c_str(), 1);
        ::setenv("HOME", folder_->Path().c_str(), 1);
    }

    ~ProgramProfile() override
    {
        // A forked child that ends through exit() leaves the folder to the
        // program that made it.
        if (::getpid() != owner_) {
            static_cast<void>(folder_.release());
        }
    }

private:
    const pid_t owner_;
    std::unique_ptr<QxTesting::TemporaryFolder> folder_;
};

[[maybe_unused]] ::testing::Environment* const kProgramProfile =
    ::testing::AddGlobalTestEnvironment(new ProgramProfile);

}  // namespace
