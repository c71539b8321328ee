// The debugger host's road through the debug-interface board's driver: the
// package laid out as installed (the host's logger in <base>/common/bin,
// TetherLib in <base>/DbgCore/drivers, links to build/bin), the logger
// loaded, then razorodi_emu.dvr by name, driven through its KTF_* exports
// on board A's simulated part down to the wire, over SWD, over JTAG and
// through a USB board's firmware on the same part: registers, a program
// written into SRAM and run to a software breakpoint, a step and a halt,
// flash programmed through the same TetherLib.so and run to a hardware
// breakpoint, the resets, the end of the session and a recovery.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "Ftd2xxTesting.h"
#include "RazorodiUsbTesting.h"
#include "SimTarget.h"
#include "TetherLib.h"
#include "host_testing/ktf_driver_host.h"
#include "platform/held_library.h"
#include "stand_in_support/call_log.h"

namespace {

constexpr uint32_t kSram = 0x20000000;
constexpr uint32_t kThumbFlag = 1u << 12;
constexpr uint32_t kHardwareFlag = 1u;
constexpr uint32_t kPc = 527;
constexpr uint32_t kR0 = 512;
constexpr uint32_t kSp = 525;

// movs r0, #0; adds r0, #1; adds r0, #1; b back to the first adds.
const std::vector<uint8_t> kLoop = {0x00, 0x20, 0x01, 0x30, 0x01, 0x30, 0xFC, 0xE7};

HostTesting::PackageLayout& Layout()
{
    static HostTesting::PackageLayout& layout = [] () -> HostTesting::PackageLayout& {
        auto* made = new HostTesting::PackageLayout(QX_BIN_DIR);
        made->LinkDriverLibrary("TetherLib.so", std::filesystem::path(QX_BIN_DIR) / "TetherLib.so");
        made->LoadHostLogger();
        return *made;
    }();
    return layout;
}

enum class Link { kSwd, kJtag, kUsbBulk };

class Road {
public:
    explicit Road(Link link) : link_(link), layout_(Layout()), host_("razorodi_emu.dvr")
    {
        SimTarget_Reset(target_);
        if (link == Link::kUsbBulk) {
            usb_.AddBoard("QXU00001", "mcu0");
        }
    }

    void Run()
    {
        ConnectAndReadRegisters();
        RunAProgramInSram();
        RunToAHardwareBreakpointInFlash();
        ResetAndEnd();
    }

private:
    uint32_t Register(uint32_t id) const
    {
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(0, host_.KTF_READREG(nullptr, id, &value)) << id << ": " << host_.ErrorText();
        return value;
    }
    void SetRegister(uint32_t id, uint32_t value) const
    {
        EXPECT_EQ(0, host_.KTF_WRITEREG(nullptr, id, &value)) << id << ": " << host_.ErrorText();
    }
    std::vector<uint8_t> Peek(uint32_t address, uint32_t count) const
    {
        std::vector<uint8_t> bytes(count);
        SimTarget_Peek(target_, address, bytes.data(), count);
        return bytes;
    }
    // The core-register reads of the PC in the part's access log: DCRSR
    // written with selector 15.
    std::size_t PcReadsLogged() const
    {
        const auto log = StandInSupport::LogLines(
            [this](char* buffer, uint32_t capacity) { return SimTarget_AccessLog(target_, buffer, capacity); });
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), "W4 e000edf4 0000000f"));
    }
    // KTF_STAT until the core stops, within a bounded time.
    int32_t StatUntilStopped() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int32_t status = 0;
        while ((status = host_.KTF_STAT(nullptr)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return status;
    }

    void ConnectAndReadRegisters()
    {
        const char* names[] = {"dllName", "debugPort", "JTAG Frequency (Hz)"};
        const char* values[] = {"TetherLib.dll", link_ == Link::kJtag ? "0" : "1", "2000000"};
        ASSERT_EQ(0, host_.KTF_SETUP_PROPERTIES(nullptr, names, values, 3));
        Ktf::Handle handle = nullptr;
        ASSERT_EQ(0, host_.Init(&handle)) << host_.ErrorText();
        ASSERT_NE(nullptr, handle);
        ASSERT_EQ(0, host_.KTF_CONNECT(nullptr)) << host_.ErrorText();
        EXPECT_EQ(1, host_.KTF_STAT(nullptr));
        EXPECT_EQ(SimTarget_GetCoreRegister(target_, 13), Register(kSp));
        SetRegister(kPc, kSram + 0x10);
        EXPECT_EQ(kSram + 0x10, Register(kPc));
        EXPECT_EQ(kSram + 0x10, SimTarget_GetCoreRegister(target_, 15));
        SetRegister(kR0, 0x1234);
        EXPECT_EQ(0x1234u, Register(kR0));
        EXPECT_EQ(0x1234u, SimTarget_GetCoreRegister(target_, 0));
    }

    void RunAProgramInSram()
    {
        const std::vector<uint32_t> elements(kLoop.begin(), kLoop.end());
        ASSERT_EQ(0, host_.KTF_WRITEMEM_BLK(nullptr, kSram, 0, static_cast<uint32_t>(elements.size()), 0, 0, 0, 0,
                                            elements.data()))
            << host_.ErrorText();
        EXPECT_EQ(kLoop, Peek(kSram, 8));
        ASSERT_EQ(0, host_.KTF_SETBP_EX(nullptr, kSram + 4, kThumbFlag, 0, 0)) << host_.ErrorText();
        EXPECT_EQ((std::vector<uint8_t>{0x00, 0xBE}), Peek(kSram + 4, 2));
        std::vector<uint32_t> read(8);
        ASSERT_EQ(0, host_.KTF_READMEM_BLK(nullptr, kSram, 0, 8, 0, 0, 0, 0, read.data()));
        EXPECT_EQ(elements[4], read[4]) << "the program's own bytes under the breakpoint";
        EXPECT_EQ(elements[5], read[5]);

        SetRegister(kPc, kSram);
        ASSERT_EQ(0, host_.KTF_RUN_EX(nullptr, 0, nullptr)) << host_.ErrorText();
        SimTarget_ClearLog(target_);
        EXPECT_EQ(1, StatUntilStopped());
        EXPECT_EQ(kSram + 4, Register(kPc));
        EXPECT_EQ(kSram + 4, Register(kPc));
        if (link_ != Link::kUsbBulk) {
            // The stop's analysis reads the PC, the host's two reads find it
            // cached (the board's firmware reaches the core its own way).
            EXPECT_EQ(1u, PcReadsLogged());
        }
        EXPECT_EQ(1u, Register(kR0));

        ASSERT_EQ(0, host_.KTF_STEP(nullptr, 0)) << host_.ErrorText();
        EXPECT_EQ(1, StatUntilStopped());
        EXPECT_EQ(kSram + 6, Register(kPc));
        EXPECT_EQ(2u, Register(kR0));
        EXPECT_EQ((std::vector<uint8_t>{0x00, 0xBE}), Peek(kSram + 4, 2)) << "armed again after the step";

        // Round the loop to the breakpoint again.
        ASSERT_EQ(0, host_.KTF_RUN_EX(nullptr, 0, nullptr));
        EXPECT_EQ(1, StatUntilStopped());
        EXPECT_EQ(kSram + 4, Register(kPc));
        EXPECT_EQ(3u, Register(kR0));
        ASSERT_EQ(0, host_.KTF_CLEARBP_EX(nullptr, kSram + 4, kThumbFlag, 0, 0));
        EXPECT_EQ(kLoop, Peek(kSram, 8));

        ASSERT_EQ(0, host_.KTF_RUN_EX(nullptr, 0, nullptr));
        EXPECT_EQ(0, host_.KTF_STAT(nullptr)) << "running";
        ASSERT_EQ(0, host_.KTF_HALT(nullptr, 0)) << host_.ErrorText();
        EXPECT_EQ(1, host_.KTF_STAT(nullptr));
        const uint32_t pc = Register(kPc);
        EXPECT_TRUE(pc >= kSram + 2 && pc <= kSram + 6) << std::hex << pc;
    }

    void RunToAHardwareBreakpointInFlash()
    {
        // The vector table (SP, then the reset handler at 0x100) and the loop
        // at 0x100, through the driver's own library.
        std::vector<uint8_t> image(0x108, 0xFF);
        const uint8_t vectors[] = {0x00, 0x00, 0x01, 0x20, 0x01, 0x01, 0x00, 0x00};
        std::copy(std::begin(vectors), std::end(vectors), image.begin());
        std::copy(kLoop.begin(), kLoop.end(), image.begin() + 0x100);
        const Platform::HeldLibrary library(layout_.DriversFolder() + "TetherLib.so", "the layout's TetherLib.so");
        ASSERT_EQ(TETHER_STATUS_OK, library.Bind<decltype(&DebugFlashEraseBlock)>("DebugFlashEraseBlock")(0, 0x400));
        ASSERT_EQ(TETHER_STATUS_OK, library.Bind<decltype(&DebugFlashProgramBlock)>("DebugFlashProgramBlock")(
                                        0, image.data(), static_cast<int32_t>(image.size())));
        EXPECT_EQ(kLoop, Peek(0x100, 8));

        ASSERT_EQ(0, host_.KTF_SETBP_EX(nullptr, 0x104, kHardwareFlag | kThumbFlag, 0, 0)) << host_.ErrorText();
        SetRegister(kPc, 0x100);
        ASSERT_EQ(0, host_.KTF_RUN_EX(nullptr, 0, nullptr)) << host_.ErrorText();
        EXPECT_EQ(6, StatUntilStopped());
        EXPECT_EQ(1, host_.KTF_WAS_HBP_HIT(nullptr, 0x104));
        EXPECT_EQ(0x104u, Register(kPc));
        EXPECT_EQ(1, host_.KTF_STAT(nullptr));
        ASSERT_EQ(0, host_.KTF_CLEARBP_EX(nullptr, 0x104, kHardwareFlag, 0, 0)) << host_.ErrorText();
    }

    void ResetAndEnd()
    {
        for (uint32_t reset : {0u, 1u}) {
            SetRegister(kPc, kSram);
            ASSERT_EQ(0, host_.KTF_RESET_EX(nullptr, reset)) << reset << ": " << host_.ErrorText();
            EXPECT_EQ(0x100u, Register(kPc)) << "halted at the reset vector after reset " << reset;
        }
        if (link_ == Link::kJtag) {
            // The link lost under a register read: the host is told so.
            chip_.FailCall("FT_Write", 0, 1, FT_IO_ERROR);
            uint32_t value = 0;
            EXPECT_EQ(-1, host_.KTF_READREG(nullptr, kR0, &value));
            uint32_t flags = 0;
            EXPECT_EQ("Connection with the target was unexpectedly lost.", host_.ErrorText(&flags));
            EXPECT_EQ(512u, flags);
        }
        EXPECT_EQ(0, host_.KTF_DISCONNECT(nullptr)) << host_.ErrorText();
        EXPECT_EQ(11, host_.KTF_STAT(nullptr));
        EXPECT_EQ(0, host_.KTF_QUIT(nullptr));
        EXPECT_EQ(0, host_.DEBUG_UNLOCK(0)) << host_.ErrorText();
        EXPECT_EQ("(none)", host_.ErrorText());
    }

    const Link link_;
    HostTesting::PackageLayout& layout_;
    const Ftd2xxTesting::Controls chip_;
    const RazorodiUsbTesting::Controls usb_;
    const HostTesting::KtfDriverHost host_;
    SimTarget* const target_ = SimTarget_Get("mcu0");
};

TEST(razorodi_emu_road, Swd)
{
    Road(Link::kSwd).Run();
}

TEST(razorodi_emu_road, Jtag)
{
    Road(Link::kJtag).Run();
}

TEST(razorodi_emu_road, UsbBulk)
{
    Road(Link::kUsbBulk).Run();
}

}  // namespace
