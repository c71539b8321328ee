#include <gtest/gtest.h>

#include <string>

#include "stm_trace_settings.h"

namespace {

using Qx::Kel::Trace::ApplyValueText;
using Qx::Kel::Trace::FormatKeyLines;
using Qx::Kel::Trace::GetSetting;
using Qx::Kel::Trace::SetSetting;
using Qx::Kel::Trace::StmTraceSettings;

constexpr std::uint32_t kNumber = 2;
constexpr std::uint32_t kFlag = 5;

// Every key with its default and a value SetSetting stores and GetSetting
// gives back; the extra names are refused.
TEST(StmTraceSettings, EveryKeyGetsItsDefaultAndTakesANewValue)
{
    const struct {
        const char* key;
        std::uint32_t kind;
        std::uint32_t initial;
        std::uint32_t set;  // 0 refuses the set
        std::uint32_t stored;
    } cases[] = {
        {"Instruction_Compress", kNumber, 0, 7, 7},
        {"Data_Compress", kNumber, 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"MReqInfo_Sel_0", kNumber, 0, 10, 10},
        {"MReqInfo_Sel_1", kNumber, 0, 11, 11},
        {"MReqInfo_Sel_2", kNumber, 0, 12, 12},
        {"MReqInfo_Sel_3", kNumber, 0, 13, 13},
        {"MReqInfo_Sel_4", kNumber, 0, 14, 14},
        {"MReqInfo_Sel_5", kNumber, 0, 15, 15},
        {"MReqInfo_Sel_6", kNumber, 0, 16, 16},
        {"MReqInfo_Sel_7", kNumber, 0, 17, 17},
        {"OCPWP_Probe_ID", kNumber, 0, 3, 3},
        {"STM_data_flip", kFlag, 0, 2, 1},
        {"HEAD_Present_0", kFlag, 0, 0x100, 1},
        {"HEAD_Pointer_0", kNumber, 0, 0x100, 0x100},
        {"HEAD_Present_1", kFlag, 0, 1, 1},
        {"HEAD_Pointer_1", kNumber, 0, 0x200, 0x200},
        {"STM_Buffer_Wrapped", kFlag, 0, 5, 1},
        {"ZEL_Protocol", kFlag, 0, 1, 1},
        {"STM_RIVO_fprocess_clock_hz", kNumber, 1, 250000000, 250000000},
        {"STM_RIVO_target_clock_hz", kNumber, 1, 100000000, 100000000},
        {"STM_RIVO_target_pins", kNumber, 4, 16, 16},
        {"Needs_Preprocess", kFlag, 1, 0, 0},
        {"STM_STP_Version", kNumber, 1, 2, 2},
        {"STM_ATB_Id", kNumber, 1, 9, 9},
        // The low byte only: 0x100 leaves it clear, 0x101 sets it.
        {"STM_LumenToolsLib_Import", kFlag, 0, 0x100, 0},
        {"TALLYSET_EVEVT_GROUP_NUM", kNumber, 0, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        StmTraceSettings settings;
        TracePropertyValue value;
        value.text = "kept";
        ASSERT_TRUE(GetSetting(settings, c.key, value));
        EXPECT_EQ(value.kind, c.kind);
        EXPECT_EQ(value.number, c.initial);
        TracePropertyValue newValue;
        newValue.kind = 6;  // not looked at
        newValue.number = c.set;
        EXPECT_TRUE(SetSetting(settings, c.key, newValue));
        ASSERT_TRUE(GetSetting(settings, c.key, value));
        EXPECT_EQ(value.number, c.stored);
        EXPECT_EQ(value.text, "kept");
    }
    StmTraceSettings settings;
    TracePropertyValue one;
    one.number = 0x101;
    EXPECT_TRUE(SetSetting(settings, "STM_LumenToolsLib_Import", one));
    EXPECT_TRUE(settings.lumenToolsLibImport);
}

TEST(StmTraceSettings, CycleModeDeltaIsReadOnlyAndUnknownKeysLeaveTheRecord)
{
    StmTraceSettings settings;
    TracePropertyValue value;
    ASSERT_TRUE(GetSetting(settings, "CycleModeDelta", value));
    EXPECT_EQ(value.kind, kFlag);
    EXPECT_EQ(value.number, 1u);
    EXPECT_FALSE(SetSetting(settings, "CycleModeDelta", value));
    EXPECT_FALSE(ApplyValueText(settings, "CycleModeDelta", "1"));

    for (const char* key : {"STM_has_sideband", "Decoder_Type", "", "stm_atb_id"}) {
        SCOPED_TRACE(key);
        TracePropertyValue untouched;
        untouched.kind = 9;
        untouched.text = "t";
        untouched.number = 42;
        EXPECT_FALSE(GetSetting(settings, key, untouched));
        EXPECT_EQ(untouched.kind, 9u);
        EXPECT_EQ(untouched.text, "t");
        EXPECT_EQ(untouched.number, 42u);
        EXPECT_FALSE(SetSetting(settings, key, untouched));
        EXPECT_FALSE(ApplyValueText(settings, key, "1"));
    }
}

TEST(StmTraceSettings, ValueTextsAreReadByTheKeysRule)
{
    const struct {
        const char* key;
        const char* text;
        std::uint32_t number;
    } cases[] = {
        {"STM_data_flip", "yes", 1},
        {"STM_data_flip", "0", 0},
        {"STM_data_flip", "00", 1},
        {"STM_LumenToolsLib_Import", "", 1},
        {"Needs_Preprocess", "yes", 0},
        {"Needs_Preprocess", "2", 1},
        {"HEAD_Pointer_0", "0x100", 0},
        {"HEAD_Pointer_0", "  -12abc", static_cast<std::uint32_t>(-12)},
        {"HEAD_Pointer_1", "99999999999", 0x7FFFFFFF},
        {"HEAD_Pointer_1", "-99999999999", 0x80000000u},
        {"STM_RIVO_target_clock_hz", "1.5e8", 150000000},
        {"STM_RIVO_target_clock_hz", "-2.9", static_cast<std::uint32_t>(-2)},
        {"STM_RIVO_fprocess_clock_hz", "1e30", 0x7FFFFFFF},
        {"STM_RIVO_fprocess_clock_hz", "-inf", 0x80000000u},
        {"STM_RIVO_fprocess_clock_hz", "nan", 0},
        {"STM_RIVO_fprocess_clock_hz", "MHz", 0},
        {"STM_ATB_Id", "3", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        StmTraceSettings settings;
        ASSERT_TRUE(ApplyValueText(settings, c.key, c.text));
        TracePropertyValue value;
        ASSERT_TRUE(GetSetting(settings, c.key, value));
        EXPECT_EQ(value.number, c.number);
    }
}

TEST(StmTraceSettings, KeyLinesOfTheDefaultsAndBack)
{
    const StmTraceSettings defaults;
    EXPECT_EQ(FormatKeyLines(defaults),
              "Instruction_Compress = 0\n"
              "Data_Compress = 0\n"
              "MReqInfo_Sel_0 = 0\n"
              "MReqInfo_Sel_1 = 0\n"
              "MReqInfo_Sel_2 = 0\n"
              "MReqInfo_Sel_3 = 0\n"
              "MReqInfo_Sel_4 = 0\n"
              "MReqInfo_Sel_5 = 0\n"
              "MReqInfo_Sel_6 = 0\n"
              "MReqInfo_Sel_7 = 0\n"
              "OCPWP_Probe_ID = 0\n"
              "STM_data_flip = 0\n"
              "HEAD_Present_0 = 0\n"
              "HEAD_Pointer_0 = 0\n"
              "HEAD_Present_1 = 0\n"
              "HEAD_Pointer_1 = 0\n"
              "STM_Buffer_Wrapped = 0\n"
              "ZEL_Protocol = 0\n"
              "STM_RIVO_fprocess_clock_hz = 1\n"
              "STM_RIVO_target_clock_hz = 1\n"
              "STM_RIVO_target_pins = 4\n"
              "Needs_Preprocess = 1\n"
              "STM_STP_Version = 1\n"
              "STM_ATB_Id = 1\n"
              "STM_LumenToolsLib_Import = 0\n"
              "TALLYSET_EVEVT_GROUP_NUM = 0\n");

    // Every value survives its own line, negative numbers included.
    StmTraceSettings changed;
    changed.mreqInfoSel[5] = -7;
    changed.headPresent1 = true;
    changed.traceClockHz = 250000000;
    changed.needsPreprocess = false;
    changed.lumenToolsLibImport = true;
    changed.tallysetEventGroupNum = 12;
    const std::string lines = FormatKeyLines(changed);
    StmTraceSettings readBack;
    std::size_t start = 0;
    while (start < lines.size()) {
        const std::size_t end = lines.find('\n', start);
        const std::string line = lines.substr(start, end - start);
        const std::size_t equals = line.find(" = ");
        ASSERT_TRUE(ApplyValueText(readBack, line.substr(0, equals), line.substr(equals + 3))) << line;
        start = end + 1;
    }
    EXPECT_EQ(FormatKeyLines(readBack), lines);
}

}  // namespace
