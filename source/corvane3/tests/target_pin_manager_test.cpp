/*
 * Tests how the pin manager hands out trace pins, programs their pads and reads port widths from
 * the pin-out table. Allocating or reserving a pin only records its use; ProgramPins then carries
 * the record to the pad registers, between writes to the partition's lock words. Register models
 * stand at the addresses of the pads and of the lock, so the tests can check both the logged
 * accesses and the values left behind. Programming and unreserving need an open connection, which
 * a reservation makes by itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "ip_identity.h"
#include "ip_testing/partition_model.h"
#include "target_pin_manager.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::CellModel;
using IpTesting::PartitionModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kDrm = "DRM";
// vell2's pads SOC_PADCONFIG_86 to SOC_PADCONFIG_111 and their partition,
// on the pin manager's page.
constexpr uint8_t kPage = 2;
constexpr uint64_t kPads = 0x11C158;
constexpr uint64_t kLock7 = 0x11D008;
// Differs from the 5 that programming writes in both halves of the word, so a written pad, a
// restored pad and an untouched one can be told apart.
constexpr uint32_t kPadReset = 0x00050007;

class TargetPinManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
        for (uint32_t pad = 0; pad < 26; ++pad) {
            pads.SetWord(4 * pad, kPadReset);
        }
    }

    // Whether the pin multiplexer is open: only then can the pads be
    // programmed.
    bool Connected()
    {
        // Keeps the text of a failed probe out of the fixture's error. The probe is a real
        // ProgramPins call, so on an open multiplexer it also programs whatever is reserved.
        std::string scratch;
        return target->ProgramPins(scratch);
    }

    void AddPinout(const std::string& entry, const std::string& value)
    {
        cells.Device().SetCharacteristic(kDrm, "MODULE$DRM$MAPPING$program.pinouts$" + entry, value);
    }

    Testing::CellFixture cells;
    // One 32-bit register for each of the 26 pads: pin n is at kPads + 4 * n, so pin 2 is at kPads
    // + 8.
    CellModel pads{Testing::CellFixture::kDapProcessor, kPage, kPads, 26 * 4};
    PartitionModel partition{Testing::CellFixture::kDapProcessor, kPage, kLock7, kLock7UnlockValues[0],
                             kLock7UnlockValues[1]};
    TargetPinManager_t* target = cells.Get<TargetPinManager_t>(kDrm);
    std::string error;
};

TEST_F(TargetPinManager, IsThePinManagerOfTheDevice)
{
    // Going through TargetBase_t makes this a run-time lookup, the way code that holds only the
    // base pointer would find the pin manager.
    EXPECT_NE(dynamic_cast<PinManager_t*>(static_cast<TargetBase_t*>(target)), nullptr);
    TraceModule_t* module = target->GetTraceModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetTypeName(), "DRM");
    EXPECT_EQ(module->GetName(), kDrm);
    EXPECT_EQ(module->GetVersion(), "1.0");
    EXPECT_EQ(target->GetTraceConfig(), nullptr);
}

TEST_F(TargetPinManager, APinServesOneFunctionTypeUntilReleased)
{
    ASSERT_TRUE(target->AllocatePin(2, 4, 0, error)) << error;
    EXPECT_FALSE(target->AllocatePin(2, 6, 0, error));
    EXPECT_EQ(error, "Pin cannot be allocated it is already in use");
    EXPECT_TRUE(target->AllocatePin(2, 4, 0, error)) << error;
    // Allocations are not counted: pin 2 was given to type 4 twice, and one release frees it.
    target->ReleasePinsOfType(4);
    EXPECT_TRUE(target->AllocatePin(2, 6, 0, error)) << error;
    target->ReleasePin(2);
    // The 32 data pins and the two single pins fill numbers 0 to 33, so 34 is just past the end.
    // Releasing it must leave the other pins alone, and allocating it fails.
    target->ReleasePin(34);
    EXPECT_TRUE(target->AllocatePin(2, 5, 3, error)) << error;
    EXPECT_FALSE(target->AllocatePin(34, 5, 3, error));
}

TEST_F(TargetPinManager, AReservationConnectsAndAFunctionWithoutPadIsRefused)
{
    EXPECT_FALSE(target->ReserveFunction(5, 32, error));
    EXPECT_FALSE(target->ReserveFunction(7, 0, error));
    EXPECT_FALSE(Connected()) << "refused before the pin multiplexer is opened";
    EXPECT_FALSE(target->AllocatePin(5, 5, 32, error));

    // Data 0 and 1 are pins 0 and 1, and later data pins are shifted by two. Data 23 is therefore
    // pin 25, the last of the 26 pads, and data 24 would be pin 26. This refusal comes late enough
    // to leave the multiplexer open.
    EXPECT_FALSE(target->ReserveFunction(5, 24, error)) << "no pad for data 24";
    EXPECT_TRUE(Connected());
    EXPECT_TRUE(target->ReserveFunction(5, 23, error));
    target->DisconnectTrace();
    EXPECT_FALSE(Connected()) << "the reservation's connection counts";
}

TEST_F(TargetPinManager, DataPinsFollowTheSinglePins)
{
    EXPECT_THAT(target->GetPinsForFunction(5), IsEmpty());
    target->SetDataPinCount(4);
    // Pins 2 and 3 belong to functions 4 and 6, so the third data pin is pin 4.
    EXPECT_THAT(target->GetPinsForFunction(5), ElementsAre(0u, 1u, 4u, 5u));
    EXPECT_THAT(target->GetPinsForFunction(4), ElementsAre(2u));
    EXPECT_THAT(target->GetPinsForFunction(6), ElementsAre(3u));
    EXPECT_THAT(target->GetPinsForFunction(9), IsEmpty());
    // A count above 32 is cut to 32.
    target->SetDataPinCount(1000);
    EXPECT_EQ(target->GetPinsForFunction(5).size(), 32u);
}

TEST_F(TargetPinManager, ProgrammingPutsTheReservedPadsInTraceModeAndUnreservingPutsThemBack)
{
    ASSERT_TRUE(target->AllocatePin(2, 4, 0, error)) << error;
    ASSERT_TRUE(target->AllocatePin(0, 5, 0, error)) << error;
    std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->ProgramPins(error));
    const std::vector<std::string> lines = cells.AccessLog(mark);
    EXPECT_NE(std::find(lines.begin(), lines.end(), mem_read_line(kPage, kPads, kPadReset)), lines.end());
    // The order matters: unlock values first, then the pads, then all ones into both lock words.
    // The pads go in ascending order although pin 2 was allocated before pin 0.
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kLock7, kLock7UnlockValues[0]),
                                                mem_write_line(kPage, kLock7 + 4, kLock7UnlockValues[1]),
                                                mem_write_line(kPage, kPads, 5),
                                                mem_write_line(kPage, kPads + 8, 5),
                                                mem_write_line(kPage, kLock7, 0xFFFFFFFF),
                                                mem_write_line(kPage, kLock7 + 4, 0xFFFFFFFF)));

    EXPECT_TRUE(target->UnreserveAll(error));
    mark = cells.Mark();
    ASSERT_TRUE(target->ProgramPins(error));
    EXPECT_EQ(pads.Word(0), kPadReset);
    EXPECT_EQ(pads.Word(8), kPadReset);
    EXPECT_EQ(pads.Word(4), kPadReset) << "a pad never reserved is not written";
}

TEST_F(TargetPinManager, UnreserveAllNeedsTheMultiplexer)
{
    // Unlike a reservation, this call does not open the multiplexer itself.
    EXPECT_FALSE(target->UnreserveAll(error));
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    EXPECT_TRUE(target->UnreserveAll(error));
}

// The SoC's own pin-outs offer the TPIU every width from 1 to 19. A row may
// hold programs of several transmitters; a program that does not read is
// skipped, and a width offered twice is listed once.
TEST_F(TargetPinManager, PortWidthsComeFromThePinoutsOfTheTransmitter)
{
    std::vector<uint32_t> socWidths(19);
    std::iota(socWidths.begin(), socWidths.end(), 1u);
    EXPECT_EQ(target->GetPinouts().size(), 19u);
    EXPECT_EQ(target->GetPortWidthsForTransmitter("tpiu", error), socWidths);
    EXPECT_THAT(target->GetPortWidthsForTransmitter("other", error), IsEmpty());

    AddPinout("0", "tpiu=2,0;other=2,1,0,4,5");
    AddPinout("1", "other=2,1,0;other");
    AddPinout("2", "other=2,x,4,5,6,7");
    AddPinout("22", "other=2,1,0,4");
    AddPinout("23", "other=2,4,1,0");
    EXPECT_EQ(target->GetPinouts().size(), 24u);
    EXPECT_EQ(target->GetPortWidthsForTransmitter("tpiu", error), socWidths);
    // A width is the number of pins after the first: row 0 gives 4, row 1 gives 2, rows 22 and 23
    // both give 3. Row 2 would give 5 but for its x. The result is in ascending order, not in row
    // order.
    EXPECT_THAT(target->GetPortWidthsForTransmitter("other", error), ElementsAre(2u, 3u, 4u));
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
