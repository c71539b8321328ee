// The GDB client's link linked in, on a USB board of the driver's stand-in:
// the framing against the firmware's request log and its length limit, the
// receive parser over every read size, with noise and a wrong checksum, a
// reply that came after its request timed out, the shutdown handshake and
// a driver that cannot be loaded or lacks a function.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "RazorodiUsbTesting.h"
#include "SimTarget.h"
#include "TetherLib.h"
#include "gdb_backend.h"
#include "gdb_link/gdb_link.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

uint32_t Send(const std::string& payload)
{
    return TetherLib::GDBSendPacket(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

class GdbLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimTarget_Reset(SimTarget_Get("mcu0"));
        usb_.AddBoard("RZ01", "mcu0");
        ASSERT_EQ(TETHER_STATUS_OK, TetherLib::GDBOpen(1000000, 0, "Vodazi USB Razorodi 0", TETHER_KIND_USB, 0));
        usb_.ClearRequests();
    }
    void TearDown() override { TetherLib::GDBCommonClose(); }

    // One request's reply, as the operations take it.
    std::string Reply(const std::string& payload, std::size_t maximum = 64) const
    {
        std::string reply;
        EXPECT_EQ(TETHER_STATUS_OK, TetherLib::Exchange(payload, maximum, reply,
                                                        {TETHER_STATUS_NOT_OPEN, TETHER_STATUS_TIMEOUT}))
            << payload;
        return reply;
    }

    const RazorodiUsbTesting::Controls usb_;
};

TEST_F(GdbLink, FramesRequestsWithTheirEscapesWithinTheLargestFrame)
{
    const struct {
        std::string payload;
        std::string frame;
    } rows[] = {
        {"?", "$?#3f"},
        {"qSupported", "$qSupported#37"},
        // '#', '$' and '}' as '}' and the byte XOR 0x20, the checksum over the
        // bytes as sent; '*' as it is.
        {"X0,1:#", "$X0,1:}\\x03#9f"},
        {"X0,1:$", "$X0,1:}\\x04#a0"},
        {"X0,1:}", "$X0,1:}]#f9"},
        {"X0,1:*", "$X0,1:*#49"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TETHER_STATUS_OK, Send(row.payload)) << row.payload;
    }
    Lines expected;
    for (const auto& row : rows) {
        expected.push_back(row.frame);
    }
    EXPECT_EQ(expected, usb_.Requests());

    const std::vector<uint8_t> fits(2084, 'a');
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::GDBCheckPacketLength(fits.data(), fits.size())) << "2088 framed";
    std::vector<uint8_t> escaped(2083, 'a');
    escaped[0] = '}';
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::GDBCheckPacketLength(escaped.data(), escaped.size()));
    escaped.push_back('#');
    EXPECT_EQ(TETHER_STATUS_NO_MEMORY, TetherLib::GDBCheckPacketLength(escaped.data(), escaped.size()))
        << "2089 framed";
    usb_.ClearRequests();
    EXPECT_EQ(TETHER_STATUS_NO_MEMORY, TetherLib::GDBSendPacket(escaped.data(), escaped.size()));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, TetherLib::GDBSendPacket(nullptr, 0));
    EXPECT_TRUE(usb_.Requests().empty()) << "nothing sent";
    usb_.Fault("short-write", 0, 1);
    EXPECT_EQ(TETHER_STATUS_TIMEOUT, Send("?"));

    TetherLib::GDBCommonClose();
    EXPECT_EQ(TETHER_STATUS_FAILED, Send("?")) << "no link";
}

TEST_F(GdbLink, DecodesAReplyInReadsOfEverySizeAmidNoiseAndWithAWrongChecksum)
{
    // The reply carries every byte the firmware escapes.
    const uint8_t data[] = {'#', '$', '}', '*', 0x00, 0x7F, 'a'};
    ASSERT_EQ(0, SimTarget_Poke(SimTarget_Get("mcu0"), 0x20000000, data, sizeof data));
    const std::string expected = std::string("OK:") + std::string(reinterpret_cast<const char*>(data), sizeof data);
    const std::size_t frameLength = 1 + expected.size() + 4 + 2;
    for (std::size_t chunk = 1; chunk <= frameLength; ++chunk) {
        usb_.SetReadChunk(static_cast<uint32_t>(chunk));
        EXPECT_EQ(expected, Reply("x20000000,7")) << "reads of " << chunk;
    }
    usb_.SetReadChunk(3);
    usb_.SetNoise("+-+x--");
    EXPECT_EQ(expected, Reply("x20000000,7")) << "with noise";
    usb_.Fault("bad-checksum", 0, 1);
    EXPECT_EQ(expected, Reply("x20000000,7")) << "with a wrong checksum";
    EXPECT_EQ(expected.substr(0, 2), Reply("x20000000,7", 2)) << "at most the maximum copied";
}

TEST_F(GdbLink, TakesOnlyAReplyThatCameAfterItsRequest)
{
    usb_.Fault("late", 0, 1, "", 4050);
    std::string reply;
    EXPECT_EQ(TETHER_STATUS_TIMEOUT, TetherLib::Exchange("qSupported", 64, reply, {TETHER_STATUS_NOT_OPEN,
                                                                                   TETHER_STATUS_TIMEOUT}));
    // The late reply comes in before the next request, which waits for its
    // own.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    usb_.Fault("late", 0, 1, "", 100);
    EXPECT_EQ("S00", Reply("?"));
}

TEST_F(GdbLink, ShutsDownWithinAReadTimeOutAndFreesEverything)
{
    usb_.ClearCallLog();
    const auto start = Clock::now();
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::GDBCommonClose());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(101 + 150)) << "one read time-out, one sleep";
    const Lines calls = usb_.CallLog();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("TerminateRazorodiDevice = 1", calls.back());
    EXPECT_EQ(TETHER_STATUS_OK, TetherLib::GDBCommonClose()) << "closed already";
    TetherLib::GdbLinkRecord record;
    EXPECT_EQ(TETHER_STATUS_FAILED, TetherLib::CloseGDBHandle(&record)) << "no handle";
    EXPECT_EQ(TETHER_STATUS_FAILED, TetherLib::CloseGDBHandle(nullptr));

    // Opened and shut many times over: nothing left behind.
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(TETHER_STATUS_OK, TetherLib::GDBOpen(1000000, 0, "", TETHER_KIND_USB, 0)) << round;
        EXPECT_EQ("OK", Reply(TetherLib::MonitorPayload("debug disable")));
        TetherLib::GDBCommonClose();
    }
    // A board that is not there, and one whose clock command is refused.
    EXPECT_EQ(TETHER_STATUS_FAILED, TetherLib::GDBOpen(1000000, 0, "", TETHER_KIND_USB, 5));
    usb_.Fault("reply", 0, 1, "E01");
    EXPECT_EQ(TETHER_STATUS_FAILED, TetherLib::GDBOpen(1000000, 0, "", TETHER_KIND_USB, 0));
    usb_.Fault("", 0, 0);
    usb_.ClearRequests();
    ASSERT_EQ(TETHER_STATUS_OK, TetherLib::GDBOpen(1000000, 0, "", TETHER_KIND_USB, 0));
    EXPECT_EQ(1u, usb_.Requests().size()) << "the link was shut: the clock set again";
}

TEST(GdbLinkDriver, AnUnloadableOrIncompleteDriverOpensNothing)
{
    const RazorodiUsbTesting::Controls usb;
    usb.AddBoard("RZ01", "mcu0");
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "razorodi_usb");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(TETHER_STATUS_FAILED, TetherLib::GDBOpen(1000000, 0, "", TETHER_KIND_USB, 0));
    EXPECT_EQ("Failed to load dynamic library: 'razorodi_usb.dll'\n", ::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(usb.CallLog().empty()) << "no board opened";
    environment.Unset("QX_TEST_UNLOADABLE_LIBRARIES");

    // The driver without RazorodiEndpoint0Transfer, found first on the
    // library path of a new run of this program.
    const char* libraryPath = std::getenv("LD_LIBRARY_PATH");
    environment.Set("LD_LIBRARY_PATH", std::string(RAZORODI_USB_INCOMPLETE_DIR) +
                                           (libraryPath != nullptr ? std::string(":") + libraryPath : ""));
    QxTesting::InFreshProcess([] {
        const RazorodiUsbTesting::Controls usb;
        usb.AddBoard("RZ01", "mcu0");
        ::testing::internal::CaptureStderr();
        const uint32_t status = TetherLib::GDBOpen(1000000, 0, "", TETHER_KIND_USB, 0);
        ::testing::internal::GetCapturedStderr();
        QxTesting::ChildRequire(status == TETHER_STATUS_FAILED, "the open fails");
        QxTesting::ChildRequire(usb.CallLog().empty(), "no board opened");
    });
}

}  // namespace
