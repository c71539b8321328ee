// The targets of the serial-wire output unit (generic part) and of the
// parallel trace port (table set B) over the TPIU model at 0xE0040000 on the
// simulated debug access port, page 0. Expected words are the CoreSight
// TPIU's: ACPR (0x010) the 13-bit prescaler, FFCR (0x304) EnFTC bit 0,
// EnFCont bit 1, FOnMan bit 6, FFSR (0x300) FlInProg bit 0; the lock at
// 0xFB0/0xFB4.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "brisk_test_device.h"
#include "device_numbers.h"
#include "evx_testing/access_lines.h"
#include "ip_testing/tpiu_model.h"
#include "target_swo.h"
#include "target_tpiu.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Brisk {
namespace {

using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::CoreSightCellModel;
using IpTesting::TpiuModel;
using Testing::CellFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint16_t kPage = 0;
constexpr uint64_t kUnitBase = 0xE0040000;
constexpr uint64_t kAcpr = kUnitBase + TpiuModel::kAcpr;
constexpr uint64_t kFfcr = kUnitBase + TpiuModel::kFfcr;
constexpr uint64_t kDevType = kUnitBase + CoreSightCellModel::kDevType;

// Fixture for the serial-wire output tests: a simulated device, the TPIU model behind its Swo_0
// component and the target under test, which starts unconnected.
class SwoTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
        ASSERT_EQ(unit->Base(), kUnitBase);
    }

    // Every open reads DEVTYPE once.
    std::size_t Opens(std::size_t from = 0) const
    {
        // The line is built only for its beginning. Everything from " data=" on is cut off below,
        // so a read counts whatever value the unit answered, including the 0x13 of a refused open.
        const std::string devTypeRead = mem_read_line(kPage, kDevType, 0x11);
        std::size_t opens = 0;
        for (const std::string& line : cells.AccessLog(from)) {
            // Finding the text at position 0 makes this a prefix test; the search start of 0 keeps
            // rfind from looking any further into the line.
            opens += line.rfind(devTypeRead.substr(0, devTypeRead.find(" data=")), 0) == 0 ? 1 : 0;
        }
        return opens;
    }

    // The order of these members matters: the model attaches to the cells, and the target is
    // fetched from them last. They are destroyed in reverse, so the model goes before the cells it
    // is attached to.
    CellFixture cells;
    std::unique_ptr<TpiuModel> unit = cells.Attach<TpiuModel>("Swo_0");
    // The pointer is not owned here; the device made the target. It is null when the device could
    // not make it, which SetUp checks.
    TargetSwo_t* target = cells.Get<TargetSwo_t>("Swo_0");
    std::string error;
};

TEST_F(SwoTarget, ConnectionsAreCountedAndTheLastClosesTheDriver)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    EXPECT_EQ(Opens(), 1u) << "one open";

    target->DisconnectTrace();
    // Two connections minus one leaves one, so the handle must still be there and the 5 must
    // arrive in ACPR.
    ASSERT_TRUE(target->ConfigurePrescaler(5, error));
    EXPECT_EQ(unit->Word(TpiuModel::kAcpr), 5u) << "still open after the first of two";

    target->DisconnectTrace();
    // From this mark on the count is zero. The empty access log below covers both the prescaler
    // call and the flush, so neither may touch the unit.
    const std::size_t mark = cells.Mark();
    EXPECT_TRUE(target->ConfigurePrescaler(6, error)) << "the driver ignores the missing handle";
    EXPECT_FALSE(target->Flush(error));
    EXPECT_EQ(error, "Bad parameter passed to IP driver");
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());

    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    EXPECT_EQ(Opens(mark), 1u) << "opened afresh";
}

TEST_F(SwoTarget, AFailedOpenKeepsNoHandle)
{
    // The driver expects 0x11 in the low byte of DEVTYPE, so 0x13 makes it refuse the unit.
    unit->SetWord(CoreSightCellModel::kDevType, 0x13);
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Hardware does not match intended software");
    // A disconnect after a failed connect must do no harm: the connect that follows has to start
    // from a count of zero and open the driver again.
    target->DisconnectTrace();
    // The low byte is right again, and the bits set above it must not keep the driver from
    // opening.
    unit->SetWord(CoreSightCellModel::kDevType, 0xFF11);
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    EXPECT_EQ(Opens(), 2u) << "the failed open left nothing open";
}

TEST(SwoTargetAccess, WithoutTheAccessPortsAdapterConnectFails)
{
    // With false the fixture is built without the debug access port's adapter, so connecting fails
    // before any driver is opened.
    CellFixture cells(false);
    auto* target = cells.Get<TargetSwo_t>("Swo_0");
    ASSERT_NE(target, nullptr) << cells.Error();
    std::string error;
    EXPECT_FALSE(target->ConnectTrace(error));
    // The ending "for SWO access" is the adapter text of the target's kSwoKind row, joined to the
    // access port's name as it stands.
    EXPECT_EQ(error, "Internal Error:  Could not get target adapter for CsDap_0for SWO access");
}

TEST_F(SwoTarget, HandsOutAtidsFortyEightToSeventyNine)
{
    uint32_t atid = 0;
    // Ids come out in rising order, and the 32 rounds empty the pool. No connection is made, since
    // the pool does not need one.
    for (uint32_t expected = 48; expected <= 79; ++expected) {
        ASSERT_TRUE(target->AllocateAtid(atid, error));
        EXPECT_EQ(atid, expected);
    }
    EXPECT_FALSE(target->AllocateAtid(atid, error));
    EXPECT_EQ(error, "No free ATID for the serial-wire output unit");
    // 47 and 80 are the direct neighbours of the pool's range, so an error of one at either end
    // would free an id and let the next call succeed.
    target->ReleaseAtid(47);
    target->ReleaseAtid(80);
    EXPECT_FALSE(target->AllocateAtid(atid, error)) << "ids outside the pool free nothing";
    // 49 is now the only free id, so it has to be the one handed out next.
    target->ReleaseAtid(49);
    ASSERT_TRUE(target->AllocateAtid(atid, error));
    EXPECT_EQ(atid, 49u);
}

TEST_F(SwoTarget, APrescalerPastThirteenBitsIsRefusedBeforeAnyAccess)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    std::size_t mark = cells.Mark();
    // The largest accepted value, 0x1FFF, must reach ACPR unchanged and in a single write.
    ASSERT_TRUE(target->ConfigurePrescaler(8191, error)) << error;
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kAcpr, 8191)));

    mark = cells.Mark();
    EXPECT_FALSE(target->ConfigurePrescaler(8192, error));
    EXPECT_EQ(error, "Invalid prescaler");
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());
}

TEST_F(SwoTarget, FlushAndFormatter)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    // EnFTC and EnFCont are set together with bit 8, which is there to show that the driver
    // changes only the bits it means to.
    unit->SetWord(TpiuModel::kFfcr, 0x103);
    std::size_t mark = cells.Mark();
    target->DisableFormatter(error);
    ASSERT_TRUE(target->Flush(error)) << error;
    // Bypassing the formatter turns 0x103 into 0x100; the flush then adds FOnMan, 0x40, to what is
    // there and gives 0x140. Bit 8 survives both writes.
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kFfcr, 0x100), mem_write_line(kPage, kFfcr, 0x140)));

    // The model now never finishes a flush, so the driver has to give up with an error instead of
    // waiting forever.
    unit->StuckFlush();
    EXPECT_FALSE(target->Flush(error));
    EXPECT_EQ(error, "Hardware could not be programmed");
}

TEST_F(SwoTarget, AnswersAsASerialWireOutputModuleOfTheArmFamily)
{
    EXPECT_EQ(target->GetTraceSource(), nullptr);
    EXPECT_EQ(target->GetTraceModule(), nullptr);
    EXPECT_EQ(target->GetTraceConfig(), nullptr);
    EXPECT_EQ(target->GetTypeName(), "SWO");
    EXPECT_EQ(target->GetName(), "Swo_0");
    EXPECT_EQ(target->GetVersion(), "1.0");

    CpuInfo_t info;
    // A leftover value, to show below that the whole record is cleared before it is filled.
    info.extra = 7;
    target->GetCpuInfo(info);
    EXPECT_STREQ(info.name, "Swo_0");
    EXPECT_EQ(info.family, CPU_FAMILY_ARM);
    // The family field starts at bit 22 of the processor id, and the fields below it stay 0.
    EXPECT_EQ(info.cpuId, CPU_FAMILY_ARM << 22);
    EXPECT_EQ(info.subfamily, 0u);
    EXPECT_EQ(info.revision, 0u);
    EXPECT_EQ(info.kind, 0u);
    EXPECT_EQ(info.extra, 0u);

    std::string value;
    int32_t valueType = -1;
    for (const char* name : {"ZEL Source", "ZEL_Protocol"}) {
        value = "x";
        ASSERT_TRUE(target->GetTraceAttribute(name, value, valueType, error)) << name;
        EXPECT_EQ(value, "0");
        EXPECT_EQ(valueType, 0);
    }
    // Attribute names are compared with their case: a small s makes the name unknown. Setting the
    // same name succeeds, since the setter accepts whatever it is given.
    EXPECT_FALSE(target->GetTraceAttribute("ZEL source", value, valueType, error));
    EXPECT_EQ(error, "Unknown attribute: ZEL source");
    EXPECT_TRUE(target->SetTraceAttribute("ZEL source", "1", error));
    EXPECT_FALSE(target->LookupCharacteristic("Swo_0", "Clock", value, error));
    EXPECT_EQ(error, "Unknown Characteristic: Clock");
}

// Table set B: the one part with a parallel trace port.
struct SetBPartCells : Testing::GenericPartCells {
    // Everything but the device id is inherited from the generic part's cells.
    static constexpr uint32_t kDeviceId = kBriskKindBDeviceId;
};
using SetBCellFixture = SocTesting::CellFixture<BriskDevice_t, SetBPartCells>;

// The same arrangement as the serial-wire fixture, over the parallel port of table set B. The
// supported widths are set before each test, because the target derives its port size from them.
class TpiuTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
        // Widths 1, 2 and 4.
        unit->SetWord(TpiuModel::kSupportedPortSizes, 0x0000000B);
    }

    SetBCellFixture cells;
    std::unique_ptr<TpiuModel> unit = cells.Attach<TpiuModel>("Tpiu_0");
    TargetTpiu_t* target = cells.Get<TargetTpiu_t>("Tpiu_0");
    std::string error;
};

TEST_F(TpiuTarget, TheLargestPortSizeIsCountedDownFromThirtyTwo)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    // Bit n of the supported sizes stands for width n + 1. 0xB has bits 0, 1 and 3 set, so
    // counting down from 32 the first width found is 4.
    EXPECT_EQ(target->MaxPortSize(), 4u);
    target->DisconnectTrace();
}

TEST_F(TpiuTarget, SettingsFallBackToWhatTheUnitSupports)
{
    EXPECT_FALSE(target->Settings().stopOnFlush) << "a new target";
    QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
    // Width 16 would need bit 15, which the unit does not have, so the saved setting below is the
    // largest supported width, 4. The other two settings are left out on purpose.
    settings.SetVariable(SocCommon::kTpiuPortSizeKey, "16", "CHANNEL-SETUP");
    target->SetTraceConfiguration(settings);

    QX_KEL::uConfig saved(QX_KEL::uConfig::kXml);
    target->GetTraceConfiguration(saved);
    EXPECT_EQ(saved.GetVariable(SocCommon::kTpiuPortSizeKey).value, "4");
    // A missing key switches stop-on-flush on, although a new target starts with it off; loading
    // settings without the key therefore changes the target.
    EXPECT_EQ(saved.GetVariable(SocCommon::kTpiuStopOnFlushKey).value, "1") << "no STOPONFLUSH: on";
    EXPECT_EQ(saved.GetVariable(SocCommon::kTpiuTriggerCountKey).value, "0");
}

TEST_F(TpiuTarget, AnswersAsATpiuOfTheArmFamily)
{
    EXPECT_EQ(target->XtrigComponentId(), cells.Device().GetComponentId("Tpiu_0"));
    EXPECT_EQ(target->GetTypeName(), "TPIU");
    EXPECT_EQ(target->GetTraceConfig(), nullptr);
    CpuInfo_t info;
    target->GetCpuInfo(info);
    EXPECT_STREQ(info.name, "Tpiu_0");
    EXPECT_EQ(info.family, CPU_FAMILY_ARM);
    EXPECT_EQ(info.cpuId, CPU_FAMILY_ARM << 22);

    std::string value;
    int32_t valueType = -1;
    for (const char* name : {"ZEL Source", "ZEL_Protocol"}) {
        ASSERT_TRUE(target->GetTraceAttribute(name, value, valueType, error)) << name;
        EXPECT_EQ(value, "0");
        EXPECT_EQ(valueType, 0);
    }
    EXPECT_FALSE(target->GetTraceAttribute("ZEL source", value, valueType, error));
    EXPECT_EQ(error, "Unknown attribute: ZEL source");
}

// The driver's state block would leak were it left open: the leak check of
// the sanitizer build sees it.
TEST_F(TpiuTarget, ATargetDestroyedWhileConnectedClosesItsDriver)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    // Two connections are still counted, so the destructor has to close the driver whatever the
    // count says. The fixture's pointer dangles from here on and must not be used again.
    delete target;
    // The device forgot it and makes a new one.
    EXPECT_NE(cells.Get<TargetTpiu_t>("Tpiu_0"), nullptr) << cells.Error();
}

}  // namespace
}  // namespace Brisk
}  // namespace EvxTrace
