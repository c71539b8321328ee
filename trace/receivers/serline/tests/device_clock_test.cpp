#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "device_clock.h"
#include "device_ids.h"
#include "serline_fixture.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using ChipIdLookupTesting::ChipIdDatabase;
using ChipIdLookupTesting::DatabaseEntry;
using Qx::Kel::Trace::SerlineRcvr::DeviceFamily;
using Qx::Kel::Trace::SerlineRcvr::DeviceIdRow;
using Qx::Kel::Trace::SerlineRcvr::FernhiDevice;
using Qx::Kel::Trace::SerlineRcvr::kJtagIdMask;
using Qx::Kel::Trace::SerlineRcvr::kSwoDeviceFamilies;
using Qx::Kel::Trace::SerlineRcvr::kUndeterminedClock;
using Qx::Kel::Trace::SerlineRcvr::SenseDotDevice;
using Qx::Kel::Trace::SerlineRcvr::VodaziDevice;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using SerlineTesting::ThrownText;

constexpr const char* kCpu = "Board/SwoCore_0";

// Where the "MOD_SYSCLK" module of the test device places each register.
// The text of SenseDot's register goes without "0x", which is optional.
const std::map<std::string, uint32_t> kAddresses = {
    {"CSCTL0", 0x40001000},   {"CSCTL1", 0x40001004},   {"CSCTL2", 0x40001008},  {"CSCTL3", 0x4000100C},
    {"CSCLKEN", 0x40001010},  {"CPUCLKDIV", 0x40002000}, {"DID0", 0x400FE000},   {"RCC", 0x400FE060},
    {"RCC2", 0x400FE070},     {"RSCLKCFG", 0x400FE0B0}, {"PLLFREQ0", 0x400FE160}, {"PLLFREQ1", 0x400FE164},
};
constexpr uint32_t kTlvBase = 0x00201000;

// Calibration values of the two sets (fernhi_oscillator.py in data/): K in
// single precision, as its bits, and FCAL.
constexpr uint32_t kInternalK = 0x3A03126F;  // 0.0005f
constexpr uint32_t kInternalFcal = 700;
constexpr uint32_t kExternalK = 0x39D1B717;  // 0.0004f
constexpr uint32_t kExternalFcal = 820;
constexpr uint32_t kLargeK = 0x3AEBEDFA;  // 0.0018f
constexpr uint32_t kMinusOne = 0xBF800000;  // -1.0f

uint32_t Address(const char* name)
{
    return kAddresses.at(name);
}

class DeviceClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kCpu, true, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
        adapter_ = EmuTgtLinkTesting::Adapter(kCpu);
        ASSERT_NE(adapter_, nullptr);
        module_ = &database_.AddDevice(kCpu).AddModule("MOD_SYSCLK");
        for (const auto& [name, address] : kAddresses) {
            char text[16];
            std::snprintf(text, sizeof text, name == "CPUCLKDIV" ? "%x" : "0x%x", address);
            module_->SetValue(name, text);
        }
        module_->SetValue("TLVBASE", "0x201000");
    }

    static void Poke(uint32_t address, uint32_t value)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kCpu, 0, address, value));
    }

    // The clock of the family's device kind, made and dropped as the channel
    // driver does.
    double ClockOf(DeviceFamily family)
    {
        switch (family) {
        case DeviceFamily::kFernhi:
            return FernhiDevice(&database_, adapter_, kCpu).GetSystemClock();
        case DeviceFamily::kSenseDot:
            return SenseDotDevice(&database_, adapter_, kCpu).GetSystemClock();
        case DeviceFamily::kVodazi:
            return VodaziDevice(&database_, adapter_, kCpu).GetSystemClock();
        }
        return 0.0;
    }

    // The addresses read through the adapter since the processor's reset, in
    // order.
    static std::vector<uint32_t> Reads()
    {
        std::vector<uint32_t> addresses;
        for (const std::string& line : EmuTgtLinkTesting::AccessLogLines(kCpu)) {
            unsigned int address = 0;
            if (std::sscanf(line.c_str(), "ReadMemory page=0 address=0x%x length=4", &address) == 1) {
                addresses.push_back(address);
            }
        }
        return addresses;
    }

    ChipIdDatabase database_;
    DatabaseEntry* module_ = nullptr;
    Qx::Kel::Lumen::TargetAdapter* adapter_ = nullptr;
};

const std::vector<uint32_t> kFernhiRegisterReads = {0x40001000, 0x40001004, 0x40001008, 0x4000100C, 0x40001010};

std::vector<uint32_t> FernhiReadsAnd(std::vector<uint32_t> calibration)
{
    std::vector<uint32_t> reads = kFernhiRegisterReads;
    reads.insert(reads.end(), calibration.begin(), calibration.end());
    return reads;
}

// Each device kind on its registers: the clock in Hz, or the text thrown
// (expected values by hand; the oscillator's from data/fernhi_oscillator.py),
// and where a row gives them, the words read, in order. No kind gives its
// adapter back.
TEST_F(DeviceClockTest, ClockOfEachDeviceKind)
{
    struct Row {
        const char* what;
        DeviceFamily family;
        std::map<uint32_t, uint32_t> memory;  // address -> word
        double clock;                         // 0: the text is thrown
        const char* thrown;
        std::vector<uint32_t> reads;  // empty: not checked
    };
    const uint32_t csctl0 = Address("CSCTL0");
    const uint32_t csctl1 = Address("CSCTL1");
    const uint32_t csclken = Address("CSCLKEN");
    const uint32_t did0 = Address("DID0");
    const uint32_t rcc = Address("RCC");
    const uint32_t rcc2 = Address("RCC2");
    const uint32_t rsclkcfg = Address("RSCLKCFG");
    const uint32_t pllfreq0 = Address("PLLFREQ0");
    const uint32_t pllfreq1 = Address("PLLFREQ1");
    const uint32_t internalSet = 0x00030000;  // range 3, calibration bit 22 clear
    const uint32_t externalSet = 0x00430000;  // range 3, bit 22 set
    const std::map<uint32_t, uint32_t> calibration = {{kTlvBase + 0x64, kInternalK},
                                                      {kTlvBase + 0x4C, kInternalFcal},
                                                      {kTlvBase + 0x84, kExternalK},
                                                      {kTlvBase + 0x6C, kExternalFcal}};
    auto with = [&calibration](std::map<uint32_t, uint32_t> memory) {
        memory.insert(calibration.begin(), calibration.end());
        return memory;
    };
    const Row rows[] = {
        {"Fernhi selector 0", DeviceFamily::kFernhi, {{csctl1, 0x00000000}}, 32768.0, "", {}},
        {"Fernhi selector 1 / 4", DeviceFamily::kFernhi, {{csctl1, 0x00020001}}, 2560.0, "", {}},
        {"Fernhi selector 4 / 8", DeviceFamily::kFernhi, {{csctl1, 0x00030004}}, 3145728.0, "", {}},
        {"Fernhi selector 4 / 128", DeviceFamily::kFernhi, {{csctl1, 0x00070004}}, 196608.0, "", {}},
        {"Fernhi selector 2 without CSCLKEN bit 15", DeviceFamily::kFernhi,
         {{csctl1, 0x00000002}, {csclken, 0xFFFF7FFF}}, 32768.0, "", {}},
        {"Fernhi selector 2 with CSCLKEN bit 15, / 2", DeviceFamily::kFernhi,
         {{csctl1, 0x00010002}, {csclken, 0x00008000}}, 65536.0, "", {}},
        {"Fernhi oscillator range 1, N = 0: nothing of the table read", DeviceFamily::kFernhi,
         with({{csctl1, 0x00000003}, {csctl0, 0x00410000}}), 3000000.0, "", kFernhiRegisterReads},
        {"Fernhi oscillator range 1, N = 0, / 4", DeviceFamily::kFernhi,
         with({{csctl1, 0x00020003}, {csctl0, 0x00010000}}), 750000.0, "", {}},
        {"Fernhi internal set, N = 0x1000 (-4096)", DeviceFamily::kFernhi,
         with({{csctl1, 0x00000003}, {csctl0, internalSet | 0x1000}}), 9618604.7116051465, "",
         FernhiReadsAnd({kTlvBase + 0x64, kTlvBase + 0x4C})},
        {"Fernhi internal set, N = 0x0FFF (+4095)", DeviceFamily::kFernhi,
         with({{csctl1, 0x00000003}, {csctl0, internalSet | 0x0FFF}}), 15947304.960438006, "", {}},
        {"Fernhi external set, N = 0x1000 (-4096)", DeviceFamily::kFernhi,
         with({{csctl1, 0x00000003}, {csctl0, externalSet | 0x1000}}), 9924324.4266440365, "",
         FernhiReadsAnd({kTlvBase + 0x84, kTlvBase + 0x6C})},
        {"Fernhi external set, N = 0x0FFF (+4095), / 2", DeviceFamily::kFernhi,
         with({{csctl1, 0x00010003}, {csctl0, externalSet | 0x0FFF}}), 15172574.622928798 / 2, "", {}},
        {"Fernhi selector 5", DeviceFamily::kFernhi, {{csctl1, 5}}, 0.0, kUndeterminedClock, {}},
        {"Fernhi selector 6", DeviceFamily::kFernhi, {{csctl1, 6}}, 0.0, kUndeterminedClock, {}},
        {"Fernhi selector 7", DeviceFamily::kFernhi, {{csctl1, 7}}, 0.0, kUndeterminedClock, {}},
        {"Fernhi calibration giving D = 0", DeviceFamily::kFernhi,
         {{csctl1, 3}, {csctl0, internalSet | 1}, {kTlvBase + 0x64, kMinusOne}, {kTlvBase + 0x4C, 767}}, 0.0,
         kUndeterminedClock, {}},
        {"Fernhi calibration giving a negative clock", DeviceFamily::kFernhi,
         {{csctl1, 3}, {csctl0, externalSet | 0x0FFF}, {kTlvBase + 0x84, kLargeK}, {kTlvBase + 0x6C, 820}}, 0.0,
         kUndeterminedClock, {}},
        {"Fernhi without calibration values (K = 0)", DeviceFamily::kFernhi, {{csctl1, 3}, {csctl0, internalSet | 5}},
         12000000.0, "", {}},
        {"SenseDot bit 0 clear", DeviceFamily::kSenseDot, {{Address("CPUCLKDIV"), 0xFFFFFFFE}}, 48000000.0, "",
         {0x40002000}},
        {"SenseDot bit 0 set", DeviceFamily::kSenseDot, {{Address("CPUCLKDIV"), 0x000000F1}}, 24000000.0, "", {}},
        {"Vodazi class 3, PLL bypassed, source 1", DeviceFamily::kVodazi, {{did0, 0x00030000}, {rcc, 0x00000810}},
         12000000.0, "", {did0, rcc, rcc2}},
        {"Vodazi class 4, PLL bypassed, source 1", DeviceFamily::kVodazi, {{did0, 0x00040000}, {rcc, 0x00000810}},
         16000000.0, "", {}},
        {"Vodazi class 4, PLL bypassed, source 2", DeviceFamily::kVodazi, {{did0, 0x00040000}, {rcc, 0x00000820}},
         4000000.0, "", {}},
        {"Vodazi source 3", DeviceFamily::kVodazi, {{rcc, 0x00000830}}, 30000.0, "", {}},
        {"Vodazi crystal 12 MHz, divider 3 + 1", DeviceFamily::kVodazi, {{rcc, 0x01C00C40}}, 3000000.0, "", {}},
        {"Vodazi crystal code 27", DeviceFamily::kVodazi, {{rcc, 0x00000EC0}}, 0.0, kUndeterminedClock, {}},
        {"Vodazi crystal code 31", DeviceFamily::kVodazi, {{rcc, 0x00000FC0}}, 0.0, kUndeterminedClock, {}},
        {"Vodazi PLL 200 MHz, divider 3 + 1", DeviceFamily::kVodazi, {{rcc, 0x01C00000}}, 50000000.0, "", {}},
        {"Vodazi PLL 200 MHz, divider not used", DeviceFamily::kVodazi, {{rcc, 0x01800000}}, 200000000.0, "", {}},
        {"Vodazi RCC2 400 MHz, divider field 2, bit 22", DeviceFamily::kVodazi,
         {{rcc, 0x00400000}, {rcc2, 0xC1400000}}, 400000000.0 / 6, "", {}},
        {"Vodazi RCC2 source 7 bypassed", DeviceFamily::kVodazi, {{rcc2, 0x80000870}}, 32768.0, "", {}},
        {"Vodazi RCC2 source 4 bypassed", DeviceFamily::kVodazi, {{rcc2, 0x80000840}}, 0.0, kUndeterminedClock, {}},
        {"Vodazi class 10, PLL 16 MHz x 96.5 / (2 x 5) / 4", DeviceFamily::kVodazi,
         {{did0, 0x000A0000}, {rsclkcfg, 0x10000003}, {pllfreq0, 0x00080060}, {pllfreq1, 0x00000104}}, 38600000.0, "",
         {did0, rsclkcfg, pllfreq0, pllfreq1}},
        {"Vodazi class 12, oscillator source 2, / 5", DeviceFamily::kVodazi,
         {{did0, 0x000C0000}, {rsclkcfg, 0x00201000}}, 6000.0, "", {}},
        {"Vodazi class 12, oscillator source 0", DeviceFamily::kVodazi, {{did0, 0x000C0000}, {rsclkcfg, 0}},
         16000000.0, "", {did0, rsclkcfg, pllfreq0, pllfreq1}},
        {"Vodazi class 10, oscillator source 1", DeviceFamily::kVodazi, {{did0, 0x000A0000}, {rsclkcfg, 0x00100000}},
         0.0, kUndeterminedClock, {}},
        {"Vodazi class 12, PLL source 3", DeviceFamily::kVodazi, {{did0, 0x000C0000}, {rsclkcfg, 0x13000000}}, 0.0,
         kUndeterminedClock, {}},
        {"Vodazi class 10, PLL multiplier 0", DeviceFamily::kVodazi, {{did0, 0x000A0000}, {rsclkcfg, 0x10000000}},
         0.0, kUndeterminedClock, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
        for (const auto& [address, word] : row.memory) {
            Poke(address, word);
        }
        double clock = 0.0;
        EXPECT_EQ(ThrownText([&] { clock = ClockOf(row.family); }), row.thrown);
        EXPECT_EQ(clock, row.clock);
        if (!row.reads.empty()) {
            EXPECT_THAT(Reads(), ElementsAreArray(row.reads));
        }
        EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kCpu), 0);
    }
}

// A read that fails leaves its word 0; a register the module does not list
// is read at address 0; a device or module the identifier does not know is
// refused before anything is read.
TEST_F(DeviceClockTest, FailedReadsAndLookups)
{
    Poke(Address("CSCTL1"), 0x00030004);
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, Address("CSCTL1"), nullptr, 5));
    EXPECT_EQ(ClockOf(DeviceFamily::kFernhi), 32768.0);

    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
    Poke(0, 1);
    module_->SetValue("CPUCLKDIV", "");
    EXPECT_EQ(ClockOf(DeviceFamily::kSenseDot), 24000000.0);
    module_->SetValue("CPUCLKDIV", "not hexadecimal");
    EXPECT_EQ(ClockOf(DeviceFamily::kSenseDot), 24000000.0);

    ChipIdDatabase noModule;
    noModule.AddDevice(kCpu).AddModule("MOD_OTHER");
    ChipIdDatabase noDevice;
    noDevice.AddDevice("Board/OtherCore_0").AddModule("MOD_SYSCLK");
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
    for (ChipIdDatabase* database : {&noModule, &noDevice}) {
        const std::string expected = database == &noDevice
                                         ? "Internal error: Device information could not be parsed"
                                         : "Internal error: Trace clock freq could not be deftermined for this device";
        EXPECT_EQ(ThrownText([&] { FernhiDevice(database, adapter_, kCpu); }), expected);
        EXPECT_EQ(ThrownText([&] { SenseDotDevice(database, adapter_, kCpu); }), expected);
        EXPECT_EQ(ThrownText([&] { VodaziDevice(database, adapter_, kCpu); }), expected);
    }
    EXPECT_THAT(Reads(), ::testing::IsEmpty());
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kCpu), 0);
}

// The CPU may have no target adapter: every word then reads 0.
TEST_F(DeviceClockTest, WithoutAnAdapterEveryWordIsZero)
{
    EXPECT_EQ(SenseDotDevice(&database_, nullptr, kCpu).GetSystemClock(), 48000000.0);
    EXPECT_EQ(FernhiDevice(&database_, nullptr, kCpu).GetSystemClock(), 32768.0);
    const VodaziDevice vodazi(&database_, nullptr, kCpu);
    EXPECT_EQ(vodazi.GetExceptionMapName(), "MOD_EXCEPTIONMAP_123");
}

TEST_F(DeviceClockTest, ExceptionMapNameByDeviceClass)
{
    for (const uint32_t deviceClass : {0u, 3u, 9u, 10u, 11u, 12u, 13u}) {
        SCOPED_TRACE(deviceClass);
        Poke(Address("DID0"), deviceClass << 16 | 0x0000FFFF);
        const bool newer = deviceClass == 10 || deviceClass == 12;
        EXPECT_EQ(VodaziDevice(&database_, adapter_, kCpu).GetExceptionMapName(),
                  newer ? "MOD_EXCEPTIONMAP_129" : "MOD_EXCEPTIONMAP_123");
    }
}

// The records the kinds write into the trace log.
TEST_F(DeviceClockTest, LogRecords)
{
    QxTesting::TraceLogCapture log;
    Poke(Address("CSCTL0"), 0x00010000);
    Poke(Address("CSCTL1"), 0x00020003);
    Poke(Address("DID0"), 0x000A0000);
    ClockOf(DeviceFamily::kFernhi);
    SenseDotDevice(&database_, adapter_, kCpu);
    VodaziDevice(&database_, adapter_, kCpu);
    const std::vector<std::string> lines = log.Lines();
    const char* expected[] = {
        "SerlineRcvr_FernhiDevice: CSCTL0 = 0x10000, CSCTL1 = 0x20003, CSCTL2 = 0x0, CSCTL3 = 0x0, CSCLKEN = 0x0, "
        "TLVBASE = 0x201000",
        "SerlineRcvr_FernhiDevice: selm = 3, divm = 2",
        "SerlineRcvr_SenseDotDevice: CPUCLKDIV = 0x0",
        "SerlineRcvr_VodaziDevice: DID0 addr = 0x400fe000 value = 0xa0000",
        "SerlineRcvr_VodaziDevice: Corrie",
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t index = 0; index < lines.size(); ++index) {
        EXPECT_THAT(lines[index], HasSubstr(std::string(" | ") + expected[index]));
    }
}

// The device test tells every family row apart, with any version field of a
// JTAG code; an id of no row matches none.
TEST(DeviceIds, EachIdMatchesItsOwnRowFirst)
{
    auto firstMatch = [](ChipIdDatabase& database) -> const DeviceIdRow* {
        for (const DeviceIdRow& row : kSwoDeviceFamilies) {
            if (database.MatchDeviceId(row.id, row.mask)) {
                return &row;
            }
        }
        return nullptr;
    };
    for (const DeviceIdRow& row : kSwoDeviceFamilies) {
        for (const uint32_t version : {0x00000000u, 0x50000000u, 0xF0000000u}) {
            ChipIdDatabase database;
            database.SetIdentification(row.mask == kJtagIdMask ? (row.id & kJtagIdMask) | version : row.id);
            EXPECT_EQ(firstMatch(database), &row) << std::hex << row.id;
        }
    }
    ChipIdDatabase unknown;
    unknown.SetIdentification(kSwoDeviceFamilies[1].id ^ 0x00100000);
    EXPECT_EQ(firstMatch(unknown), nullptr);
}

}  // namespace
