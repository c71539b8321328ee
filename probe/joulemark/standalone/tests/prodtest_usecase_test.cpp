// The production test behind its handle: the refusals of its set-up, its
// run's last line, the stop and the close of the probe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PyllAccessTesting.h"
#include "joulemark_testing/call_logs.h"
#include "last_error.h"
#include "qx_testing/temporary_folder.h"
#include "usecase_handles.h"

namespace {

using namespace Joulemark;
using ::testing::ElementsAre;

// Builds a configuration that passes set-up: one LDO test of 3.3 V with 5 % accuracy, for the
// device that probe hardware 40 supports. The simulated probe's settings and call log outlive a
// test, so they are reset on both sides of it.
class ProductionTest : public ::testing::Test {
protected:
    ProductionTest()
    {
        PyllAccessSim_Reset();
        config_.inputFile = folder_ / "prodtest.cfg";
        config_.device = "fernhi";
        QxTesting::WriteFile(config_.inputFile, "[LDO]\nvalue=3.3\naccuracy=5\n");
    }
    ~ProductionTest() override { PyllAccessSim_Reset(); }

    QxTesting::TemporaryFolder folder_;
    ProdtestConfig config_;
};

TEST_F(ProductionTest, RefusesWhatItCannotTest)
{
    // A probe that does not open leaves Create without a block, which gives -1. The other refusals
    // come from the set-up of the context, whose result ProdtestCreate hands on unchanged, hence
    // the different codes.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> probe;
        std::string inputFile;
        std::string device;
        // Null writes no file at all, while "" writes an empty one, so the early cases get as far
        // as the probe's own failure with a file in place.
        const char* file;
        int result;
        const char* output;
        const char* lastProbeCall;  // a probe that opened is closed again
    } cases[] = {
        {"a probe that does not open", {{"fail", "PYL_Open:-3"}}, "in.cfg", "fernhi", "",
         -1, "-3: Error occurred while opening debug probe port for communication\n", "PYL_Open 0 0 0"},
        {"a hardware version that cannot be read", {{"fail", "PYL_Version:-9"}}, "in.cfg", "fernhi", "",
         kBadParameter, "-9: Could not get hardware version\n", "PYL_Close"},
        {"probe hardware 40 and another device", {}, "in.cfg", "vell2", "", -1, "Device is not supported.\n",
         "PYL_Close"},
        {"no input file", {}, "", "fernhi", nullptr, -1, "Invalid output filename\n", "PYL_Close"},
        {"an input file that cannot be opened", {}, "missing.cfg", "fernhi", nullptr, kSetupStepFailed,
         "-7003: Failed to open configuration file\n", "PYL_Close"},
        {"a test name in the wrong case", {}, "in.cfg", "fernhi", "[ldo]\n", kSetupStepFailed,
         "-7003: Invalid text (ldo) configuration file\n", "PYL_Close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's failure setting before this case's settings go in.
        PyllAccessSim_Reset();
        for (const auto& [key, value] : c.probe) {
            PyllAccessSim_Set(key, value);
        }
        // An empty name must stay empty: joined to the folder it would become a path and miss the
        // "Invalid output filename" refusal.
        ProdtestConfig config{c.inputFile.empty() ? "" : folder_ / c.inputFile, "", c.device};
        if (c.file != nullptr) {
            QxTesting::WriteFile(config.inputFile, c.file);
        }
        // Starts as a non-null value, so the null check below proves that Create cleared it.
        void* handle = reinterpret_cast<void*>(1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ProdtestCreate(&config, &handle), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(JoulemarkTesting::ProbeCalls().back(), c.lastProbeCall);
    }

    // Any device on another probe.
    PyllAccessSim_Reset();
    // The device refused in the table above on hardware 40 is accepted on hardware 33, with the
    // same configuration file as the fixture's.
    PyllAccessSim_Set("hardware", "33");
    ProdtestConfig config{config_.inputFile, "", "vell2"};
    void* handle = nullptr;
    EXPECT_EQ(ProdtestCreate(&config, &handle), 0);
    EXPECT_EQ(ProdtestDestroy(handle), 0);
}

TEST_F(ProductionTest, RunsTheTestsUntilStopped)
{
    void* handle = nullptr;
    ASSERT_EQ(ProdtestCreate(&config_, &handle), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ProdtestRun(handle), 0);
    EXPECT_EQ(ProdtestRun(handle), 0) << "again";
    EXPECT_EQ(ProdtestStop(handle), 0);
    // The handle is still live here, so -1 is the stopped context's own answer. The run prints
    // nothing, which is why the expected output holds two runs and not three.
    EXPECT_EQ(ProdtestRun(handle), -1) << "stopped";
    // A second stop still answers 0; a handle no longer live would give -1.
    EXPECT_EQ(ProdtestStop(handle), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "LDO test PASSED. LDO voltage is 3.3V\nProduct test stopped\n"
              "LDO test PASSED. LDO voltage is 3.3V\nProduct test stopped\n");

    // Set after the set-up so that it meets the close in the context's destruction. The failure is
    // printed, but Destroy still returns 0 because the handle is gone either way.
    PyllAccessSim_Set("fail", "PYL_Close:-2");
    testing::internal::CaptureStdout();
    EXPECT_EQ(ProdtestDestroy(handle), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-2: Error occurred while closing debug probe port\n");
}

TEST_F(ProductionTest, TellsAProductTestThatCouldNotMeasure)
{
    QxTesting::WriteFile(config_.inputFile, "[LDO]\nvalue=3.3\naccuracy=5\n[HDR]\nvalue=165\n");
    // Product test 3 is the HDR one and answers -4. The LDO test before it still prints its
    // verdict, and the exact call list below shows that a failed HDR call is not tried a second
    // time.
    PyllAccessSim_Set("product_test_fail", "3:-4");
    void* handle = nullptr;
    ASSERT_EQ(ProdtestCreate(&config_, &handle), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ProdtestRun(handle), -4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "LDO test PASSED. LDO voltage is 3.3V\n-4: Failed to run usecase\n");
    // Destroyed before the calls are compared, since the list ends with the close.
    EXPECT_EQ(ProdtestDestroy(handle), 0);
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(),
                ElementsAre("PYL_Open 0 0 0", "PYL_Version", "PYL_ProductTest 1", "PYL_ProductTest 3", "PYL_Close"));
}

}  // namespace
