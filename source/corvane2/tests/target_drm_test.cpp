/*
 * Checks the pin manager of the DRM in two parts, with a simulated DRM for the register side and a
 * device with made-up pinouts for the choice of pins. AllocatePin and ReleasePin keep a table of
 * pins in the target and need no connection; ProgramPins later writes that table to the hardware
 * and needs ConnectTrace first. ReserveFunction works one level higher: it takes a width for a
 * function, looks for the first pinout that meets the widths asked for so far, and hands out its
 * pins.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvane2_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "ip_driver.h"
#include "ip_identity.h"
#include "ip_testing/drm_model.h"
#include "target_drm.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::DrmModel;
using Testing::CellFixture;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The DRM of the 8D4A: page 1, base 0x80017000.
constexpr uint8_t kPage = 1;
constexpr uint64_t kDrmBase = 0x80017000;

constexpr uint64_t Register(uint32_t offset) { return kDrmBase + offset; }

// A device whose DRM offers the test's pinouts.
class PinoutDevice_t : public Corvane2Device_t {
public:
  using Corvane2Device_t::Corvane2Device_t;

  // Answers just the one question for the DRM's pinouts and passes all others to the real device,
  // so the rest of the device's description stays as it is.
  void GetModuleMappingValue(const std::string &name, const std::string &module,
                             const std::string &mapping,
                             NameValueList &values) override {
    if (name == "DRM" && module == "DRM" && mapping == "program.pinouts") {
      values = pinouts;
      return;
    }
    Corvane2Device_t::GetModuleMappingValue(name, module, mapping, values);
  }

  // Shared by all devices of this class and kept from test to test, so each test has to set it
  // through Make before it uses a target.
  static inline NameValueList pinouts;
};

class TargetDrm : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(cells.Ready());
    ASSERT_NE(target, nullptr) << cells.Error();
  }

  // cells comes first because the model and the target are made from it while the members are
  // initialised.
  CellFixture cells;
  std::unique_ptr<DrmModel> drm = cells.Attach<DrmModel>("DRM", kDrmModuleId);
  TargetDrm_t *target = cells.Get<TargetDrm_t>("DRM");
  std::string error;
};

// The pin manager made over the test's pinouts.
class TargetDrmPinouts : public ::testing::Test {
protected:
  void Make(IDevicePlatform_t::NameValueList pinouts) {
    // Set before the device exists, so that a pinout query made at any point while the fixture or
    // the target is built finds the test's list.
    PinoutDevice_t::pinouts = std::move(pinouts);
    cells = std::make_unique<CellFixture>(
        CellFixture::NewDevice<PinoutDevice_t>(), true);
    target = cells->Get<TargetDrm_t>("DRM");
    ASSERT_NE(target, nullptr) << cells->Error();
  }

  std::unique_ptr<CellFixture> cells;
  TargetDrm_t *target = nullptr;
  std::string error;
};

TEST_F(TargetDrm, IsTheDevicesPinManagerAndTraceModule) {
  // The cast up to TargetBase_t comes first so that the dynamic_cast really has to look across at
  // run time, as a caller holding only the base pointer would do.
  EXPECT_NE(dynamic_cast<PinManager_t *>(static_cast<TargetBase_t *>(target)),
            nullptr);
  TraceModule_t *module = target->GetTraceModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetName(), "DRM");
  EXPECT_EQ(module->GetTypeName(), "DRM");
  EXPECT_EQ(module->GetVersion(), "1.0");
}

TEST_F(TargetDrm, PinsAreAllocatedOncePerFunction) {
  // The rows run in order on one target and build on each other: the last two depend on pin 0
  // being held by function 3 since the first. Pins run from 0 to 33, so 34 is the first one
  // refused, and -1 becomes the largest unsigned number.
  const struct {
    uint32_t pin;
    uint32_t function;
    uint32_t value;
    bool allocated;
    const char *error;
  } cases[] = {
      {0, 3, 0, true, ""},
      {33, 5, 0, true, ""},
      {34, 3, 0, false, "Invalid pin number"},
      {static_cast<uint32_t>(-1), 3, 0, false, "Invalid pin number"},
      {0, 3, 7, true, "the same function replaces the value"},
      {0, 2, 0, false, "Pin cannot be allocated it is already in use"},
  };
  for (const auto &row : cases) {
    error.clear();
    EXPECT_EQ(target->AllocatePin(row.pin, row.function, row.value, error),
              row.allocated)
        << row.pin;
    // The text is compared for refused rows alone; in a row that succeeds it is just a note for
    // the reader.
    if (!row.allocated) {
      EXPECT_EQ(error, row.error) << row.pin;
    }
  }
}

TEST_F(TargetDrm, ReleasingPinsOfAFunctionLeavesTheOthers) {
  ASSERT_TRUE(target->AllocatePin(3, 2, 0, error));
  ASSERT_TRUE(target->AllocatePin(4, 3, 0, error));
  ASSERT_TRUE(target->AllocatePin(5, 3, 0, error));
  ASSERT_TRUE(target->AllocatePin(6, 5, 0, error));
  // Frees pins 4 and 5, both held by function 3. Allocating each pin again for function 4 then
  // shows whether it was free, since a held pin refuses another function.
  target->ReleasePinsOfType(3);
  EXPECT_TRUE(target->AllocatePin(4, 4, 0, error)) << "pin 4 is free";
  EXPECT_TRUE(target->AllocatePin(5, 4, 0, error)) << "pin 5 is free";
  EXPECT_FALSE(target->AllocatePin(3, 4, 0, error)) << "the clock pin stays";
  EXPECT_FALSE(target->AllocatePin(6, 4, 0, error)) << "the TPIU pin stays";
  target->ReleasePin(6);
  // A pin number out of range is ignored: the call returns nothing and leaves the table as it was.
  target->ReleasePin(34);
  EXPECT_TRUE(target->AllocatePin(6, 4, 0, error));
}

TEST_F(TargetDrm, ProgramPinsWritesEachFunctionsUsageCode) {
  // Function 8 is the one tried with several values: 0 to 3 give the codes 2 to 5, and 4 gives a
  // plain 0. Functions 9 and 10 have no code and also write 0. The other codes are written
  // together with bit 31.
  const struct {
    uint32_t function;
    uint32_t value;
    uint32_t written;
  } cases[] = {
      {1, 0, 0x80000001}, {2, 0, 0x8000000D}, {3, 0, 0x8000000C},
      {4, 0, 0x8000000A}, {5, 0, 0x80000007}, {6, 0, 0x80000009},
      {7, 0, 0x80000006}, {8, 0, 0x80000002}, {8, 1, 0x80000003},
      {8, 2, 0x80000004}, {8, 3, 0x80000005}, {8, 4, 0},
      {9, 0, 0},          {10, 0, 0},
  };
  // Each row gets the pin of its own index, 0 to 13, and the second loop counts again from 0 to
  // read the same pins back.
  uint32_t pin = 0;
  for (const auto &row : cases) {
    ASSERT_TRUE(target->AllocatePin(pin++, row.function, row.value, error))
        << error;
  }
  ASSERT_TRUE(target->ConnectTrace(error)) << error;
  ASSERT_TRUE(target->ProgramPins(error)) << error;
  pin = 0;
  for (const auto &row : cases) {
    EXPECT_EQ(drm->Pin(pin++), row.written)
        << "function " << row.function << " value " << row.value;
  }
  EXPECT_EQ(drm->Pin(33), 0u) << "a free pin is not written";
}

TEST_F(TargetDrm, ProgramPinsClaimsEnablesSelectsTheDecodeThenWritesThePins) {
  ASSERT_TRUE(target->AllocatePin(3, 2, 0, error));
  ASSERT_TRUE(target->ConnectTrace(error)) << error;
  // Taken after the connection, so that the accesses made while connecting do not count.
  std::size_t mark = cells.Mark();
  ASSERT_TRUE(target->ProgramPins(error)) << error;
  // The whole sequence is compared, so an extra or reordered access fails the test. The claim is
  // written and read back before anything else is touched, and the pin comes last: pin 3 with
  // function 2 gives 0x8000000D.
  EXPECT_THAT(
      cells.AccessLog(mark),
      ElementsAre(
          mem_write_line(kPage, Register(DrmModel::kDpmClaim), 0x60000000),
          mem_read_line(kPage, Register(DrmModel::kDpmClaim), 0x60000000),
          mem_write_line(kPage, Register(DrmModel::kDpmClaim), 0x80000000),
          mem_write_line(kPage, Register(DrmModel::kDpmDspDecode), 0),
          mem_write_line(kPage, Register(DrmModel::BwtCtl(3)), 0x8000000D)));

  mark = cells.Mark();
  EXPECT_TRUE(target->UnreserveAll(error));
  // Giving up the reservations changes only the target's own table; the pins in hardware stay as
  // they were programmed.
  EXPECT_THAT(cells.AccessLog(mark), IsEmpty());

  // With the module claimed by another owner the claim does not succeed, and ProgramPins stops
  // with the ownership error.
  drm->SetHeldElsewhere(true);
  EXPECT_FALSE(target->ProgramPins(error));
  EXPECT_EQ(error, "Ownership error");
}

TEST_F(TargetDrm, ProgramPinsNeedsAnOpenDriver) {
  // Allocation succeeds without a connection, being mere bookkeeping; the missing handle shows up
  // only when the pins are to be programmed, and before any register is touched.
  ASSERT_TRUE(target->AllocatePin(3, 2, 0, error));
  EXPECT_FALSE(target->ProgramPins(error));
  EXPECT_EQ(error, "Invalid handle passed to API");
  EXPECT_THAT(cells.AccessLog(), IsEmpty());
}

TEST_F(TargetDrm, AWrongModuleIdRefusesTheConnection) {
  // The old model has to go first: a plain assignment would build the new one while the old one
  // was still attached to the same module.
  drm.reset();
  drm = cells.Attach<DrmModel>("DRM", kDrmModuleId + 1);
  EXPECT_FALSE(target->ConnectTrace(error));
  EXPECT_FALSE(error.empty());
}

TEST_F(TargetDrm, TheSocsPinoutsGiveTheWidths) {
  // A width is one less than the number of pins a pinout lists for the transmitter, so 10 to 17
  // stand for 11 to 18 pins. Each width is given once, in rising order.
  EXPECT_THAT(target->GetPortWidthsForTransmitter("dsp", error),
              ElementsAre(10, 11, 12, 13, 14, 15, 16, 17));
  EXPECT_THAT(target->GetPortWidthsForTransmitter("tpiu", error),
              ElementsAre(10, 11, 12, 13, 14));
  EXPECT_THAT(target->GetPortWidthsForTransmitter("none", error), IsEmpty());
  EXPECT_EQ(target->GetPinouts().size(), 19u);
}

TEST_F(TargetDrmPinouts, PinoutsAreChosenInTextOrderOfTheirIds) {
  // The keys are text, hence the order "10", "2", "3". In the values, functions 3, 5 and 8 go by
  // the names dsp, tpiu and pti.
  Make({{"2", "tpiu=2,5,4"},
        {"10", "tpiu=9,8,7;pti=1,0"},
        {"3", "dsp=3,18,17;tpiu=2,5,4,6,7"}});
  ASSERT_TRUE(target->ReserveFunction(5, 2, error)) << error;
  EXPECT_THAT(target->GetPinsForFunction(5), ElementsAre(9, 8, 7))
      << "\"10\" comes before \"2\"";
  // Choosing a pinout hands out the pins of all its functions, so function 8 gets pins although
  // nobody reserved it yet.
  EXPECT_THAT(target->GetPinsForFunction(8), ElementsAre(1, 0));
  EXPECT_THAT(target->GetPinsForFunction(3), IsEmpty());
  EXPECT_THAT(target->GetPinsForFunction(4), IsEmpty());

  // With the PTI width set, only "10" gives it.
  ASSERT_TRUE(target->ReserveFunction(8, 1, error)) << error;
  // Width 4 needs five TPIU pins, which "3" alone offers, but "3" has no PTI pins and the PTI
  // width 1 is already fixed. No pinout meets both, so the earlier choice stays.
  EXPECT_FALSE(target->ReserveFunction(5, 4, error));
  EXPECT_EQ(error, "No pin map found");
  EXPECT_THAT(target->GetPinsForFunction(5), ElementsAre(9, 8, 7))
      << "nothing changes";

  // Function 4 has no width to choose, so it is refused before any pinout is looked at, with a
  // different text.
  EXPECT_FALSE(target->ReserveFunction(4, 2, error));
  EXPECT_EQ(error, "not supported");
}

TEST_F(TargetDrmPinouts, AZeroWidthKeepsTheOtherFunctionsWidths) {
  Make({{"1", "dsp=3,18,17;tpiu=2,5,4"},
        {"2", "dsp=3,18;tpiu=2,5,4,6"},
        {"3", "dsp=3,18,17,16;pti=1,0"}});
  ASSERT_TRUE(target->ReserveFunction(3, 1, error)) << error;
  ASSERT_TRUE(target->ReserveFunction(5, 3, error)) << error;
  EXPECT_THAT(target->GetPinsForFunction(5), ElementsAre(2, 5, 4, 6));
  // Width 0 lifts the demand on function 5 alone. The DSP width 1 remains, and "2" is the one
  // pinout with two DSP pins.
  ASSERT_TRUE(target->ReserveFunction(5, 0, error)) << error;
  EXPECT_THAT(target->GetPinsForFunction(3), ElementsAre(3, 18))
      << "the first pinout with DSP width 1";
  // Three TPIU pins exist only in "1", where the DSP has three pins as well, that is width 2 and
  // not the 1 still asked for.
  EXPECT_FALSE(target->ReserveFunction(5, 2, error)) << "the DSP width 1 stays";
}

TEST_F(TargetDrmPinouts, ClausesWithoutOneEqualsAreIgnored) {
  // "junk" has no equals sign and "a=b=c" has two. Just these clauses are dropped, and the TPIU
  // clause after them still counts: four pins in "1" and two in "2" give the widths 3 and 1.
  Make({{"1", "dsp=3,18,17;junk;a=b=c;tpiu=2,5,4,6;pti=0"},
        {"2", "dsp=3,18,17;tpiu=2,5"}});
  EXPECT_THAT(target->GetPortWidthsForTransmitter("dsp", error),
              ElementsAre(2));
  EXPECT_THAT(target->GetPortWidthsForTransmitter("tpiu", error),
              ElementsAre(1, 3));
  EXPECT_THAT(target->GetPortWidthsForTransmitter("pti", error), IsEmpty())
      << "one pin gives no width";
  EXPECT_THAT(target->GetPortWidthsForTransmitter("a", error), IsEmpty());
}

} // namespace
} // namespace Corvane2
} // namespace EvxTrace
