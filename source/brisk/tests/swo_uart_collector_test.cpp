// The collector over simulated ports (rates and failures) and over a
// pseudo-terminal that stands for the probe's serial port (the bytes).
#include "swo_uart_collector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "qx_testing/eventually.h"
#include "qx_testing/open_descriptors.h"
#include "qx_testing/serial_ports.h"
#include "qx_testing/temporary_folder.h"

namespace EvxTrace {
namespace Trace {
namespace {

using QxTesting::PtyPair;
using QxTesting::ScopedSerialPortList;

constexpr int kPort = 5;

class SwoUARTCollectorTest : public ::testing::Test {
protected:
    SwoUartSettings_t Settings(uint32_t clockHz, bool prescalerAuto, uint32_t prescaler, bool midRange = false)
    {
        SwoUartSettings_t settings;
        settings.comPort = kPort;
        settings.systemClockHz = clockHz;
        settings.prescalerAuto = prescalerAuto;
        settings.prescaler = prescaler;
        settings.dataFilePath = dataFile;
        settings.midRangeProbe = midRange;
        return settings;
    }

    QxTesting::TemporaryFolder folder;
    const std::string dataFile = folder / "swotrace.bin";
};

TEST_F(SwoUARTCollectorTest, RateAndPrescalerFromTheClock)
{
    struct Case {
        const char* port;
        bool prescalerAuto;
        uint32_t prescaler;
        uint32_t expectedPrescaler;
        uint32_t expectedRate;
    };
    for (const Case& test : {
             Case{"sim:", false, 23, 23, 2000000},
             // Every rate accepted: no divider.
             Case{"sim:", true, 7, 0, 48000000},
             // 48, 24 and 16 MHz read back as 12 MHz: more than 5 % off.
             Case{"sim:max-baud=12000000", true, 0, 3, 12000000},
             // 12.5 MHz reads back as 12 MHz: 4 % off, accepted.
             Case{"sim:max-baud=12500000", true, 0, 3, 12000000},
         }) {
        ScopedSerialPortList list({{kPort, "Probe (COM5)", test.port}});
        SwoUartSettings_t settings = Settings(48000000, test.prescalerAuto, test.prescaler);
        SwoUARTCollector_t collector(settings);
        EXPECT_EQ(settings.prescaler, test.expectedPrescaler) << test.port;
        EXPECT_EQ(collector.BaudRate(), test.expectedRate) << test.port;
        EXPECT_FALSE(collector.IsFinished());
    }
}

TEST_F(SwoUARTCollectorTest, SetUpFailuresThrowTheirTextAndLeaveNothingOpen)
{
    struct Case {
        std::string port;
        std::string dataFile;
        const char* text;
    };
    const std::string calibration =
        "Failed to calibrate prescalar automatically. Please set prescalar manually in Receiver settings";
    for (const Case& test : {
             Case{"sim:fail=open", dataFile, "Failed to open COM port."},
             Case{"sim:fail=get", dataFile, "Failed to get COM port state"},
             Case{"sim:fail=set", dataFile, "Failed to set requested COM port state"},
             // No divider up to the register's largest brings 48 MHz within 5 % of 1 baud.
             Case{"sim:max-baud=1", dataFile, calibration.c_str()},
             Case{"sim:", folder / "missing/swotrace.bin", "Failed to open binary file for trace data storage"},
         }) {
        ScopedSerialPortList list({{kPort, "Probe (COM5)", test.port}});
        SwoUartSettings_t settings = Settings(48000000, true, 0);
        settings.dataFilePath = test.dataFile;
        const std::size_t before = QxTesting::OpenDescriptorCount();
        try {
            SwoUARTCollector_t collector(settings);
            ADD_FAILURE() << test.port << " did not fail";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), test.text) << test.port;
        }
        EXPECT_EQ(QxTesting::OpenDescriptorCount(), before) << test.port;
    }
    // An unlisted port.
    ScopedSerialPortList none({});
    SwoUartSettings_t settings = Settings(48000000, false, 0);
    EXPECT_THROW(SwoUARTCollector_t collector(settings), std::runtime_error);
}

class PtyCollectorTest : public SwoUARTCollectorTest {
protected:
    PtyPair pty;
    ScopedSerialPortList list{{{kPort, "Probe (COM5)", pty.SlavePath()}}};
};

TEST_F(PtyCollectorTest, BytesReachTheFileUnchangedAndThePortIsRestored)
{
    const termios before = pty.SlaveSettings();
    const std::size_t descriptors = QxTesting::OpenDescriptorCount();
    const std::string sent("\x03\x00\x11\x13\r\n\xff\x80 itm", 12);
    {
        SwoUartSettings_t settings = Settings(48000000, false, 23);
        SwoUARTCollector_t collector(settings);
        EXPECT_EQ(pty.SlaveSettings().c_lflag & ICANON, 0u);
        std::thread copier([&] { collector.Run(); });
        pty.Send(sent);
        // Written as soon as read, while the copy goes on.
        EXPECT_TRUE(QxTesting::Eventually([&] { return QxTesting::ReadFile(dataFile) == sent; }));
        collector.Stop();
        copier.join();
        EXPECT_TRUE(collector.IsFinished());
    }
    EXPECT_EQ(QxTesting::ReadFile(dataFile), sent);
    const termios after = pty.SlaveSettings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(QxTesting::OpenDescriptorCount(), descriptors);
}

// Bytes the probe still held at the stop reach the file only through the
// mid-range probe's drain; input from before the recording never does. Run
// is called after Stop, so that only the stop's part of it runs.
TEST_F(PtyCollectorTest, OnlyTheMidRangeProbeDrainsAfterTheStop)
{
    for (const bool midRange : {true, false}) {
        pty.Send("stale");
        SwoUartSettings_t settings = Settings(48000000, false, 0, midRange);
        SwoUARTCollector_t collector(settings);
        pty.Send("held");
        collector.Stop();
        collector.Run();
        EXPECT_TRUE(collector.IsFinished());
        EXPECT_EQ(QxTesting::ReadFile(dataFile), midRange ? "held" : "") << midRange;
    }
}

}  // namespace
}  // namespace Trace
}  // namespace EvxTrace
