// The collector's set-up on simulated ports: the rate and prescaler it
// programs, its search for the prescaler, and each failure with its
// trace-log record and error text.
#include "uart_data_collector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/filesystem.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/open_descriptors.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/serial_ports.h"
#include "serline_fixture.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {
namespace {

using QxTesting::ScopedSerialPortList;
using SerlineTesting::CollectorTest;
using SerlineTesting::HasCollectorError;
using SerlineTesting::kTraceClock;
using SerlineTesting::ThrownText;

// The listed port has this number; the collector opens by number and puts it into its records as
// COM3.
constexpr int kPort = 3;

// Repeats the collector's own constant, which its unnamed namespace hides from the tests; a change
// of wording has to be made in both places.
const std::string kCalibrationFailed =
    "Failed to calibrate prescalar automatically. Please set prescalar manually in Receiver settings";

// Builds the record the collector should log, spelling included. %lf gives six decimals on both
// sides, so a clock of 48000000.9 reads 48000000.900000. The collector prints the two integers
// with %d, which gives the same digits as %u for values below 2^31.
std::string ConfigurationRecord(double traceClock, uint32_t baudRate, uint32_t prescaler)
{
    char record[200];
    std::snprintf(record, sizeof record, "UART configuration: Target: Trace Clock = %lf, Baud rate=%u, Prescalar=%u",
                  traceClock, baudRate, prescaler);
    return record;
}

TEST_F(CollectorTest, TheRateIsTheTraceClockOverThePrescalerPlusOne)
{
    // prescaler is what the caller passes in and expectedPrescaler what the reference holds
    // afterwards. expectedRate is the rate asked of the port, and readBack the one the port then
    // reports; the two differ when the port is limited, as with 48000000 asked and 12000000
    // reported.
    struct Case {
        const char* port;
        double traceClock;
        bool autoPrescaler;
        uint32_t prescaler;
        uint32_t expectedPrescaler;
        uint32_t expectedRate;
        uint32_t readBack;
    };
    // The search accepts |asked - reported| * 100 / asked up to and including 5. For 20 MHz, a
    // reported 19000000 gives exactly 5 and stays at prescaler 0, while 18999999 gives 5.000005
    // and moves on to 1. Against a 12 MHz limit, prescalers 0, 1 and 2 are 75, 50 and 25 % off,
    // and prescaler 3 is exact.
    for (const Case& test : {
             // Kept as given; the rate read back is only logged.
             Case{"sim:", kTraceClock, false, 23, 23, 2000000, 2000000},
             Case{"sim:max-baud=12000000", kTraceClock, false, 0, 0, 48000000, 12000000},
             // A driver that runs every rate: no prescaler, the clock truncated.
             Case{"sim:", kTraceClock + 0.9, true, 7, 0, 48000000, 48000000},
             // 19 MHz for 20 MHz is exactly 5 % off: accepted.
             Case{"sim:max-baud=19000000", 20000000.0, true, 0, 0, 20000000, 19000000},
             // A little more than 5 % off: the next prescaler, 10 MHz.
             Case{"sim:max-baud=18999999", 20000000.0, true, 0, 1, 10000000, 10000000},
             // 48, 24 and 16 MHz read back as 12 MHz; 12 MHz itself fits.
             Case{"sim:max-baud=12000000", kTraceClock, true, 0, 3, 12000000, 12000000},
         }) {
        SCOPED_TRACE(std::string(test.port) + (test.autoPrescaler ? " auto" : " manual"));
        ScopedSerialPortList list({{kPort, "Probe (COM3)", test.port}});
        // Has to exist before the collector, because the records checked below are written during
        // construction.
        const ConfigManagerTesting::TraceLogCapture capture;
        uint32_t prescaler = test.prescaler;
        {
            // Run is never entered here, so IsFinished stays false and the destructor closes the
            // port without waiting for a thread.
            UARTDataCollector collector(kPort, test.traceClock, test.autoPrescaler, prescaler, traceFile, false);
            EXPECT_FALSE(collector.IsFinished());
        }
        EXPECT_EQ(prescaler, test.expectedPrescaler);
        const std::vector<std::string> lines = capture.Lines();
        // This rate is read before the port is programmed, and is the one the destructor's restore
        // has to bring back.
        EXPECT_TRUE(HasCollectorError(lines, "Original emulator Baud rate = 9600"));
        EXPECT_TRUE(
            HasCollectorError(lines, ConfigurationRecord(test.traceClock, test.expectedRate, test.expectedPrescaler)));
        EXPECT_TRUE(HasCollectorError(
            lines, "UART configuration: Emulator: Baud rate=" + std::to_string(test.readBack)));
        // An equality, so it checks both ways: the record must appear after a search and must be
        // absent when the prescaler was given by hand.
        EXPECT_EQ(HasCollectorError(lines, "Auto Prescalar is = " + std::to_string(test.expectedPrescaler)),
                  test.autoPrescaler);
        // The file exists although nothing was copied, because construction itself creates it as
        // its last step.
        EXPECT_TRUE(std::filesystem::exists(traceFile));
    }
}

TEST_F(CollectorTest, ASearchThatFailsLogsItsRecordAndLeavesThePortToOpenAgain)
{
    struct Case {
        const char* port;
        bool autoPrescaler;
        std::string text;
        // Null where the collector logs no record of its own. That is the exhausted search:
        // prescaler 8191 still asks for 48000000 / 8192 = 5859.375 bit/s, about 99.98 % away from
        // 1, and Fail gets no format.
        const char* record;
    };
    for (const Case& test : {
             // The first rate refused ends the search at once.
             Case{"sim:fail=set", true, "Failed to set requested COM port state",
                  "Failed to set Comm state with error code = 5"},
             // 48 and 24 MHz are accepted but read back as 12 MHz; 16 MHz is refused.
             Case{"sim:max-baud=12000000,fail=set@3", true,
                  "Failed to configure COM port during prescalar calibration. Please set prescalar manually in "
                  "Receiver settings",
                  "Failed to set Comm state with error code = 5"},
             // The first reading is of the saved state, the second the search's.
             Case{"sim:fail=get@2", true, kCalibrationFailed, "Failed to get programmed Comm state with error code = 5"},
             // No prescaler up to 8191 brings 48 MHz near 1 bit/s.
             Case{"sim:max-baud=1", true, kCalibrationFailed, nullptr},
             // Without the search the second reading is the read-back.
             Case{"sim:fail=get@2", false, "Failed to get programmed COM port state",
                  "Failed to get programmed Comm state with error code = 5"},
         }) {
        SCOPED_TRACE(std::string(test.port) + (test.autoPrescaler ? " auto" : " manual"));
        ScopedSerialPortList list({{kPort, "Probe (COM3)", test.port}});
        const ConfigManagerTesting::TraceLogCapture capture;
        uint32_t prescaler = 0;
        // A constructor that throws gets no destructor call, so Fail has to restore and close the
        // port itself before throwing.
        EXPECT_EQ(ThrownText([&] { UARTDataCollector(kPort, kTraceClock, test.autoPrescaler, prescaler, traceFile, false); }),
                  test.text);
        if (test.record != nullptr) {
            EXPECT_TRUE(HasCollectorError(capture.Lines(), test.record));
        }
        // The file is opened only after the port is fully set up, so a failure in the port's
        // set-up does not truncate an earlier recording.
        EXPECT_FALSE(std::filesystem::exists(traceFile));
        // A second, independent port object has to get the same port, which shows that the failed
        // collector let go of it.
        Platform::SerialPort port;
        EXPECT_EQ(port.Open(kPort), 0);
    }
}

// In a new process with the trace log asked for, so that the collector's
// own set-up opens it.
TEST(CollectorConstruction, EachFailureLogsItsRecordThrowsItsTextAndLeavesNothingOpen)
{
    QxTesting::InFreshProcess([] {
        const QxTesting::TemporaryFolder profile;
        QxTesting::ScopedEnvironment environment;
        environment.Set("USERPROFILE", profile.Path().string());
        // Has to be set before the first construction, whose SetUpTraceLogging call opens the log.
        // LogError writes at level 1.
        environment.Set("QX_TRACE_LOGGING", "1");
        environment.Set(Platform::kFreeDiskBytesVariable, "1000000000");
        // Opening a file for writing does not create folders, so this path fails with error 2
        // after the port has been opened and programmed.
        const std::string missingFolderFile = profile / "missing/swotrace_cpu.bin";
        struct Case {
            const char* port;
            uint32_t number;
            std::string file;
            const char* text;
            std::string record;
        };
        const std::string file = profile / "swotrace_cpu.bin";
        // The cases follow the order of the set-up steps. Port 9 is not in the list, so it fails
        // with 2 where the simulated failures give 5. When opening the port fails there is nothing
        // to restore, and the constructor throws directly instead of going through Fail. The
        // missing folder is logged by OpenTraceFile, since that record also needs the path.
        const std::vector<Case> cases = {
            {"sim:", 9, file, "Failed to open COM port", "Failed to open COM9 with error code = 2"},
            {"sim:fail=open", kPort, file, "Failed to open COM port", "Failed to open COM3 with error code = 5"},
            {"sim:fail=timeouts", kPort, file, "Failed to setup COM port communication",
             "Failed to set COM port Comm Timeouts with error code = 5"},
            {"sim:fail=get", kPort, file, "Failed to get COM port state",
             "Failed to get current Comm state with error code = 5"},
            {"sim:fail=set", kPort, file, "Failed to set requested COM port state",
             "Failed to set Comm state with error code = 5"},
            {"sim:", kPort, missingFolderFile, "Failed to open binary file for trace data storage",
             "Failed to open binary file " + missingFolderFile + " with error code 2"},
        };
        // Zero means not measured yet.
        std::size_t descriptors = 0;
        for (const Case& test : cases) {
            ScopedSerialPortList list({{kPort, "Probe (COM3)", test.port}});
            uint32_t prescaler = SerlineTesting::kManualPrescaler;
            const std::string text =
                ThrownText([&] { UARTDataCollector(test.number, kTraceClock, false, prescaler, test.file, false); });
            // ChildRequire takes the place of the EXPECT macros, as these checks run in the child
            // process.
            QxTesting::ChildRequire(text == test.text, std::string(test.port) + " threw \"" + text + "\"");
            // The first construction opened the log.
            if (descriptors == 0) {
                // Counted after the first case because the log stays open from then on; a count
                // taken earlier would make the log look like a leak. That case never gets a port,
                // so it suits as the baseline and should stay first.
                descriptors = QxTesting::OpenDescriptorCount();
            }
            QxTesting::ChildRequire(QxTesting::OpenDescriptorCount() == descriptors,
                                    std::string(test.port) + " left a descriptor open");
        }
        // Logging set-up publishes its folder through this variable, so the test reads it back
        // instead of assuming a path.
        const std::optional<std::string> logFolder = Platform::GetEnvironmentVariable("QX_TRACE_LOGGING_DIR");
        QxTesting::ChildRequire(logFolder.has_value(), "no logging folder published");
        std::vector<std::string> lines;
        for (const auto& entry : std::filesystem::directory_iterator(*logFolder)) {
            // rfind with position 0 can match only at the start of the name, so this is a prefix
            // test.
            if (entry.path().filename().string().rfind("qx_trace_log_", 0) == 0) {
                lines = QxTesting::ReadLines(entry.path());
            }
        }
        // The records are checked in one pass at the end, since all the constructions in this
        // process write to the same log.
        for (const Case& test : cases) {
            QxTesting::ChildRequire(HasCollectorError(lines, test.record), "no record \"" + test.record + "\"");
        }
    });
}

}  // namespace
}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
