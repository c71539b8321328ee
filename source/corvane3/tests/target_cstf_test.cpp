/*
 * Checks how the trace funnel target opens its driver and enables the input ports, by comparing
 * the logged memory accesses with an expected sequence. The fixture attaches a model with eight
 * ports and fetches the target of the same component. Connecting opens the driver and then
 * programs the ports one after another; a further connect on an open driver does no programming.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "ip_testing/coresight_cell_model.h"
#include "target_cstf.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::TraceFunnelModel;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr const char* kFunnel = "CsTf_0";
constexpr uint8_t kPage = 1;
constexpr uint64_t kCtrl = 0x5000;

class TargetCsTf : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    Testing::CellFixture cells;
    std::unique_ptr<TraceFunnelModel> funnel = cells.Attach<TraceFunnelModel>(kFunnel, 8);
    TargetCsTf_t* target = cells.Get<TargetCsTf_t>(kFunnel);
    std::string error;
};

TEST_F(TargetCsTf, ConnectingEnablesEveryInputPortInOrder)
{
    // Bits above the eight port enables, which programming has to preserve.
    funnel->SetCtrl(0x300);  // the hold time stays
    const std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->ConnectTrace(error)) << error;

    // Each port takes one read and one write of the control word: port 0 reads 0x300 and writes
    // 0x301, port 7 ends at 0x3FF.
    std::vector<std::string> ctrlAccesses;
    uint32_t ctrl = 0x300;
    for (int port = 0; port < 8; ++port) {
        ctrlAccesses.push_back(mem_read_line(kPage, kCtrl, ctrl));
        ctrl |= 1u << port;
        ctrlAccesses.push_back(mem_write_line(kPage, kCtrl, ctrl));
    }
    std::vector<std::string> log = cells.AccessLog(mark);
    ASSERT_GE(log.size(), ctrlAccesses.size());
    // Keeps the tail of the log, since opening may access other registers first. The size check
    // above keeps the iterator from going before the beginning.
    log.erase(log.begin(), log.end() - static_cast<std::ptrdiff_t>(ctrlAccesses.size()));
    EXPECT_THAT(log, ElementsAreArray(ctrlAccesses));
    EXPECT_EQ(funnel->Ctrl(), 0x3FFu);
}

TEST_F(TargetCsTf, AFailingPortLeavesTheDriverOpenAndUnprogrammed)
{
    funnel->FailWrites(TraceFunnelModel::kCtrl);
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Register/memory write failure");

    const std::size_t mark = cells.Mark();
    // Writes still fail in the model, yet this call succeeds without any access, because the
    // driver stayed open after the first failure.
    EXPECT_TRUE(target->ConnectTrace(error));
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());
}

TEST_F(TargetCsTf, TheFirstDisconnectionClosesWhateverConnectedIt)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    // Two connects are undone by a single disconnect: connections are not counted here.
    target->DisconnectTrace();
    EXPECT_EQ(funnel->Ctrl(), 0xFFu) << "the enables stay set";

    // Opened anew: the ports are read, and no enable bit is written twice.
    const std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    EXPECT_EQ(cells.AccessLog(mark).back(), mem_read_line(kPage, kCtrl, 0xFF));
    EXPECT_THAT(cells.Writes(mark), IsEmpty());
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
