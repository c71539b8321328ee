// The system clock read from the part's clock registers, over the simulated
// debug access port of the generic part (any adapter serves: only its
// 4-byte reads on page 0 are used). Register fields:
//   kinds A and B: the clock divider at 0x400820B8, bit 0 halves 48 MHz;
//   kind C: CSCTL0 (0x40010404) range bits 18:16, tune bits 12:0 (13-bit
//   two's complement), external resistor bit 22; CSCTL1 (0x40010408) source
//   bits 2:0, divider code bits 18:16; CSCTL2, CSCTL3 read, not used; CSSTAT
//   (0x40010430) bit 15; calibration words K and FCAL at 0x201064 and
//   0x20104C (0x201084 and 0x20106C with the external resistor);
//   generic: DID1 (0x400FE000) class bits 23:16; classes 10 and 12 RSCLKCFG
//   (0x400FE0B0) PLL in use bit 28, PLL source bits 27:24, oscillator bits
//   23:20, oscillator divisor bits 19:10, PLL divisor bits 9:0; PLLFREQ0
//   (0x400FE160) MINT bits 9:0, MFRAC bits 19:10; PLLFREQ1 (0x400FE164) Q
//   bits 12:8, N bits 4:0; other classes RCC (0x400FE060) oscillator bits
//   5:4, crystal bits 10:6, bypass bit 11, use divider bit 22, divider bits
//   26:23; RCC2 (0x400FE070) in use bit 31, divide-by-400 bit 30, divider
//   bits 28:23, its low bit 22, bypass bit 11, oscillator bits 6:4.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "brisk_test_device.h"
#include "evx_testing/access_lines.h"
#include "system_clock.h"

namespace EvxTrace {
namespace Brisk {
namespace {

using Testing::CellFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kUndetermined =
    "Could not determine the target System Clock frequency automatically. Please enter the frequency in the Export "
    "Interface Configuration. Uncheck the box for System Clock to enter the frequency.";

constexpr uint32_t kClockDivider = 0x400820B8;
constexpr uint32_t kCsCtl0 = 0x40010404;
constexpr uint32_t kCsCtl1 = 0x40010408;
constexpr uint32_t kCsCtl2 = 0x4001040C;
constexpr uint32_t kCsCtl3 = 0x40010410;
constexpr uint32_t kCsStat = 0x40010430;
constexpr uint32_t kK = 0x201064;
constexpr uint32_t kFcal = 0x20104C;
constexpr uint32_t kKExternal = 0x201084;
constexpr uint32_t kFcalExternal = 0x20106C;
constexpr uint32_t kDid1 = 0x400FE000;
constexpr uint32_t kRsClkCfg = 0x400FE0B0;
constexpr uint32_t kPllFreq0 = 0x400FE160;
constexpr uint32_t kPllFreq1 = 0x400FE164;
constexpr uint32_t kRcc = 0x400FE060;
constexpr uint32_t kRcc2 = 0x400FE070;

constexpr uint32_t Class(uint32_t deviceClass)
{
    return deviceClass << 16;
}

// CSCTL0 of the tunable oscillator: range code and tune.
constexpr uint32_t CsCtl0(uint32_t range, uint32_t tune)
{
    return range << 16 | (tune & 0x1FFF);
}

// CSCTL1: source and divider code.
constexpr uint32_t CsCtl1(uint32_t source, uint32_t divider)
{
    return divider << 16 | source;
}

struct ClockCase {
    const char* what;
    uint32_t deviceId;
    std::vector<std::pair<uint32_t, uint32_t>> words;
    // The read of this address fails; 0 none.
    uint32_t failedRead;
    // 0: the clock text.
    uint32_t hz;
};

const ClockCase kCases[] = {
    {"A, divider clear", kBriskKindA1DeviceId, {{kClockDivider, 0}}, 0, 48000000},
    {"A, divider set", kBriskKindA2DeviceId | 0x30000000, {{kClockDivider, 1}}, 0, 24000000},
    {"B, divider set", kBriskKindBDeviceId, {{kClockDivider, 0xFFFFFFFF}}, 0, 24000000},
    {"A, failed read", kBriskKindA1DeviceId, {}, kClockDivider, 0},

    {"C, tuned oscillator, range 5, tune 0, divider 1", kBriskKindC1DeviceId,
     {{kCsCtl0, CsCtl0(5, 0)}, {kCsCtl1, CsCtl1(3, 1)}}, 0, 24000000},
    // d = 1 - (1 x -8) / ((1 + 1 x (768 - 767)) x 8) = 1 + 8 / 16 = 1.5;
    // 12,000,000 / 1.5 = 8,000,000.
    {"C, tune -8, K 1, FCAL 767", kBriskKindC2DeviceId,
     {{kCsCtl0, CsCtl0(3, -8)}, {kCsCtl1, CsCtl1(3, 0)}, {kK, 1}, {kFcal, 767}}, 0, 8000000},
    // d = 1 - (1 x 8) / ((1 + 1 x (768 - 767)) x 8) = 0.5: 6,000,000 / 0.5 =
    // 12,000,000, halved by divider 1.
    {"C, external resistor, tune 8, K 1, FCAL 767, divider 1", kBriskKindC1DeviceId,
     {{kCsCtl0, CsCtl0(2, 8) | 1u << 22}, {kCsCtl1, CsCtl1(3, 1)}, {kKExternal, 1}, {kFcalExternal, 767}}, 0,
     6000000},
    {"C, source 0", kBriskKindC1DeviceId, {{kCsCtl1, CsCtl1(0, 0)}}, 0, 32768},
    {"C, source 1", kBriskKindC1DeviceId, {{kCsCtl1, CsCtl1(1, 0)}}, 0, 10240},
    {"C, source 2, CSSTAT bit 15 set", kBriskKindC1DeviceId, {{kCsCtl1, CsCtl1(2, 0)}, {kCsStat, 0x8000}}, 0,
     131072},
    {"C, source 2, CSSTAT bit 15 clear", kBriskKindC1DeviceId, {{kCsCtl1, CsCtl1(2, 0)}, {kCsStat, 0x7FFF}}, 0,
     32768},
    {"C, source 4, divider 7", kBriskKindC1DeviceId, {{kCsCtl1, CsCtl1(4, 7)}}, 0, 196608},
    {"C, source 5", kBriskKindC1DeviceId, {{kCsCtl1, CsCtl1(5, 0)}}, 0, 0},
    {"C, CSCTL0 unread", kBriskKindC1DeviceId, {{kCsCtl1, CsCtl1(0, 0)}}, kCsCtl0, 0},
    {"C, CSCTL1 unread", kBriskKindC1DeviceId, {{kCsCtl1, CsCtl1(0, 0)}}, kCsCtl1, 0},
    {"C, CSCTL2 unread", kBriskKindC1DeviceId, {{kCsCtl1, CsCtl1(0, 0)}}, kCsCtl2, 0},
    {"C, CSCTL3 unread", kBriskKindC1DeviceId, {{kCsCtl1, CsCtl1(0, 0)}}, kCsCtl3, 0},
    {"C, CSSTAT unread", kBriskKindC1DeviceId, {{kCsCtl1, CsCtl1(0, 0)}}, kCsStat, 0},
    {"C, K unread", kBriskKindC1DeviceId, {{kCsCtl0, CsCtl0(3, 8)}, {kCsCtl1, CsCtl1(3, 0)}, {kFcal, 767}}, kK, 0},
    {"C, FCAL unread", kBriskKindC1DeviceId, {{kCsCtl0, CsCtl0(3, 8)}, {kCsCtl1, CsCtl1(3, 0)}, {kK, 1}}, kFcal, 0},

    {"generic, class 10, no PLL, oscillator 0", kBriskGenericDeviceId, {{kDid1, Class(10)}, {kRsClkCfg, 0}}, 0,
     16000000},
    {"generic, class 12, no PLL, oscillator 2, divisor 3", kBriskGenericDeviceId,
     {{kDid1, Class(12)}, {kRsClkCfg, 2u << 20 | 2u << 10}}, 0, 10000},
    {"generic, class 10, no PLL, oscillator 1", kBriskGenericDeviceId, {{kDid1, Class(10)}, {kRsClkCfg, 1u << 20}}, 0,
     0},
    // 16 MHz x (30 + 512 / 1024) = 488 MHz, / (1 x 2), / 4.
    {"generic, class 10, PLL", kBriskGenericDeviceId,
     {{kDid1, Class(10)}, {kRsClkCfg, 1u << 28 | 3}, {kPllFreq0, 512u << 10 | 30}, {kPllFreq1, 0u << 8 | 1}}, 0,
     61000000},
    {"generic, class 10, PLL from source 1", kBriskGenericDeviceId,
     {{kDid1, Class(10)}, {kRsClkCfg, 1u << 28 | 1u << 24}, {kPllFreq0, 30}}, 0, 0},
    {"generic, DID1 unread", kBriskGenericDeviceId, {{kRsClkCfg, 0}}, kDid1, 0},
    {"generic, class 10, RSCLKCFG unread", kBriskGenericDeviceId, {{kDid1, Class(10)}}, kRsClkCfg, 0},
    {"generic, class 10, PLLFREQ0 unread", kBriskGenericDeviceId, {{kDid1, Class(10)}}, kPllFreq0, 0},
    {"generic, class 10, PLLFREQ1 unread", kBriskGenericDeviceId, {{kDid1, Class(10)}}, kPllFreq1, 0},

    {"generic, class 5, bypass, crystal 21", kBriskGenericDeviceId,
     {{kDid1, Class(5)}, {kRcc, 1u << 11 | 21u << 6}, {kRcc2, 0x7FFFFFFF}}, 0, 16000000},
    {"generic, class 5, bypass, crystal 27", kBriskGenericDeviceId,
     {{kDid1, Class(5)}, {kRcc, 1u << 11 | 27u << 6}}, 0, 0},
    {"generic, class 5, bypass, oscillator 1", kBriskGenericDeviceId, {{kDid1, Class(5)}, {kRcc, 1u << 11 | 1u << 4}},
     0, 16000000},
    {"generic, class 3, bypass, oscillator 1", kBriskGenericDeviceId, {{kDid1, Class(3)}, {kRcc, 1u << 11 | 1u << 4}},
     0, 12000000},
    {"generic, class 3, bypass, oscillator 2, divider 2", kBriskGenericDeviceId,
     {{kDid1, Class(3)}, {kRcc, 1u << 11 | 2u << 4 | 1u << 22 | 2u << 23}}, 0, 1000000},
    {"generic, class 5, bypass, oscillator 3", kBriskGenericDeviceId, {{kDid1, Class(5)}, {kRcc, 1u << 11 | 3u << 4}},
     0, 30000},
    {"generic, class 5, RCC2 bypass, oscillator 7", kBriskGenericDeviceId,
     {{kDid1, Class(5)}, {kRcc, 0}, {kRcc2, 1u << 31 | 1u << 11 | 7u << 4}}, 0, 32768},
    {"generic, class 5, RCC2 bypass, oscillator 4", kBriskGenericDeviceId,
     {{kDid1, Class(5)}, {kRcc, 0}, {kRcc2, 1u << 31 | 1u << 11 | 4u << 4}}, 0, 0},
    {"generic, class 5, PLL, divider 3", kBriskGenericDeviceId, {{kDid1, Class(5)}, {kRcc, 1u << 22 | 3u << 23}}, 0,
     50000000},
    {"generic, class 5, PLL, RCC divider unused", kBriskGenericDeviceId, {{kDid1, Class(5)}, {kRcc, 3u << 23}}, 0,
     200000000},
    // Divider 2 x 2 + 1 = 5: 400 MHz / 6.
    {"generic, class 5, PLL, divide by 400, divider 2 and bit 22", kBriskGenericDeviceId,
     {{kDid1, Class(5)}, {kRcc, 1u << 22}, {kRcc2, 1u << 31 | 1u << 30 | 2u << 23 | 1u << 22}}, 0, 66666666},
    {"generic, class 5, RCC unread", kBriskGenericDeviceId, {{kDid1, Class(5)}}, kRcc, 0},
    {"generic, class 5, RCC2 unread", kBriskGenericDeviceId, {{kDid1, Class(5)}, {kRcc, 1u << 11}}, kRcc2, 0},
};

class SystemClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        adapter = cells.Device().GetTargetAdapter(CellFixture::kDapComponent);
        ASSERT_NE(adapter, nullptr);
    }

    CellFixture cells;
    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;
};

TEST_F(SystemClock, FollowsThePartsClockRegisters)
{
    for (const ClockCase& row : kCases) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(CellFixture::kDapProcessor));
        for (const auto& [address, value] : row.words) {
            ASSERT_TRUE(EmuTgtLinkTesting::Poke(CellFixture::kDapProcessor, 0, address, value));
        }
        if (row.failedRead != 0) {
            ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(CellFixture::kDapProcessor, kEmuTgtLinkFaultAddress,
                                                       row.failedRead, nullptr, kEmuTgtLinkModelFault));
        }
        uint32_t hz = 1;
        std::string error;
        const bool found = DetectSystemClock(static_cast<int32_t>(row.deviceId), adapter, hz, error);
        if (row.hz != 0) {
            EXPECT_TRUE(found) << error;
            EXPECT_EQ(hz, row.hz);
            EXPECT_THAT(error, IsEmpty());
        } else {
            EXPECT_FALSE(found);
            EXPECT_EQ(hz, 0u);
            EXPECT_EQ(error, kUndetermined);
        }
    }
}

TEST_F(SystemClock, ReadsFourBytesOnPageZeroAndWritesNothing)
{
    ASSERT_TRUE(EmuTgtLinkTesting::Poke(CellFixture::kDapProcessor, 0, kDid1, Class(10)));
    const std::size_t mark = cells.Mark();
    uint32_t hz = 0;
    std::string error;
    ASSERT_TRUE(DetectSystemClock(static_cast<int32_t>(kBriskGenericDeviceId), adapter, hz, error)) << error;
    EXPECT_THAT(cells.AccessLog(mark),
                ElementsAre(evx_testing::mem_read_line(0, kDid1, Class(10)), evx_testing::mem_read_line(0, kRsClkCfg, 0),
                            evx_testing::mem_read_line(0, kPllFreq0, 0), evx_testing::mem_read_line(0, kPllFreq1, 0)));
}

TEST_F(SystemClock, AnIdOfNoKindReadsNothingAndNoAdapterHasItsText)
{
    const std::size_t mark = cells.Mark();
    uint32_t hz = 1;
    std::string error;
    for (uint32_t deviceId : {0x0BB4602Fu, 0x00F0F0F0u, 0u}) {
        EXPECT_FALSE(DetectSystemClock(static_cast<int32_t>(deviceId), adapter, hz, error)) << std::hex << deviceId;
        EXPECT_EQ(error, kUndetermined);
        EXPECT_EQ(hz, 0u);
    }
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());

    hz = 1;
    EXPECT_FALSE(DetectSystemClock(static_cast<int32_t>(kBriskKindA1DeviceId), nullptr, hz, error));
    EXPECT_EQ(error, "Internal Error: Failed to access target");
    EXPECT_EQ(hz, 0u);
}

}  // namespace
}  // namespace Brisk
}  // namespace EvxTrace
