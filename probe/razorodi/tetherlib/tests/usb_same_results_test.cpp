// One debugging session through TetherLib.so loaded by name, run on board
// A's simulated part over SWD and again over a USB board whose firmware
// debugs the same part: both give the same results.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "on_the_part.h"

namespace {

using TetherLibTesting::Lines;
using TetherLibTesting::Pattern;

constexpr uint32_t kSram = 0x20000000;
constexpr uint32_t kPc = 15;

class SameResults : public ::testing::Test, protected TetherLibTesting::OnThePart {
protected:
    // The session on the interface listed first, each step's status and
    // what it gave.
    Lines Session()
    {
        SimTarget_Reset(target_);
        Lines results;
        // The value read through its pointer after the step's call.
        const auto note = [&results](const char* step, uint32_t status, const uint32_t* value = nullptr) {
            std::ostringstream line;
            line << step << ": " << status << " " << std::hex << (value != nullptr ? *value : 0);
            results.push_back(line.str());
        };
        note("open", tether_.DebugOpenByIndex(1000000, TETHER_MODE_SWD, 0));
        note("init", tether_.DebugInit(0));
        uint32_t deviceClass = 0;
        uint32_t partNumber = 0;
        uint32_t revision = 0;
        note("information", tether_.DebugGetDeviceInformation(&deviceClass, &partNumber, &revision));
        const uint32_t identity = deviceClass << 24 | partNumber << 16 | revision;
        note("identity", 0, &identity);
        uint32_t pageSize = 0;
        note("page size", tether_.DebugGetDeviceFlashPageSize(&pageSize), &pageSize);

        // movs r0, #0; adds r0, #1; b back to the adds: in flash, from 0.
        const uint8_t code[] = {0x00, 0x20, 0x01, 0x30, 0xFD, 0xE7, 0xFF, 0xFF};
        note("erase", tether_.DebugFlashEraseBlock(0, 1024));
        note("program", tether_.DebugFlashProgramBlock(0, code, sizeof code));
        uint8_t flash[sizeof code] = {};
        note("flash read", tether_.DebugReadBlock(0, flash, sizeof flash));
        const uint32_t flashed = std::equal(code, code + sizeof code, flash) ? 1 : 0;
        note("flashed", 0, &flashed);

        const std::vector<uint8_t> bytes = Pattern(3001, 11);
        note("block write", tether_.DebugWriteBlock(kSram + 1, bytes.data(), static_cast<int32_t>(bytes.size())));
        std::vector<uint8_t> read(bytes.size());
        note("block read", tether_.DebugReadBlock(kSram + 1, read.data(), static_cast<int32_t>(read.size())));
        const uint32_t same = read == bytes ? 1 : 0;
        note("read again", 0, &same);
        uint32_t value = 0;
        for (const int32_t size : {TETHER_ACCESS_BYTE, TETHER_ACCESS_HALFWORD, TETHER_ACCESS_WORD}) {
            note("read", tether_.DebugReadMem(kSram + 4, &value, size), &value);
        }
        note("write", tether_.DebugWriteMem(kSram + 6, 0xA5C3, TETHER_ACCESS_HALFWORD));
        note("read back", tether_.DebugReadMem(kSram + 4, &value, TETHER_ACCESS_WORD), &value);

        uint32_t dhcsr = 0;
        note("state", tether_.DebugGetCoreState(&dhcsr), &dhcsr);
        note("write r3", tether_.DebugWriteCoreRegister(3, 0x12345678));
        note("read r3", tether_.DebugReadCoreRegister(3, &value), &value);
        note("write pc", tether_.DebugWriteCoreRegister(kPc, 0));
        note("breakpoint", tether_.DebugSetBreakpoint(2));
        note("run", tether_.DebugStartCore());
        note("stopped", tether_.DebugGetCoreState(&dhcsr), &dhcsr);
        note("pc", tether_.DebugReadCoreRegister(kPc, &value), &value);
        note("clear", tether_.DebugClearBreakpoint(2));
        note("step", tether_.DebugStepCore());
        note("pc", tether_.DebugReadCoreRegister(kPc, &value), &value);
        note("r0", tether_.DebugReadCoreRegister(0, &value), &value);
        note("close", tether_.DebugClose());
        return results;
    }
};

TEST_F(SameResults, OverSwdAndOverTheBoardsFirmware)
{
    const Lines overSwd = Session();
    attached_.usb.AddBoard("RZ0001", "mcu0");
    const Lines overUsb = Session();
    EXPECT_EQ(overSwd, overUsb);
    EXPECT_EQ("open: 0 0", overUsb.front());
    EXPECT_EQ("pc: 0 4", overUsb[overUsb.size() - 3]) << "stepped on from the breakpoint";
    EXPECT_EQ(TETHER_KIND_USB, static_cast<int32_t>(tether_.DebugTypeGet()));
}

}  // namespace
