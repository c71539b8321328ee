// The production test over the pyll_access stand-in's probe: how the
// configuration file reads, the tolerance bands, the HDR retry, the lines
// and the result when a probe call fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PyllAccessTesting.h"
#include "joulemark_testing/call_logs.h"
#include "emulator_comm.h"
#include "jm_exception.h"
#include "product_test_suite.h"
#include "pyll_access.h"
#include "qx_testing/temporary_folder.h"

namespace {

using Joulemark::ProductTestSuite;
using ::testing::Contains;
using ::testing::Not;

// A probe opened directly, as the production test opens it, with the
// readings the test sets.
class ProductTest : public ::testing::Test {
protected:
    // The reset comes before the open, so no failure setting left by another test can meet it.
    // probe_ was given the address of probeHandle_ while that was still null, and sees the handle
    // that this open stores there.
    ProductTest()
    {
        PyllAccessSim_Reset();
        EXPECT_EQ(PYL_Open(&probeHandle_, 0, 0, 0), 0);
    }
    ~ProductTest() override
    {
        // Closes while probe_ and probeHandle_ still exist, as members are destroyed after this
        // body.
        PYL_Close(&probeHandle_);
        PyllAccessSim_Reset();
    }

    // Writes to one path, so a later call replaces the earlier text. That is fine for these tests,
    // because a suite reads its file while it is constructed.
    std::string Configuration(const std::string& text)
    {
        const std::string path = folder_ / "prodtest.cfg";
        QxTesting::WriteFile(path, text);
        return path;
    }

    QxTesting::TemporaryFolder folder_;
    void* probeHandle_ = nullptr;
    Joulemark::EmulatorComm_PYLL probe_{&probeHandle_};
};

TEST_F(ProductTest, MeasuresEachTestOfTheFileAndGivesItsVerdict)
{
    // The bands include their ends: 3.3 V with 5 % allows 0.165 V either way, so 3135 mV and 3465
    // mV pass and 3466 mV fails. For VBUS, 5 V with 10 % starts at 4.5 V, so 4400 mV fails, and
    // with 1 % it starts at 4.95 V, so 4950 mV passes. HDR compares 165, which is 0xA5, with a
    // reading of 0x1A5 and passes: the 0x100 bit does not count. A first reading of 0x1A4 does not
    // match and leads to the second.
    const struct {
        const char* what;
        const char* file;
        std::vector<std::pair<const char*, const char*>> probe;
        // A reading outside its band is a verdict in the printed lines and leaves the result at 0.
        // A nonzero result is the code of the probe call that failed.
        int32_t result;
        // A failed test prints two lines, the second starting with a tab that is part of the
        // comparison.
        std::vector<std::string> lines;
    } cases[] = {
        {"the band's low end passes", "[LDO]\nvalue=3.3\naccuracy=5\n", {{"ldo_mv", "3135"}}, 0,
         {"LDO test PASSED. LDO voltage is 3.135V"}},
        {"the band's high end passes", "[LDO]\nvalue=3.3\naccuracy=5\n", {{"ldo_mv", "3465"}}, 0,
         {"LDO test PASSED. LDO voltage is 3.465V"}},
        {"past the band", "[LDO]\nvalue=3.3\naccuracy=5\n", {{"ldo_mv", "3466"}}, 0,
         {"LDO Test FAILED!! LDO voltage detected as 3.466V.", "\tExpected value is 3.3V with +/- 5% accuracy"}},
        {"VBUS", "[VBUS]\nvalue=5\naccuracy=10\n[VBUS]\nvalue=5\naccuracy=10\n", {{"vbus_mv", "4400"}}, 0,
         {"VBUS Test FAILED!!. VBUS voltage detected as 4.4V.", "\tExpected value is 5V with +/- 10% accuracy",
          "VBUS Test FAILED!!. VBUS voltage detected as 4.4V.", "\tExpected value is 5V with +/- 10% accuracy"}},
        {"a crystal without keys passes only 0 Hz", "[XTAL]\n", {}, 0,
         {"Crystal Test FAILED!!. Crystal frequency detected as 12000000Hz.",
          "\tExpected value is 0Hz with +/- 0 accuracy"}},
        {"the same section twice is tested twice", "[XTAL]\n[XTAL]\n", {{"xtal_hz", "0"}}, 0,
         {"Crystal test PASSED. Frequency is 0 Hz", "Crystal test PASSED. Frequency is 0 Hz"}},
        {"a section without its closing bracket", "[LDO\nvalue=3.3\naccuracy=1\n", {}, 0,
         {"LDO test PASSED. LDO voltage is 3.3V"}},
        {"blanks around the equals sign set nothing", "[LDO]\nvalue = 3.3\naccuracy=5\n", {}, 0,
         {"LDO Test FAILED!! LDO voltage detected as 3.3V.", "\tExpected value is 0V with +/- 5% accuracy"}},
        {"a key before the first section sets the first test", "value=1\n[XTAL]\n", {{"xtal_hz", "1"}}, 0,
         {"Crystal test PASSED. Frequency is 1 Hz"}},
        {"keys after a section without a name go to the next test",
         "[LDO]\nvalue=3.3\n[\nvalue=5\naccuracy=1\n[VBUS]\n", {{"vbus_mv", "4950"}}, 0,
         {"LDO test PASSED. LDO voltage is 3.3V", "VBUS test PASSED. VBUS voltage is 4.95V"}},
        {"carriage returns, comments and other keys", "# bench 2\r\n[LDO]\r\nvalue=3.3\r\nunit=V\r\naccuracy=5\r\n", {},
         0, {"LDO test PASSED. LDO voltage is 3.3V"}},
        {"HDR values are decimal: 0xA5 is 0", "[HDR]\nvalue=0xA5\n", {}, 0,
         {"HDR Test FAILED!!. HDR config is 0x1a5", "\tExpected value is 0x0"}},
        {"HDR passes on its second reading", "[HDR]\nvalue=165\n", {{"hdr", "0x1A4, 0x1A5"}}, 0,
         {"HDR Test PASSED. HDR config is 0x1a5"}},
        {"HDR fails after two readings", "[HDR]\nvalue=200\n", {{"hdr", "0x1A4, 0x1A5"}}, 0,
         {"HDR Test FAILED!!. HDR config is 0x1a5", "\tExpected value is 0xc8"}},
        {"a failing probe call ends the run after its lines",
         "[LDO]\nvalue=3.3\naccuracy=5\n[VBUS]\nvalue=5\naccuracy=5\n[XTAL]\nvalue=12000000\n",
         {{"product_test_fail", "0:-4"}}, -4,
         {"LDO test PASSED. LDO voltage is 3.3V", "VBUS test PASSED. VBUS voltage is 5V"}},
        {"a failing HDR call ends it without a line", "[HDR]\nvalue=165\n[LDO]\nvalue=3.3\n",
         {{"product_test_fail", "3:-6"}}, -6, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the call log as well as the settings, so the check after the loop sees the calls
        // of the last case alone. In that case HDR fails first and the LDO test, product test 1,
        // must not follow.
        PyllAccessSim_Reset();
        for (const auto& [key, value] : c.probe) {
            PyllAccessSim_Set(key, value);
        }
        // A fresh suite for each case, since the file is read at construction and its tests are
        // kept in the suite.
        ProductTestSuite suite(Configuration(c.file), &probe_);
        testing::internal::CaptureStdout();
        EXPECT_EQ(suite.RunTests(), c.result);
        EXPECT_EQ(QxTesting::SplitLines(testing::internal::GetCapturedStdout()), c.lines);
    }
    // The test after a failing call is not measured.
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(), Not(Contains("PYL_ProductTest 1")));
}

TEST_F(ProductTest, ReadsTheTestsInFileOrder)
{
    // RunTests is not called here: the items are complete once the suite is constructed.
    ProductTestSuite suite(Configuration("[HDR]\nvalue=165\naccuracy=3\n[XTAL]\nvalue=32768\naccuracy=0.5\n[HDR]\n"),
                           &probe_);
    ASSERT_EQ(suite.Items().size(), 3u);
    EXPECT_EQ(suite.Items()[0].name, "HDR");
    EXPECT_EQ(suite.Items()[0].value, 165);
    EXPECT_EQ(suite.Items()[1].name, "XTAL");
    EXPECT_EQ(suite.Items()[1].accuracy, 0.5);
    // The second HDR section has no keys and reads 0, not the 165 of the first: values do not
    // carry over to a later section of the same name.
    EXPECT_EQ(suite.Items()[2].value, 0);
}

TEST_F(ProductTest, RefusesAFileItCannotReadOrAnUnknownTest)
{
    // Names must match exactly, in case and blanks. An empty pair of brackets is refused, although
    // a lone opening bracket is accepted in the table above. Without a closing bracket the name
    // runs to the end of the line, so "[LDO" works with a bare line feed, but "[HDR" before a
    // carriage return takes that character into its name and is refused.
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"[ldo]\nvalue=3.3\n", "Invalid text (ldo) configuration file"},
        {"[]\n", "Invalid text () configuration file"},
        {"[LDO]\n[ VBUS]\n", "Invalid text ( VBUS) configuration file"},
        {"[LDO]\r\n[HDR\r\n", "Invalid text (HDR\r) configuration file"},
    };
    for (const auto& c : cases) {
        try {
            ProductTestSuite suite(Configuration(c.file), &probe_);
            // Reached when the constructor did not throw. An exception of another type is not
            // caught here and fails the test too.
            ADD_FAILURE() << "read " << c.file;
        } catch (const Joulemark::JMException& refusal) {
            EXPECT_STREQ(refusal.what(), c.message);
        }
    }
    try {
        ProductTestSuite suite(folder_ / "missing.cfg", &probe_);
        ADD_FAILURE() << "opened";
    } catch (const Joulemark::JMException& refusal) {
        EXPECT_STREQ(refusal.what(), "Failed to open configuration file");
    }
    try {
        // The file is valid, so the null probe is the one thing left to refuse.
        ProductTestSuite suite(Configuration("[LDO]\n"), nullptr);
        ADD_FAILURE() << "made without a probe";
    } catch (const Joulemark::JMException& refusal) {
        EXPECT_STREQ(refusal.what(), "Invalid debug probe handle");
    }
}

}  // namespace
