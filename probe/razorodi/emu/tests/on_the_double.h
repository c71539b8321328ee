// razorodi_emu.dvr loaded by name, as a host loads it, in a package layout
// whose drivers folder holds the debug library's double (and the double
// without DebugUnlock); the layout and the logger are made once per program,
// since the driver finds its folders once per process.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host_testing/ktf_driver_host.h"
#include "tetherlib_double.h"

namespace RazorodiEmuTesting {

using Lines = std::vector<std::string>;

constexpr uint32_t kDhcsr = 0xE000EDF0;
constexpr uint32_t kHalted = 0x00030003;
constexpr uint32_t kRunning = 0x00000001;

inline HostTesting::PackageLayout& Layout()
{
    static HostTesting::PackageLayout& layout = [] () -> HostTesting::PackageLayout& {
        auto* made = new HostTesting::PackageLayout(QX_BIN_DIR);
        made->LinkDriverLibrary("razorodi_tetherlib_double.so",
                                std::filesystem::path(QX_TESTBIN_DIR) / "razorodi_tetherlib_double.so");
        made->LinkDriverLibrary("without_unlock.so",
                                std::filesystem::path(QX_TESTBIN_DIR) / "razorodi_tetherlib_without_unlock.so");
        made->LoadHostLogger();
        return *made;
    }();
    return layout;
}

// Quit, then the driver made over the double with the given properties
// (SWD at 1 MHz unless changed), connected to a halted core, the journal and
// the text empty.
class OnTheDouble : public ::testing::Test {
protected:
    OnTheDouble() : layout_(Layout()), host_("razorodi_emu.dvr"), double_(layout_.DriversFolder() + "razorodi_tetherlib_double.so") {}

    void SetUp() override
    {
        host_.KTF_QUIT(nullptr);
        double_.Reset();
        double_.SetWord(kDhcsr, kHalted);
        host_.SetProperty("dllName", "razorodi_tetherlib_double.dll");
        host_.SetProperty("debugPort", "1");
        host_.SetProperty("JTAG Frequency (Hz)", "1000000");
        host_.ErrorText();
        if (connect_) {
            ASSERT_EQ(0, host_.Init());
            ASSERT_EQ(0, host_.KTF_CONNECT(nullptr)) << host_.ErrorText();
        }
        double_.Journal();
    }
    void TearDown() override
    {
        host_.KTF_QUIT(nullptr);
        host_.ErrorText();
    }

    // The lines of the journal since the last call that start with the text.
    Lines Calls(const std::string& start = "") const
    {
        Lines lines = double_.Journal();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const std::string& line) { return line.rfind(start, 0) != 0; }),
                    lines.end());
        return lines;
    }

    bool connect_ = true;
    HostTesting::PackageLayout& layout_;
    const HostTesting::KtfDriverHost host_;
    const TetherDouble double_;
};

// The same, left unmade: the test runs KTF_INIT_EX and KTF_CONNECT itself.
class BeforeInit : public OnTheDouble {
protected:
    BeforeInit() { connect_ = false; }
};

}  // namespace RazorodiEmuTesting
