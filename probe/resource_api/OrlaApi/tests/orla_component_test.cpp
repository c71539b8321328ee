// A unit's access to the accelerator by register name and memory word: the
// error texts (fixed, or composed into the module's buffer and cut to it),
// the trace-side log's records, and a null adapter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "orla_component.h"
#include "orla_error_text.h"
#include "orla_system.h"
#include "orla_test_support.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using Orla::OrlaComponent;
using Orla::OrlaSystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class OrlaComponentTest : public OrlaTesting::VisionCpuTest {
protected:
    OrlaComponentTest() : VisionCpuTest("OrlaComponentTest/Vision") {}

    OrlaSystem system{1, nullptr};
};

TEST_F(OrlaComponentTest, NamedRegistersAreReadAndWrittenThroughTheAdapter)
{
    OrlaComponent unit(0, cpu, &system);
    const QxTesting::TraceLogCapture log;
    const char* error = nullptr;
    ASSERT_FALSE(unit.WriteNamedRegister("DBG_CNTL", 0x12, error));
    uint32_t value = 0;
    ASSERT_FALSE(unit.ReadNamedRegister("DBG_CAP", value, error));
    EXPECT_EQ(value, 0x4400u);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(RegisterValue("DBG_CNTL"), 0x12u);
    EXPECT_THAT(log.Records(), ElementsAre("M OrlaApi: Write DBG_CNTL, Data 0x12")) << "a read is not logged";
}

TEST_F(OrlaComponentTest, AFailedAccessComposesItsTextAndLogsIt)
{
    InjectFault(kEmuTgtLinkFaultRegisterLookup, "DBG_HWBP_1_CNTL");
    InjectFault(kEmuTgtLinkFaultRegister, "DBG_HWWP_2_AMASK");
    struct Case {
        const char* name;
        bool write;
        const char* text;
    };
    const Case cases[] = {
        {"DBG_HWBP_1_CNTL", false, "DBG_HWBP_1_CNTL Can not get the ID for the ANA register"},
        {"DBG_HWBP_1_CNTL", true, "DBG_HWBP_1_CNTL Can not get the ID for the ANA register"},
        {"DBG_HWWP_2_AMASK", false, "DBG_HWWP_2_AMASK Register read failed"},
        {"DBG_HWWP_2_AMASK", true, "DBG_HWWP_2_AMASK Register write failed"},
        {"DBG_NOT_THERE", false, "DBG_NOT_THERE Can not get the ID for the ANA register"},
    };
    OrlaComponent unit(0, cpu, &system);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.write ? " written" : " read"));
        const QxTesting::TraceLogCapture log;
        const char* error = nullptr;
        uint32_t value = 0x5A;
        EXPECT_TRUE(c.write ? unit.WriteNamedRegister(c.name, 1, error) : unit.ReadNamedRegister(c.name, value, error));
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error, c.text);
        EXPECT_EQ(value, 0x5Au) << "a failed read leaves the value";
        EXPECT_THAT(log.Records(), ElementsAre("E OrlaApi: " + std::string(c.text)));
    }
}

TEST_F(OrlaComponentTest, AComposedTextIsCutToTheBuffer)
{
    const std::string name(300, 'R');
    OrlaComponent unit(0, cpu, &system);
    const char* error = nullptr;
    uint32_t value = 0;
    ASSERT_TRUE(unit.ReadNamedRegister(name.c_str(), value, error));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(std::strlen(error), Orla::kErrorTextBytes - 1);
    EXPECT_EQ(std::string(error), name.substr(0, Orla::kErrorTextBytes - 1));

    // The longest text the units compose fits whole.
    ASSERT_TRUE(unit.ReadNamedRegister("DBG_HWWP_15_AMASK", value, error));
    EXPECT_STREQ(error, "DBG_HWWP_15_AMASK Can not get the ID for the ANA register");
}

TEST_F(OrlaComponentTest, MemoryWordsGoToPageZeroAndFailWithFixedTexts)
{
    OrlaComponent unit(0, cpu, &system);
    const QxTesting::TraceLogCapture log;
    const char* error = nullptr;
    ASSERT_FALSE(unit.WriteMemoryWord(0xCAFE, 0x8000, error));
    uint32_t value = 0;
    ASSERT_FALSE(unit.ReadMemoryWord(value, 0x8000, error));
    EXPECT_EQ(value, 0xCAFEu);
    uint32_t stored = 0;
    ASSERT_TRUE(EmuTgtLinkTesting::Peek(cpuName, 0, 0x8000, &stored));
    EXPECT_EQ(stored, 0xCAFEu);
    EXPECT_EQ(error, nullptr);

    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(cpuName, kEmuTgtLinkFaultAddress, 0x9000, nullptr, 3));
    EXPECT_TRUE(unit.WriteMemoryWord(1, 0x9000, error));
    EXPECT_STREQ(error, "Register write failed");
    EXPECT_TRUE(unit.ReadMemoryWord(value, 0x9000, error));
    EXPECT_STREQ(error, "Register read failed");
    EXPECT_THAT(log.Records(), IsEmpty());
}

TEST_F(OrlaComponentTest, WithoutAnAdapterEveryAccessFails)
{
    OrlaComponent unit(0, nullptr, &system);
    const QxTesting::TraceLogCapture log;
    uint32_t value = 0;
    for (int access = 0; access < 4; ++access) {
        SCOPED_TRACE(access);
        const char* error = nullptr;
        const bool failed = access == 0   ? unit.ReadNamedRegister("DBG_CAP", value, error)
                            : access == 1 ? unit.WriteNamedRegister("DBG_CNTL", 0, error)
                            : access == 2 ? unit.ReadMemoryWord(value, 0, error)
                                          : unit.WriteMemoryWord(0, 0, error);
        EXPECT_TRUE(failed);
        EXPECT_STREQ(error, "Invalid TgtAccess");
    }
    EXPECT_THAT(log.Records(), IsEmpty());
}

}  // namespace
