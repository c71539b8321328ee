/*
 * Runs the counter driver against a simulated cell and checks its result codes and the exact
 * register writes it causes. The model presets the control word or makes accesses fail, and the
 * log of the simulated cells shows what reached the target.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gtc.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_testing/gtc_model.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_write_line;
using IpTesting::GtcModel;
using ::testing::IsEmpty;

class Gtc : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }

    // Also runs when a test never opened a handle; close then only answers kIpBadParameter.
    void TearDown() override { GTC_close(handle); }

    SimulatedCells cells;
    GtcModel gtc{kProcessor, kPage, kCellBase};
    IpTargetAccess_t record = cells.Record();
    // Open takes a pointer to the record's pointer, so the record needs a named pointer whose
    // address can be passed.
    IpTargetAccess_t* access = &record;
    gtc_state* handle = nullptr;
};

TEST_F(Gtc, OpenAndConfigureDoNotReachTheTarget)
{
    IpTargetAccess_t* noRecord = nullptr;
    EXPECT_EQ(GTC_open(nullptr, &handle), kIpBadParameter);
    EXPECT_EQ(GTC_open(&noRecord, &handle), kIpBadParameter);
    EXPECT_EQ(GTC_open(&access, nullptr), kIpBadParameter);
    ASSERT_EQ(GTC_open(&access, &handle), kIpOk);
    EXPECT_EQ(GTC_configure(handle, 1), kIpOk);
    EXPECT_THAT(cells.Log(), IsEmpty());
}

TEST_F(Gtc, EnableWritesOnlyWhatIsMissing)
{
    // Starting control word, halt setting and expected writes in order. The last row follows two
    // with the halt setting on, so it also shows that configuring 0 replaces it; its 0x3 keeps the
    // halt bit already in the word.
    const struct {
        uint32_t cntcr;
        uint8_t haltOnDebug;
        std::vector<uint32_t> writes;
    } cases[] = {
        {0x1, 0, {}},
        {0x0, 0, {0x1}},
        {0x0, 1, {0x2, 0x3}},
        {0x1, 1, {0x3}},
        {0x2, 0, {0x3}},
    };
    ASSERT_EQ(GTC_open(&access, &handle), kIpOk);
    for (const auto& row : cases) {
        gtc.SetWord(GtcModel::kCntcr, row.cntcr);
        EXPECT_EQ(GTC_configure(handle, row.haltOnDebug), kIpOk);
        // Taken after the preset and the configure call, so the comparison covers just the writes
        // of the enable.
        const std::size_t mark = cells.Mark();
        EXPECT_EQ(GTC_enable(handle), kIpOk) << row.cntcr;
        std::vector<std::string> writes;
        for (const uint32_t value : row.writes) {
            writes.push_back(mem_write_line(kPage, kCellBase, value));
        }
        EXPECT_EQ(cells.Writes(mark), writes) << row.cntcr << " halt " << int(row.haltOnDebug);
    }
}

TEST_F(Gtc, FailuresAndANullHandleGiveTheirCodes)
{
    EXPECT_EQ(GTC_configure(nullptr, 0), kIpBadParameter);
    EXPECT_EQ(GTC_enable(nullptr), kIpBadParameter);
    EXPECT_EQ(GTC_close(nullptr), kIpBadParameter);

    ASSERT_EQ(GTC_open(&access, &handle), kIpOk);
    gtc.FailWrites(GtcModel::kCntcr);
    EXPECT_EQ(GTC_enable(handle), kIpWriteFailure);
    // Writes still fail here, but the read comes first and its code is the one returned.
    gtc.FailReads(GtcModel::kCntcr);
    EXPECT_EQ(GTC_enable(handle), kIpReadFailure);
}

}  // namespace
