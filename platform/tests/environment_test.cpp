/*
 * Checks the environment wrapper: setting, reading and unsetting variables, the choice of profile
 * folder, and use from several threads at once. The variables are shared by the whole process, so
 * what one test leaves behind is visible to the next, and the profile folder of the test program
 * is itself held in them.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"

namespace {

TEST(Environment, SetReadAndUnset)
{
    EXPECT_TRUE(Platform::SetEnvironmentVariable("QX_PLATFORM_TEST_VAR", "value 1"));
    EXPECT_EQ(Platform::GetEnvironmentVariable("QX_PLATFORM_TEST_VAR"), std::optional<std::string>("value 1"));
    // An empty value is not the same as an unset variable: reading gives an empty string here, and
    // no value after the unset below.
    EXPECT_TRUE(Platform::SetEnvironmentVariable("QX_PLATFORM_TEST_VAR", ""));
    EXPECT_EQ(Platform::GetEnvironmentVariable("QX_PLATFORM_TEST_VAR"), std::optional<std::string>(""));
    EXPECT_TRUE(Platform::UnsetEnvironmentVariable("QX_PLATFORM_TEST_VAR"));
    EXPECT_FALSE(Platform::GetEnvironmentVariable("QX_PLATFORM_TEST_VAR").has_value());
}

TEST(Environment, UserProfileFallsBackToHome)
{
    // The test program's own profile lives in these two variables, and a later test in this
    // process reads it, so both are kept for restoring.
    const std::optional<std::string> savedProfile = Platform::GetEnvironmentVariable("USERPROFILE");
    const std::optional<std::string> savedHome = Platform::GetEnvironmentVariable("HOME");

    Platform::SetEnvironmentVariable("USERPROFILE", "/profile");
    Platform::SetEnvironmentVariable("HOME", "/home/me");
    EXPECT_EQ(Platform::UserProfileDirectory(), std::optional<std::string>("/profile"));
    // An empty USERPROFILE counts as missing, so HOME answers although the variable is still set.
    Platform::SetEnvironmentVariable("USERPROFILE", "");
    EXPECT_EQ(Platform::UserProfileDirectory(), std::optional<std::string>("/home/me"));
    Platform::UnsetEnvironmentVariable("USERPROFILE");
    Platform::UnsetEnvironmentVariable("HOME");
    EXPECT_FALSE(Platform::UserProfileDirectory().has_value());

    if (savedProfile) {
        Platform::SetEnvironmentVariable("USERPROFILE", *savedProfile);
    }
    if (savedHome) {
        Platform::SetEnvironmentVariable("HOME", *savedHome);
    }
}

// The profile qx_add_test gives every test program (program_profile.cpp of
// platform/testing): a temporary folder of the process, in USERPROFILE and
// HOME, that outlives a forked child ending through exit().
TEST(TestProgramProfile, IsATemporaryFolderOfTheProcessThatAForkedChildLeaves)
{
    const std::optional<std::string> profile = Platform::UserProfileDirectory();
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(Platform::GetEnvironmentVariable("HOME"), profile);
    const std::filesystem::path folder(*profile);
    // Compares the folders themselves and not their spelling, so a temporary directory reached
    // through a link still matches.
    EXPECT_TRUE(std::filesystem::equivalent(folder.parent_path(), std::filesystem::temp_directory_path()));
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test. For process 4321 the name has to begin with "qx_test_4321_".
    EXPECT_EQ(folder.filename().string().rfind("qx_test_" + std::to_string(::getpid()) + "_", 0), 0u);

    const QxTesting::TemporaryFolder reports;
    EXPECT_EQ(QxTesting::InChildProcess(reports, [] { return std::string("ended"); }), "ended");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(Environment, ConcurrentWritersAndReadersStayConsistent)
{
    // Writers keep adding new variables (which grows the variable array)
    // while readers read; every read sees a whole value.
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 2; ++writer) {
        // The writer number is captured by value, because the loop changes it while the thread
        // runs and the two threads must use separate names.
        threads.emplace_back([writer] {
            for (int i = 0; i < 300; ++i) {
                const std::string name = "QX_PLATFORM_GROW_" + std::to_string(writer) + "_" + std::to_string(i);
                Platform::SetEnvironmentVariable(name, name);
            }
        });
    }
    // Set while the writers may already be running but before the first reader starts, so no
    // reader can find it missing and report a false failure.
    Platform::SetEnvironmentVariable("QX_PLATFORM_STEADY", "steady value");
    for (int reader = 0; reader < 4; ++reader) {
        threads.emplace_back([&failed] {
            for (int i = 0; i < 2000; ++i) {
                if (Platform::GetEnvironmentVariable("QX_PLATFORM_STEADY") != std::optional<std::string>("steady value")) {
                    // Readers just raise a flag, and the main thread checks it once after joining
                    // them.
                    failed = true;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(failed);
    // Removes the 2 x 300 variables again, so that tests running later in this process do not
    // inherit them.
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < 300; ++i) {
            Platform::UnsetEnvironmentVariable("QX_PLATFORM_GROW_" + std::to_string(writer) + "_" + std::to_string(i));
        }
    }
}

}  // namespace
