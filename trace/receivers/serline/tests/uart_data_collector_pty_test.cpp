// The collector on a pseudo-terminal that stands for the probe's serial
// port: what it copies, how it stops, the drain after the break, its idle
// cost, what it leaves of the port; and on a real serial port when there is
// one.
#include "uart_data_collector.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/serial_port.h"
#include "qx_testing/eventually.h"
#include "qx_testing/open_descriptors.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/serial_ports.h"
#include "receiver_testing/pty_pair.h"
#include "serline_fixture.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {
namespace {

using SerlineTesting::CollectorTest;
using SerlineTesting::HasCollectorError;
using SerlineTesting::kManualPrescaler;
using SerlineTesting::kTraceClock;
using SerlineTesting::ThreadCpuSeconds;
using SerlineTesting::ThrownText;

// The number under which the port is listed and by which the collector opens it.
constexpr int kPort = 4;
// Time enough for a mebibyte through a terminal in a sanitizer build.
constexpr std::chrono::seconds kCopyTime{30};

// The generator is taken by reference, so each call continues its sequence. The distribution is
// over int because the standard does not define it for character types.
std::string RandomBytes(std::mt19937& generator, std::size_t count)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(count, '\0');
    for (char& value : bytes) {
        value = static_cast<char>(byte(generator));
    }
    return bytes;
}

// A file that is missing counts as empty instead of throwing, so a test can poll the size.
std::uintmax_t FileSize(const std::string& path)
{
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(path, ignored);
    // On an error file_size returns the largest value of its type, which would end a wait for "at
    // least this many bytes" at once.
    return ignored ? 0 : size;
}

// Compares the modes, the two read limits and the speeds one by one; the other control characters
// are not looked at.
void ExpectSameLine(const termios& after, const termios& before)
{
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
    EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

class PtyCollectorTest : public CollectorTest {
protected:
    std::unique_ptr<UARTDataCollector> MakeCollector(bool sendBreakOnStop = false)
    {
        uint32_t prescaler = kManualPrescaler;
        return std::make_unique<UARTDataCollector>(kPort, kTraceClock, false, prescaler, traceFile, sendBreakOnStop);
    }

    // Built before the test's body and destroyed after it, so the port outlives every collector a
    // test holds as a local.
    ReceiverTesting::ListedPtyPair pty{kPort};
};

TEST_F(PtyCollectorTest, EveryByteArrivesInOrderAndThePortIsLeftAsItWas)
{
    const termios before = pty.SlaveSettings();
    const std::size_t descriptors = QxTesting::OpenDescriptorCount();
    std::mt19937 generator(20261218);
    std::string sent;
    {
        std::unique_ptr<UARTDataCollector> collector = MakeCollector();
        // Making the collector has already programmed the line, before Run. In canonical mode
        // input would be held back until a line ends.
        EXPECT_EQ(pty.SlaveSettings().c_lflag & ICANON, 0u);
        std::thread copier([&] { collector->Run(); });
        std::vector<std::size_t> bursts;
        // The fixed bursts add up to 4950 + 100 + 65536 = 70586 bytes; random ones fill the rest
        // of the mebibyte.
        for (std::size_t size = 1; size < 100; ++size) {
            bursts.push_back(size);
        }
        bursts.push_back(100);
        bursts.push_back(64 * 1024);
        for (const std::size_t size : bursts) {
            const std::string burst = RandomBytes(generator, size);
            pty.Send(burst);
            sent += burst;
        }
        std::uniform_int_distribution<std::size_t> burstSize(1, 8192);
        while (sent.size() < (1u << 20)) {
            // The last burst is cut so that the total is exactly 1048576 bytes. The loop's
            // condition keeps the difference at 1 or more.
            const std::string burst = RandomBytes(generator, std::min(burstSize(generator), (1u << 20) - sent.size()));
            pty.Send(burst);
            sent += burst;
        }
        // The stop has to wait for the file: without a break nothing more is read once the copy
        // loop has ended, so bytes still in the terminal would be lost.
        EXPECT_TRUE(QxTesting::Eventually([&] { return FileSize(traceFile) >= sent.size(); }, kCopyTime));
        collector->Stop();
        copier.join();
        EXPECT_TRUE(collector->IsFinished());
    }
    // Compared inside EXPECT_TRUE so that a failure does not print a mebibyte of binary data.
    EXPECT_TRUE(QxTesting::ReadFile(traceFile) == sent) << "the file differs from the " << sent.size() << " bytes sent";
    ExpectSameLine(pty.SlaveSettings(), before);
    EXPECT_EQ(QxTesting::OpenDescriptorCount(), descriptors);
    Platform::SerialPort again;
    EXPECT_EQ(again.Open(kPort), 0);
}

// Stop may come before the new thread has entered Run, so Run must honour a stop already requested
// and not clear it as it begins.
TEST_F(PtyCollectorTest, StopRightAfterTheStartEndsTheThreadWithinASecond)
{
    std::unique_ptr<UARTDataCollector> collector = MakeCollector();
    std::thread copier([&] { collector->Run(); });
    collector->Stop();
    EXPECT_TRUE(QxTesting::Eventually([&] { return collector->IsFinished(); }, std::chrono::seconds(1)));
    copier.join();
    EXPECT_TRUE(std::filesystem::exists(traceFile));
}

// Run is called after Stop, on the test's thread, so that only the part
// after the copy loop runs: the break and its drain of at most 10 reads of
// 100 bytes. What arrived before the collector was made never counts.
TEST_F(PtyCollectorTest, TheDrainAfterTheBreakTakesAThousandOfTheBytesHeld)
{
    for (const bool sendBreakOnStop : {true, false}) {
        SCOPED_TRACE(sendBreakOnStop);
        pty.Send("stale");
        // The stale bytes must have reached the terminal before the collector is made, or they
        // could count as new ones. In the second pass exactly 5 also means that the 4000 bytes the
        // first pass left unread are gone.
        ASSERT_TRUE(QxTesting::Eventually([&] { return pty.QueuedAtSlave() == 5; }));
        std::mt19937 generator(5000);
        const std::string held = RandomBytes(generator, 5000);
        std::unique_ptr<UARTDataCollector> collector = MakeCollector(sendBreakOnStop);
        pty.Send(held);
        // The terminal's input buffer takes 4 KiB; the rest waits behind it.
        ASSERT_TRUE(QxTesting::Eventually([&] { return pty.QueuedAtSlave() >= 4000; }));
        collector->Stop();
        collector->Run();
        EXPECT_TRUE(collector->IsFinished());
        // With the break, 10 reads of 100 bytes take the first 1000 of 5000. Without it the file
        // is empty, so a new collector must also have cleared what the first pass wrote. The
        // collector still lives here, so Run has to have written everything out by its return.
        EXPECT_EQ(QxTesting::ReadFile(traceFile), sendBreakOnStop ? held.substr(0, 1000) : "");
    }
}

TEST_F(CollectorTest, AFailedBreakIsLoggedAndTheDrainGoesOn)
{
    QxTesting::ScopedSerialPortList list({{kPort, "Probe (COM4)", "sim:fail=break"}});
    uint32_t prescaler = kManualPrescaler;
    UARTDataCollector collector(kPort, kTraceClock, false, prescaler, traceFile, true);
    collector.Stop();
    // Taken after Stop, so that only Run is timed. There is no upper limit, which a busy machine
    // could exceed.
    const auto start = std::chrono::steady_clock::now();
    collector.Run();
    // Ten reads a millisecond apart.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
    EXPECT_TRUE(collector.IsFinished());
    EXPECT_TRUE(HasCollectorError(log->Lines(), "Failed to send Comm break state with error code = 5"));
}

TEST_F(PtyCollectorTest, APeerThatHangsUpEndsTheCopyAndKeepsWhatArrived)
{
    std::unique_ptr<UARTDataCollector> collector = MakeCollector();
    std::thread copier([&] { collector->Run(); });
    pty.Send("before the end");
    // 14 is the length of the text sent. Hanging up earlier could lose bytes not yet copied.
    ASSERT_TRUE(QxTesting::Eventually([&] { return FileSize(traceFile) == 14; }));
    pty.HangUp();
    // Kept in a variable and asserted only after the join: leaving the test with a joinable
    // std::thread would end the whole program.
    const bool ended = QxTesting::Eventually([&] { return collector->IsFinished(); });
    // A copy that goes on fails the test instead of holding the join.
    collector->Stop();
    copier.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(HasCollectorError(log->Lines(), "Reading COM port failed with error code 5"));
    collector.reset();
    EXPECT_EQ(QxTesting::ReadFile(traceFile), "before the end");
}

// On Linux /dev/full opens like a file, but every write to it fails with ENOSPC, which is 28. Four
// bytes must be enough to show the failure while the copy is still running.
TEST_F(PtyCollectorTest, AFileThatRefusesTheBytesEndsTheCopy)
{
    uint32_t prescaler = kManualPrescaler;
    UARTDataCollector collector(kPort, kTraceClock, false, prescaler, "/dev/full", false);
    std::thread copier([&] { collector.Run(); });
    pty.Send("lost");
    const bool ended = QxTesting::Eventually([&] { return collector.IsFinished(); });
    collector.Stop();
    copier.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(HasCollectorError(log->Lines(), "Writing to binary file failed with error code 28"));
}

// The missing folder makes the constructor throw. The destructor of a half-built collector does
// not run, so the port has to be restored and closed without it.
TEST_F(PtyCollectorTest, AFailureAfterProgrammingLeavesThePortAsItWas)
{
    const termios before = pty.SlaveSettings();
    const std::size_t descriptors = QxTesting::OpenDescriptorCount();
    uint32_t prescaler = kManualPrescaler;
    EXPECT_EQ(ThrownText([&] {
                  UARTDataCollector(kPort, kTraceClock, false, prescaler, folder / "missing/swotrace_cpu.bin", false);
              }),
              "Failed to open binary file for trace data storage");
    ExpectSameLine(pty.SlaveSettings(), before);
    EXPECT_EQ(QxTesting::OpenDescriptorCount(), descriptors);
}

TEST_F(PtyCollectorTest, AnIdleRecordingCostsUnderFivePercentOfACore)
{
    std::unique_ptr<UARTDataCollector> collector = MakeCollector();
    double cpuSeconds = 0;
    std::thread copier([&] {
        collector->Run();
        // Read on the copying thread, since the time is that of the calling thread. The join below
        // makes the value visible to the test's thread.
        cpuSeconds = ThreadCpuSeconds();
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    collector->Stop();
    copier.join();
    // 0.05 s of processor time in one second of recording is the 5 %.
    EXPECT_LT(cpuSeconds, 0.05);
}

// A serial port of this machine, when there is one that opens: programmed
// at a standard rate, read for 100 ms and left as it was.
TEST(RealSerialPort, TheCollectorLeavesItsSettingsAsTheyWere)
{
    ConfigManagerTesting::TestProfile();
    QxTesting::ScopedEnvironment environment;
    environment.Unset("QX_TEST_SERIAL_PORTS");
    for (const Platform::SerialPortEntry& entry : Platform::ListSerialPorts()) {
        {
            // Lives only in this block, so the port is closed again before the collector opens it.
            Platform::SerialPort probe;
            if (probe.Open(entry.number) != 0) {
                continue;
            }
        }
        // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
        // becoming the controlling terminal. The descriptor stays open past the collector's life,
        // so both readings of the settings go through it.
        const int descriptor = ::open(entry.devicePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(descriptor, 0) << entry.devicePath;
        termios before{};
        ASSERT_EQ(::tcgetattr(descriptor, &before), 0);
        const QxTesting::TemporaryFolder folder;
        {
            // The rate is the clock divided by the prescaler plus one: 115200 / (0 + 1) = 115200
            // baud.
            uint32_t prescaler = 0;
            UARTDataCollector collector(static_cast<uint32_t>(entry.number), 115200.0, false, prescaler,
                                        folder / "swotrace_cpu.bin", false);
            std::thread copier([&] { collector.Run(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            collector.Stop();
            copier.join();
        }
        termios after{};
        ASSERT_EQ(::tcgetattr(descriptor, &after), 0);
        ::close(descriptor);
        ExpectSameLine(after, before);
        // The first port that opens is enough; the skip below is reached only when none did.
        return;
    }
    GTEST_SKIP() << "no serial port of this machine is listed and opens";
}

}  // namespace
}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
