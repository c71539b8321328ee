#include <gtest/gtest.h>

#include <string>

#include "probe_settings.h"

namespace {

struct ProbeCase {
    const char* file;  // in the test data folder
    const char* driver;
    const char* probe;
    const char* port;
    const char* jtagMode;
};

const ProbeCase kProbeCases[] = {
    {"board_capitalised_section.dat", "pylnxx_usb", "PYLN", "usb2", "JTAG"},
    {"board_scanlib_pylhv2.dat", "pylhv2_ecom", "PYLHV2", "0", "JTAG"},
    {"board_brdk_dll.dat", "pyll_io", "PYLL", "3", "JTAG"},
    {"board_brdk_no_dot.dat", "pyl_serdes_io", "PYLM", "0", "JTAG"},
    {"board_brdk_two_dots.dat", "pyll_io.v2", "PYLL", "0", "JTAG"},
    {"board_dot7_two_pin_before.dat", "pylh", "PYLH", "0", "cJTAG-4pin"},
    {"board_dot7_two_pin_after.dat", "pylh", "PYLH", "0", "cJTAG-2pin"},
    {"board_swd_after_dot7.dat", "pylh", "PYLH", "0", "SWD"},
    {"board_swd_trailing_text.dat", "pylh", "PYLH", "0", "JTAG"},
    {"board_setting_before_section.dat", "pylh", "PYLH", "0", "JTAG"},
    {"board_last_line_wins.dat", "pyll_io", "PYLL", "1", "JTAG"},
    {"board_missing.dat", "pylh", "PYLH", "0", "JTAG"},
};

TEST(ReadProbeSettings, ReadsEachBoardFile)
{
    for (const ProbeCase& row : kProbeCases) {
        // Stale values must not survive the call.
        std::string driver = "stale";
        std::string probe = "stale";
        std::string port = "stale";
        std::string jtagMode = "stale";
        EvxTrace::read_probe_settings(std::string(QX_SETUP_TEST_DATA) + "/" + row.file, driver, probe, port, jtagMode);
        EXPECT_EQ(driver, row.driver) << row.file;
        EXPECT_EQ(probe, row.probe) << row.file;
        EXPECT_EQ(port, row.port) << row.file;
        EXPECT_EQ(jtagMode, row.jtagMode) << row.file;
    }
}

}  // namespace
