// The probes' COM port numbers from listings of QX_TEST_SERIAL_PORTS
// fixtures.
#include "find_probe_com_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_testing/scoped_environment.h"
#include "qx_testing/serial_ports.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {
namespace {

using QxTesting::ScopedSerialPortList;
using Texts = std::vector<std::string>;

// What the call answers and what it prints.
std::pair<Texts, std::string> Find(int probeKind)
{
    ::testing::internal::CaptureStdout();
    Texts found = FindProbeComPorts(probeKind);
    return {found, ::testing::internal::GetCapturedStdout()};
}

TEST(FindProbeComPorts, EachProbeKindTakesItsNamesInNumericOrder)
{
    // Listed in this order: COM12 is found before COM7.
    ScopedSerialPortList list({
        {1, "PYLNxx User CDC Serial Port (COM12)", "sim:"},
        {2, "PYLNxx Serial Port (COM7)", "sim:"},
        {3, "PYLL Class Auxiliary Data Port (COM5)", "sim:"},
        {4, "Other Serial Port (COM9)", "sim:"},
        {5, "pyll class auxiliary data port (COM6)", "sim:"},
    });
    struct Case {
        int probeKind;
        Texts numbers;
        std::string printed;
    };
    for (const Case& test : {
             Case{0, {"7", "12"},
                  "Enumerated:  PYLNxx User CDC Serial Port (COM12)\nEnumerated:  PYLNxx Serial Port (COM7)\n"},
             Case{1, {"5"}, "Enumerated:  PYLL Class Auxiliary Data Port (COM5)\n"},
             Case{2, {"5", "7", "12"},
                  "Enumerated:  PYLNxx User CDC Serial Port (COM12)\nEnumerated:  PYLNxx Serial Port (COM7)\n"
                  "Enumerated:  PYLL Class Auxiliary Data Port (COM5)\n"},
             Case{3, {}, ""},
             Case{-1, {}, ""},
         }) {
        const auto [numbers, printed] = Find(test.probeKind);
        EXPECT_EQ(numbers, test.numbers) << test.probeKind;
        EXPECT_EQ(printed, test.printed) << test.probeKind;
    }
}

TEST(FindProbeComPorts, TheNumberIsTheDigitsAfterTheFirstCom)
{
    ScopedSerialPortList list({
        {1, "PYLL Class Auxiliary Data Port", "sim:"},
        {2, "PYLL Class Auxiliary Data Port (COM3)", "sim:"},
        {3, "PYLL Class Auxiliary Data Port (COM3) (COM8)", "sim:"},
        {4, "PYLL Class Auxiliary Data Port (COMx)", "sim:"},
        {5, "PYLL Class Auxiliary Data Port (COM99999999999)", "sim:"},
    });
    const auto [numbers, printed] = Find(1);
    EXPECT_EQ(numbers, (Texts{"0", "3", "3", "4294967295"}));
    // The name without "COM" is printed all the same.
    EXPECT_EQ(printed.rfind("Enumerated:  PYLL Class Auxiliary Data Port\n", 0), 0u) << printed;
}

TEST(FindProbeComPorts, AListingThatCannotBeReadFindsNone)
{
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TEST_SERIAL_PORTS", "/nonexistent/serial_ports.txt");
    EXPECT_EQ(Find(2).first, Texts{});
}

}  // namespace
}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
