/*
 * Runs the DRM driver against simulated register models and checks result codes, the exact order
 * and values of the accesses, and what stays in the registers afterwards. The fixture supplies one
 * model with the expected module id and an access record for it; tests that need a wrong id or
 * injected faults build further models at other base addresses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "drm.h"
#include "evx_testing/log_recorder.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_handle_registry.h"
#include "ip_identity.h"
#include "ip_testing/drm_model.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::DrmModel;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr uint64_t Register(uint32_t offset) { return kCellBase + offset; }

class Drm : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
  // The result is not checked: a test that never opened leaves handle null, which DRM_close
  // refuses with kIpInvalidHandle.
  void TearDown() override { DRM_close(handle); }

  void Open() { ASSERT_EQ(DRM_open(&access, &handle), kIpOk); }

  SimulatedCells cells;
  DrmModel drm{kProcessor, kPage, kCellBase, kDrmModuleId};
  IpTargetAccess_t record = cells.Record();
  // DRM_open takes the address of a record pointer, so the tests need this variable and not just
  // the record.
  IpTargetAccess_t *access = &record;
  DrmState_t *handle = nullptr;
};

TEST_F(Drm, OpenChecksTheModuleIdAndKeepsNoHandleOnAMismatch) {
  EXPECT_EQ(DRM_open(nullptr, &handle), kIpBadParameter);
  EXPECT_EQ(DRM_open(&access, nullptr), kIpBadParameter);
  IpTargetAccess_t *none = nullptr;
  EXPECT_EQ(DRM_open(&none, &handle), kIpBadParameter);

  // A second unit, 0x1000 above the fixture's, whose module id is one too high.
  DrmModel other{kProcessor, kPage, kCellBase + 0x1000, kDrmModuleId + 1};
  IpTargetAccess_t otherRecord = cells.Record(kCellBase + 0x1000);
  IpTargetAccess_t *otherAccess = &otherRecord;
  // Any non-null value will do. It shows that open itself clears the handle before it fails, and
  // it is never used as a handle.
  handle = reinterpret_cast<DrmState_t *>(&otherRecord);
  EXPECT_EQ(DRM_open(&otherAccess, &handle), kIpIdentityMismatch);
  EXPECT_EQ(handle, nullptr);

  // A failed read must come back with its own code, not as an identity mismatch.
  drm.FailReads(DrmModel::kPid);
  EXPECT_EQ(DRM_open(&access, &handle), kIpReadFailure);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(Drm, OperationsRefuseAHandleThatIsNotOpen) {
  const uint32_t decode = 0;
  EXPECT_EQ(DRM_set_pin_usage(nullptr, 0, 1), kIpInvalidHandle);
  EXPECT_EQ(DRM_enable(nullptr, &decode), kIpInvalidHandle);
  EXPECT_EQ(DRM_close(nullptr), kIpInvalidHandle);
}

TEST_F(Drm, PinUsageTakesPinsToThirtyThreeAndCodesToFourteen) {
  Open();
  // Both sides of each limit: pins 33 and 34, codes 14 and 15.
  const struct {
    uint32_t pin;
    uint32_t usage;
    int result;
  } cases[] = {
      {0, 1, kIpOk},
      {33, 14, kIpOk},
      {34, 1, kIpBadParameter},
      {0, 15, kIpBadParameter},
  };
  for (const auto &row : cases) {
    EXPECT_EQ(DRM_set_pin_usage(handle, row.pin, row.usage), row.result)
        << row.pin << " " << row.usage;
  }
  // The handle is valid here, so the null decode pointer alone causes the refusal, ahead of any
  // claim.
  EXPECT_EQ(DRM_enable(handle, nullptr), kIpBadParameter);
}

TEST_F(Drm, EnableClaimsThenEnablesThenSelectsTheDecodeThenWritesTheUsedPins) {
  Open();
  ASSERT_EQ(DRM_set_pin_usage(handle, 2, 13), kIpOk);
  ASSERT_EQ(DRM_set_pin_usage(handle, 33, 4), kIpOk);
  const uint32_t decode = 0x5;
  // Taken after opening, so that the module id read is not part of the compared log.
  const std::size_t mark = cells.Mark();
  ASSERT_EQ(DRM_enable(handle, &decode), kIpOk);
  // The match is exact: the 32 pins without a usage must cause no write. The used pins come in pin
  // order, with bit 31 added to codes 13 and 4.
  EXPECT_THAT(
      cells.Log(mark),
      ElementsAre(
          mem_write_line(kPage, Register(DrmModel::kDpmClaim), 0x60000000),
          mem_read_line(kPage, Register(DrmModel::kDpmClaim), 0x60000000),
          mem_write_line(kPage, Register(DrmModel::kDpmClaim), 0x80000000),
          mem_write_line(kPage, Register(DrmModel::kDpmDspDecode), 0x5),
          mem_write_line(kPage, Register(DrmModel::BwtCtl(2)), 0x8000000D),
          mem_write_line(kPage, Register(DrmModel::BwtCtl(33)), 0x80000004)));
}

TEST_F(Drm, EnableEndsAtTheFirstFailedAccess) {
  const uint32_t decode = 0;
  // The rows follow the order of accesses within DRM_enable, from the claim to the first used pin.
  const struct {
    const char *what;
    void (*fault)(DrmModel &);
    int result;
  } cases[] = {
      {"another owner", [](DrmModel &model) { model.SetHeldElsewhere(true); },
       kIpOwnership},
      {"claim request",
       [](DrmModel &model) { model.FailWrites(DrmModel::kDpmClaim); },
       kIpWriteFailure},
      {"claim read back",
       [](DrmModel &model) { model.FailReads(DrmModel::kDpmClaim); },
       kIpReadFailure},
      {"decode",
       [](DrmModel &model) { model.FailWrites(DrmModel::kDpmDspDecode); },
       kIpWriteFailure},
      {"pin 5", [](DrmModel &model) { model.FailWrites(DrmModel::BwtCtl(5)); },
       kIpWriteFailure},
  };
  for (const auto &row : cases) {
    // A fresh model for each row keeps one row's fault out of the next.
    DrmModel model{kProcessor, kPage, kCellBase + 0x2000, kDrmModuleId};
    IpTargetAccess_t modelRecord = cells.Record(kCellBase + 0x2000);
    IpTargetAccess_t *modelAccess = &modelRecord;
    DrmState_t *modelHandle = nullptr;
    ASSERT_EQ(DRM_open(&modelAccess, &modelHandle), kIpOk);
    ASSERT_EQ(DRM_set_pin_usage(modelHandle, 5, 7), kIpOk);
    ASSERT_EQ(DRM_set_pin_usage(modelHandle, 6, 7), kIpOk);
    // Set only after opening and choosing the usages, so the fault can hit nothing but enable and
    // close.
    row.fault(model);
    EXPECT_EQ(DRM_enable(modelHandle, &decode), row.result) << row.what;
    // Pin 6 comes right after pin 5 in the loop, so its untouched register shows that even the
    // last row's failure ended the work.
    EXPECT_EQ(model.Pin(6), 0u) << row.what << ": nothing after the failure";
    // Close succeeds although the claim accesses may still fail, because unclaim_dpm answers kIpOk
    // in either case.
    EXPECT_EQ(DRM_close(modelHandle), kIpOk);
  }
}

TEST_F(Drm, CloseReleasesTheClaimAndLeavesThePins) {
  Open();
  ASSERT_EQ(DRM_set_pin_usage(handle, 0, 2), kIpOk);
  const uint32_t decode = 0;
  ASSERT_EQ(DRM_enable(handle, &decode), kIpOk);
  ASSERT_EQ(DRM_close(handle), kIpOk);
  // Keeps TearDown from closing the same handle a second time.
  handle = nullptr;
  // Enable left 0x80000000 here, and close masks bits 31 and 30 away. Pin 0 still holds its enable
  // bit and code 2.
  EXPECT_EQ(drm.Word(DrmModel::kDpmClaim), 0u);
  EXPECT_EQ(drm.Pin(0), 0x80000002u);
}

TEST_F(Drm, AccessesAreTracedUnderTheRegisterNames) {
  // Must exist before Open, since the first expected line is the module id read.
  const evx_testing::log_recorder recorder(PLATFORM_LOG_TARGET_ACCESS);
  Open();
  ASSERT_EQ(DRM_set_pin_usage(handle, 17, 3), kIpOk);
  const uint32_t decode = 0;
  ASSERT_EQ(DRM_enable(handle, &decode), kIpOk);
  EXPECT_THAT(
      AccessedRegisters(recorder),
      ElementsAreArray({"DRM_READ_PID DRM_PID 0x0",
                        "DRM_WRITE_DPM_CLAIM DRM_DPM_CLAIM 0x50",
                        "DRM_READ_DPM_CLAIM DRM_DPM_CLAIM 0x50",
                        "DRM_WRITE_DPM_CLAIM DRM_DPM_CLAIM 0x50",
                        "DRM_WRITE_DPM_DSP_DECODE DRM_DPM_DSP_DECODE 0x60",
                        "DRM_WRITE_BWT_CTL DRM_BWT_CTL_17 0xC4"}));
}

} // namespace
