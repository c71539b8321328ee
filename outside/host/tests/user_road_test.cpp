// The user's road (user_road/road_session.h): for one CPU of a simulated
// SoC, a program loaded onto the core (or messages written through the
// STM's stimulus ports), recorded into the on-chip buffer, the rows read
// live and from the saved file. The first cases record a few rounds of a
// loop; the wrapped ones record as a user does, long enough to wrap the
// buffer four times or more, so that the capture is the buffer's last bytes
// and its rows start at its first synchronisation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "host_testing/arm_loop.h"
#include "host_testing/installation.h"
#include "qx_testing/temporary_folder.h"
#include "user_road/road_programs.h"
#include "user_road/road_session.h"

namespace {

using HostTesting::Adapter;
using HostTesting::kA32LoopRun;
using HostTesting::ProgramAddresses;
using HostTesting::WriteWords;
using UserRoad::Road;
using UserRoad::RoadResult;

const auto* const kInstallation = ::testing::AddGlobalTestEnvironment(new HostTesting::Installation(QX_BIN_DIR));

// The road's rows, live and from the saved file, kept as lines: for the
// first cases, whose captures are small.
struct Rows {
    std::vector<std::string> live;
    std::vector<std::string> saved;
};

// Runs the road; a failed step fails the case.
RoadResult Drive(Road road)
{
    const QxTesting::TemporaryFolder temporary;
    try {
        return UserRoad::RunRoad(std::move(road), UserRoad::FilesFolder(temporary.Path().string()));
    } catch (const std::exception& failure) {
        ADD_FAILURE() << failure.what();
        return {};
    }
}

// With QX_USER_ROAD_FOLDER set, the live rows are left there too, one a
// line, in <soc>_<cpu>.rows, for a road that reads them another way.
Rows RunKeepingRows(Road road)
{
    Rows rows;
    road.liveRow = [&rows](const HostTesting::Row& row) { rows.live.push_back(row.Line()); };
    road.savedRow = [&rows](const HostTesting::Row& row) { rows.saved.push_back(row.Line()); };
    const std::string stem = std::string(road.soc) + "_" + road.cpu + road.fileSuffix;
    const RoadResult result = Drive(std::move(road));
    EXPECT_GT(result.captureBytes, 0u) << "something was recorded";
    const std::string kept = UserRoad::FilesFolder("");
    if (!kept.empty()) {
        std::string text;
        for (const std::string& line : rows.live) {
            text += line + "\n";
        }
        QxTesting::WriteFile(kept + "/" + stem + ".rows", text);
    }
    return rows;
}

// The core is stopped with the program loaded at the loop and r0 clear, as a
// debugger leaves it; its trace runs it.
Road ArmLoop(const char* soc, const char* core)
{
    Road road{soc, core};
    road.programFile = "loop.bin";
    road.beforeRecording = [](const std::string& cpu, const std::string& folder) {
        HostTesting::LoadA32Loop(cpu, folder + "/loop.bin");
    };
    return road;
}

void ExpectArmLoop(const Rows& rows)
{
    ASSERT_FALSE(rows.live.empty());
    EXPECT_NE(rows.live.front().find("Trace Status=Start of trace"), std::string::npos) << rows.live.front();
    EXPECT_EQ(rows.live.back(), "Trace Status=End of trace | Trace Status Flag=00");
    EXPECT_EQ(ProgramAddresses(rows.live), kA32LoopRun);
    EXPECT_EQ(rows.saved, rows.live) << "the saved file gives the rows it was saved with";
}

// Messages that masters write through the STM's stimulus ports, which on the
// simulated SoCs lie at 0x9DA00000 on the debug access port's page 1: master
// m's port c at + m * 0x10000 + c * 0x100, a byte written at + 0x18 adds to
// the message, one at + 0x00 ends it.
struct Message {
    uint8_t master;
    uint16_t channel;
    std::vector<uint8_t> payload;
};

const std::vector<Message> kMessages = {
    {0x41, 1, {0x12, 0x34}},
    {0x41, 2, {0xAB}},
    {0x52, 7, {0x01, 0x02, 0x03, 0x04}},
    {0x41, 1, {0xFE, 0xED}},
};

Road SystemTraceMessages(const char* soc)
{
    Road road{soc, "SystemStm"};
    road.whileRecording = [soc](const std::string&) {
        Qx::Kel::Lumen::TargetAdapter* dap = Adapter(std::string(soc) + "/CsDap_0");
        ASSERT_NE(dap, nullptr);
        constexpr uint32_t kStimulusPorts = 0x9DA00000;
        for (const Message& message : kMessages) {
            const uint32_t port = kStimulusPorts + message.master * 0x10000u + message.channel * 0x100u;
            for (std::size_t index = 0; index < message.payload.size(); ++index) {
                const bool last = index + 1 == message.payload.size();
                ASSERT_TRUE(WriteWords(*dap, 1, port + (last ? 0x00 : 0x18), {message.payload[index]}));
            }
        }
    };
    return road;
}

// The default decode unit's row of a message: its master, the payload as
// the message's items (a size byte and the byte, one item a data packet),
// its channel.
std::string RowOf(const Message& message)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02x", message.master);
    std::string row = std::string("Master ID=") + text + " | Data Message=";
    for (const uint8_t byte : message.payload) {
        std::snprintf(text, sizeof(text), "01%02X", byte);
        row += text;
    }
    std::snprintf(text, sizeof(text), "%02x", message.channel);
    return row + " | Channel=" + text;
}

TEST(user_road, vell2_SystemStm)
{
    const Rows rows = RunKeepingRows(SystemTraceMessages("vell2"));
    ASSERT_EQ(rows.live.size(), kMessages.size() + 2) << ::testing::PrintToString(rows.live);
    EXPECT_EQ(rows.live.front(), "Trace Status=0x0000000000004000");
    EXPECT_EQ(rows.live.back(), "Trace Status=0x000000000000C000");
    for (std::size_t index = 0; index < kMessages.size(); ++index) {
        EXPECT_EQ(rows.live[index + 1], RowOf(kMessages[index])) << index;
    }
    EXPECT_EQ(rows.saved, rows.live) << "the saved file gives the rows it was saved with";
}

Road VectorDspLoop(const char* soc, const char* core)
{
    Road road{soc, core};
    road.programFile = "vector_loop.bin";
    road.withOperation = true;
    road.beforeRecording = [](const std::string& cpu, const std::string& folder) {
        UserRoad::VectorLoop::Load(cpu, folder + "/vector_loop.bin");
    };
    return road;
}

TEST(user_road, vell2_Q9x_0)
{
    const Rows rows = RunKeepingRows(VectorDspLoop("vell2", "Q9x_0"));
    ASSERT_FALSE(rows.live.empty());
    EXPECT_EQ(rows.live.front(), "Trace Status=Start of trace | Trace Status Flag=00");
    EXPECT_EQ(rows.live.back(), "Trace Status=End of trace | Trace Status Flag=00");
    // The core goes round its loop: the load with its vector partner, then
    // the branch back, each round.
    const std::vector<uint64_t> addresses = ProgramAddresses(rows.live);
    ASSERT_GE(addresses.size(), 16u);
    for (std::size_t index = 0; index < addresses.size(); ++index) {
        EXPECT_EQ(addresses[index], index % 2 == 0 ? UserRoad::VectorLoop::kStart : UserRoad::VectorLoop::kBranch)
            << index;
    }
    EXPECT_EQ(rows.saved, rows.live) << "the saved file gives the rows it was saved with";
}

TEST(user_road, vell2_Armv8a_0)
{
    ExpectArmLoop(RunKeepingRows(ArmLoop("vell2", "Armv8a_0")));
}

TEST(user_road, vell1_Armv8a_0)
{
    ExpectArmLoop(RunKeepingRows(ArmLoop("vell1", "Armv8a_0")));
}

TEST(user_road, vell3_Armv8a_1)
{
    ExpectArmLoop(RunKeepingRows(ArmLoop("vell3", "Armv8a_1")));
}

// ---- Captures that wrap the buffer ---------------------------------------

// The synchronisation periods of the roads: TRCSYNCPR's reset value of
// 2^10 bytes, which the ETMv4 driver leaves, the vector-DSP trace settings'
// 1024 bytes and the STM-500 driver's STMSYNCR of 1024 bytes.
constexpr uint64_t kEtmv4SyncPeriod = 1u << 10;
constexpr uint64_t kVectorSyncPeriod = 1024;
constexpr uint64_t kStmSyncPeriod = 1024;
// The SoC tables' routers hold 16 KiB; the largest a vell2 route offers, a
// router built with RAM size code 11, 4 MiB.
constexpr uint64_t kTableBufferBytes = 16 * 1024;
constexpr uint32_t kLargestRamSizeCode = 11;
constexpr uint64_t kLargestBufferBytes = 4 * 1024 * 1024;
constexpr uint64_t kWraps = 4;
// Under a sanitizer the process's peak says nothing of what the road held:
// AddressSanitizer keeps freed memory in quarantine, and ThreadSanitizer's
// shadow of the memory the road touched counts in the resident size too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPeakTellsTheRoad = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kPeakTellsTheRoad = false;
#else
constexpr bool kPeakTellsTheRoad = true;
#endif
#else
constexpr bool kPeakTellsTheRoad = true;
#endif

// What every wrapped road shows: the route says the buffer wrapped, the
// capture is the whole buffer, the saved file gives the rows read live.
void ExpectWrappedCapture(const RoadResult& result, uint64_t bufferBytes)
{
    EXPECT_EQ(result.wrappedAfterStop, "1");
    EXPECT_EQ(result.wrappedAfterReadOut, "1");
    EXPECT_EQ(result.bufferBytes, bufferBytes);
    EXPECT_EQ(result.captureBytes, bufferBytes) << "the capture is exactly the buffer";
    EXPECT_GT(result.live.count, 0u);
    EXPECT_EQ(result.saved, result.live) << "the saved file gives the rows it was saved with: "
                                         << ::testing::PrintToString(result.saved.firstLines) << " against "
                                         << ::testing::PrintToString(result.live.firstLines);
}

// The router of Armv8a_0's route built with the largest RAM while the road
// runs, and with the SoC tables' again after it.
class LargestRouter {
public:
    static constexpr uint64_t kRouterBase = 0x9C005000;

    explicit LargestRouter(const char* soc) : dap_(std::string(soc) + "/CsDap_0") {}

    void Build(uint32_t code)
    {
        const int router = EmuTgtLinkTesting::FindModel(dap_.c_str(), 1, kRouterBase);
        ASSERT_GT(router, 0);
        ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(router, "ramSizeCode", code));
    }

private:
    std::string dap_;
};

// The bit-test loop on an Arm core for as many instructions as give at
// least the wraps asked of a buffer of that size.
Road WrappedArmLoop(const char* soc, const char* core, uint64_t budget, UserRoad::BitTestLoop& check)
{
    Road road{soc, core};
    road.fileSuffix = "_wrapped";
    road.programFile = "bit_test_loop.bin";
    road.beforeRecording = [budget](const std::string& cpu, const std::string& folder) {
        UserRoad::BitTestLoop::Load(cpu, folder + "/bit_test_loop.bin", budget);
    };
    road.afterRoad = [](const std::string& cpu) { EmuTgtLinkTesting::SetInstructionBudget(cpu.c_str(), 0); };
    road.liveRow = [&check](const HostTesting::Row& row) { check.Visit(row); };
    return road;
}

void ExpectFindings(const UserRoad::Findings& findings)
{
    EXPECT_TRUE(findings.empty()) << ::testing::PrintToString(findings);
}

TEST(user_road, vell2_Armv8a_0_wrapped)
{
    // Some 22 instructions and 9 branches, 9 bytes of trace, a round.
    constexpr uint64_t kBudget = 200000;
    ASSERT_GE(UserRoad::BitTestLoop::BranchesIn(kBudget), kWraps * kTableBufferBytes);
    UserRoad::BitTestLoop check(kBudget);
    const RoadResult result = Drive(WrappedArmLoop("vell2", "Armv8a_0", kBudget, check));
    ExpectWrappedCapture(result, kTableBufferBytes);
    ExpectFindings(check.Check({result.captureBytes, result.head}, kEtmv4SyncPeriod));
}

TEST(user_road, vell2_Armv8a_0_large)
{
    constexpr uint64_t kBudget = 46000000;
    ASSERT_GE(UserRoad::BitTestLoop::BranchesIn(kBudget), kWraps * kLargestBufferBytes);
    UserRoad::BitTestLoop check(kBudget);
    LargestRouter router("vell2");
    Road road = WrappedArmLoop("vell2", "Armv8a_0", kBudget, check);
    road.fileSuffix = "_large";
    road.beforeRecording = [&router, next = road.beforeRecording](const std::string& cpu, const std::string& folder) {
        router.Build(kLargestRamSizeCode);
        next(cpu, folder);
    };
    road.afterRoad = [&router, next = road.afterRoad](const std::string& cpu) {
        router.Build(3);
        next(cpu);
    };
    const RoadResult result = Drive(std::move(road));
    ExpectWrappedCapture(result, kLargestBufferBytes);
    ExpectFindings(check.Check({result.captureBytes, result.head}, kEtmv4SyncPeriod));
    // The rows are read page by page, never all held: the read-out, both
    // reads and the save together hold less than the capture twice over.
    EXPECT_GT(result.peakRise, 0u) << "the kernel tells the peak";
    if (kPeakTellsTheRoad) {
        EXPECT_LT(result.peakRise, 2 * result.captureBytes);
    }
}

TEST(user_road, vell2_Q9x_0_wrapped)
{
    // Eight rounds a 10-bit branch packet.
    constexpr uint64_t kRounds = 480000;
    static_assert(kRounds * 10 / 64 >= kWraps * kTableBufferBytes, "four wraps and more");
    UserRoad::VectorLoop check;
    Road road = VectorDspLoop("vell2", "Q9x_0");
    road.fileSuffix = "_wrapped";
    road.beforeRecording = [](const std::string& cpu, const std::string& folder) {
        UserRoad::VectorLoop::Load(cpu, folder + "/vector_loop.bin", kRounds);
    };
    road.afterRoad = [](const std::string& cpu) { EmuTgtLinkTesting::SetInstructionBudget(cpu.c_str(), 0); };
    road.liveRow = [&check](const HostTesting::Row& row) { check.Visit(row); };
    const RoadResult result = Drive(std::move(road));
    ExpectWrappedCapture(result, kTableBufferBytes);
    ExpectFindings(check.Check({result.captureBytes, result.head}, kVectorSyncPeriod));
}

TEST(user_road, vell2_SystemStm_wrapped)
{
    // Twelve bytes a message.
    constexpr uint32_t kCount = 6500;
    static_assert(kCount * 12 >= kWraps * kTableBufferBytes, "four wraps and more");
    UserRoad::NumberedMessages check(kCount);
    Road road{"vell2", "SystemStm"};
    road.fileSuffix = "_wrapped";
    road.whileRecording = [&check](const std::string&) { check.Write("vell2"); };
    road.liveRow = [&check](const HostTesting::Row& row) { check.Visit(row); };
    const RoadResult result = Drive(std::move(road));
    ExpectWrappedCapture(result, kTableBufferBytes);
    ExpectFindings(check.Check({result.captureBytes, result.head}, kStmSyncPeriod));
}

}  // namespace
