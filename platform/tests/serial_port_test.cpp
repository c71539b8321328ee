#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "qx_testing/eventually.h"
#include "qx_testing/serial_ports.h"

namespace {

using Platform::SerialPort;
using QxTesting::ListedPort;
using QxTesting::PtyPair;
using QxTesting::ScopedSerialPortList;

TEST(SerialPortList, TheTestListReplacesTheSystemsAndIsSortedByNumber)
{
    QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    QxTesting::WriteFile(folder / "ports.txt",
                         "12\tPYLL Class Auxiliary Data Port (COM12)\t/dev/a\n"
                         "not a number\tX\t/dev/x\n"
                         "missing fields\n"
                         "3\tPYLNxx Serial Port (COM3)\tsim:max-baud=5\n");
    environment.Set("QX_TEST_SERIAL_PORTS", folder / "ports.txt");

    const std::vector<Platform::SerialPortEntry> ports = Platform::ListSerialPorts();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].number, 3);
    EXPECT_EQ(ports[0].friendlyName, "PYLNxx Serial Port (COM3)");
    EXPECT_EQ(ports[0].devicePath, "sim:max-baud=5");
    EXPECT_EQ(ports[1].number, 12);
    EXPECT_EQ(ports[1].devicePath, "/dev/a");
}

TEST(SerialPort, AnUnlistedNumberDoesNotOpen)
{
    ScopedSerialPortList list({{4, "Port (COM4)", "sim:"}});
    SerialPort port;
    EXPECT_EQ(port.Open(5), ENOENT);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Open(4), 0);
    EXPECT_EQ(port.Open(4), EBUSY);
}

class PtySerialPort : public ::testing::Test {
protected:
    PtyPair pty;
    ScopedSerialPortList list{{{7, "Probe (COM7)", pty.SlavePath()}}};
    SerialPort port;
};

TEST_F(PtySerialPort, AnyRateReadsBackAsProgrammed)
{
    ASSERT_EQ(port.Open(7), 0);
    for (uint32_t rate : {9600u, 115200u, 2000000u, 12000000u, 1234567u, 48000000u}) {
        ASSERT_EQ(port.SetRawLine(rate), 0) << rate;
        uint32_t programmed = 0;
        ASSERT_EQ(port.GetBaudRate(programmed), 0);
        EXPECT_EQ(programmed, rate);
    }
    const termios raw = pty.SlaveSettings();
    // A standard rate is set by its own code, which tools such as stty show.
    ASSERT_EQ(port.SetRawLine(2000000), 0);
    const termios standard = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&standard), static_cast<speed_t>(B2000000));
    EXPECT_EQ(cfgetispeed(&standard), static_cast<speed_t>(B2000000));
    EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(raw.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(raw.c_lflag & ICANON, 0u);
}

TEST_F(PtySerialPort, ReadsWhatArrivesUnchangedAndWaitsAtMost100Milliseconds)
{
    ASSERT_EQ(port.Open(7), 0);
    ASSERT_EQ(port.SetRawLine(2000000), 0);
    const std::string sent("\x01\x02\r\n\x03\x11\x13\x00\xff", 9);
    pty.Send(sent);

    std::string received;
    char buffer[100];
    std::size_t count = 0;
    for (int read = 0; read < 20 && received.size() < sent.size(); ++read) {
        ASSERT_EQ(port.Read(buffer, sizeof buffer, count), 0);
        received.append(buffer, count);
    }
    EXPECT_EQ(received, sent);

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(port.Read(buffer, sizeof buffer, count), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(count, 0u);
    EXPECT_GE(waited, std::chrono::milliseconds(80));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
}

// A hung-up terminal answers a read that was waiting with EIO and every
// later one with an end of file at once; the port fails them all with EIO.
TEST(HungUpSerialPort, EveryReadFailsWithEioWhetherOrNotOneWasWaiting)
{
    for (const bool readWaiting : {false, true}) {
        SCOPED_TRACE(readWaiting);
        PtyPair pty;
        ScopedSerialPortList list({{7, "Probe (COM7)", pty.SlavePath()}});
        SerialPort port;
        ASSERT_EQ(port.Open(7), 0);
        ASSERT_EQ(port.SetRawLine(115200), 0);
        char buffer[16];
        std::size_t count = 1;
        int waitingResult = -1;
        std::thread waiting;
        if (readWaiting) {
            waiting = std::thread([&] {
                for (int read = 0; read < 50 && waitingResult != EIO; ++read) {
                    waitingResult = port.Read(buffer, sizeof buffer, count);
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        pty.HangUp();
        if (waiting.joinable()) {
            waiting.join();
            EXPECT_EQ(waitingResult, EIO);
        }
        for (int read = 0; read < 3; ++read) {
            EXPECT_EQ(port.Read(buffer, sizeof buffer, count), EIO);
            EXPECT_EQ(count, 0u);
        }
    }
}

TEST_F(PtySerialPort, QueuedBytesAndPurge)
{
    ASSERT_EQ(port.Open(7), 0);
    ASSERT_EQ(port.SetRawLine(115200), 0);
    pty.Send("abcd");
    uint32_t queued = 0;
    // The pseudo-terminal hands the bytes over on its own time.
    EXPECT_TRUE(QxTesting::Eventually([&] { return port.QueuedBytes(queued) == 0 && queued == 4; }));
    ASSERT_EQ(port.Purge(), 0);
    ASSERT_EQ(port.QueuedBytes(queued), 0);
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(port.SendBreak(), 0);
}

TEST_F(PtySerialPort, AReadOfTheQueuedBytesNeverWaits)
{
    ASSERT_EQ(port.Open(7), 0);
    ASSERT_EQ(port.SetRawLine(115200), 0);
    ASSERT_EQ(port.SetReadTimeouts(), 0);
    char buffer[8];
    std::size_t count = 1;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(port.ReadQueued(buffer, sizeof buffer, count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));

    pty.Send("0123456789");
    uint32_t queued = 0;
    ASSERT_TRUE(QxTesting::Eventually([&] { return port.QueuedBytes(queued) == 0 && queued == 10; }));
    ASSERT_EQ(port.ReadQueued(buffer, sizeof buffer, count), 0);
    EXPECT_EQ(std::string(buffer, count), "01234567");
    ASSERT_EQ(port.ReadQueued(buffer, sizeof buffer, count), 0);
    EXPECT_EQ(std::string(buffer, count), "89");
}

TEST_F(PtySerialPort, RestoreBringsBackTheSettingsOfOpen)
{
    const termios before = pty.SlaveSettings();
    ASSERT_EQ(port.Open(7), 0);
    ASSERT_EQ(port.SetRawLine(3000000), 0);
    ASSERT_NE(pty.SlaveSettings().c_lflag, before.c_lflag);
    ASSERT_EQ(port.Restore(), 0);
    ASSERT_EQ(port.Close(), 0);
    EXPECT_EQ(port.Close(), EBADF);

    const termios after = pty.SlaveSettings();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
}

TEST_F(PtySerialPort, TheDestructorRestores)
{
    const termios before = pty.SlaveSettings();
    {
        SerialPort scoped;
        ASSERT_EQ(scoped.Open(7), 0);
        ASSERT_EQ(scoped.SetRawLine(3000000), 0);
    }
    EXPECT_EQ(pty.SlaveSettings().c_lflag, before.c_lflag);
}

TEST(SimulatedSerialPort, ARateAboveTheCapReadsBackAsTheCap)
{
    ScopedSerialPortList list({{1, "Capped (COM1)", "sim:max-baud=12000000"}, {2, "Open (COM2)", "sim:"}});
    for (const auto& [number, requested, expected] :
         {std::tuple{1, 48000000u, 12000000u}, {1, 12000000u, 12000000u}, {1, 9600u, 9600u},
          {2, 48000000u, 48000000u}}) {
        SerialPort port;
        ASSERT_EQ(port.Open(number), 0);
        ASSERT_EQ(port.SetRawLine(requested), 0);
        uint32_t programmed = 0;
        ASSERT_EQ(port.GetBaudRate(programmed), 0);
        EXPECT_EQ(programmed, expected) << number << " " << requested;
        char buffer[4];
        std::size_t count = 1;
        EXPECT_EQ(port.Read(buffer, sizeof buffer, count), 0);
        EXPECT_EQ(count, 0u);
    }
}

TEST(SimulatedSerialPort, EachNamedCallFailsWithEio)
{
    using Call = int (*)(SerialPort&);
    const std::vector<std::pair<const char*, Call>> calls = {
        {"timeouts", [](SerialPort& p) { return p.SetReadTimeouts(); }},
        {"get", [](SerialPort& p) { uint32_t r; return p.GetBaudRate(r); }},
        {"set", [](SerialPort& p) { return p.SetRawLine(9600); }},
        {"purge", [](SerialPort& p) { return p.Purge(); }},
        {"queue", [](SerialPort& p) { uint32_t c; return p.QueuedBytes(c); }},
        {"read", [](SerialPort& p) { char b; std::size_t n; return p.Read(&b, 1, n); }},
        {"read", [](SerialPort& p) { char b; std::size_t n; return p.ReadQueued(&b, 1, n); }},
        {"break", [](SerialPort& p) { return p.SendBreak(); }},
        {"restore", [](SerialPort& p) { return p.Restore(); }},
    };
    for (const auto& [failing, failingCall] : calls) {
        ScopedSerialPortList list({{1, "Failing (COM1)", std::string("sim:fail=") + failing}});
        SerialPort port;
        ASSERT_EQ(port.Open(1), 0) << failing;
        for (const auto& [name, call] : calls) {
            if (std::string(name) != "read" || std::string(failing) == "read") {
                EXPECT_EQ(call(port), std::string(name) == failing ? EIO : 0) << failing << " " << name;
            }
        }
    }
    ScopedSerialPortList list({{1, "Failing (COM1)", "sim:fail=open"}});
    SerialPort port;
    EXPECT_EQ(port.Open(1), EIO);
    EXPECT_FALSE(port.IsOpen());
}

TEST(SimulatedSerialPort, ACallFailsFromItsNthUseOn)
{
    ScopedSerialPortList list({{1, "Failing (COM1)", "sim:fail=set@3,fail=get@2"}});
    SerialPort port;
    ASSERT_EQ(port.Open(1), 0);
    uint32_t rate = 0;
    EXPECT_EQ(port.GetBaudRate(rate), 0);
    for (const int expected : {0, 0, EIO, EIO}) {
        EXPECT_EQ(port.SetRawLine(9600), expected);
    }
    EXPECT_EQ(port.GetBaudRate(rate), EIO);
    EXPECT_EQ(port.GetBaudRate(rate), EIO);
    // Each opening counts afresh.
    ASSERT_EQ(port.Close(), 0);
    ASSERT_EQ(port.Open(1), 0);
    EXPECT_EQ(port.SetRawLine(9600), 0);
    EXPECT_EQ(port.GetBaudRate(rate), 0);
}

}  // namespace
