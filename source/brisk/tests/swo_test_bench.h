// The generic part's ITM-over-SWO path on the simulated debug access port and
// core, for the tests of the route in the test program and through the
// platform library loaded by name: the serial-wire output unit as the TPIU
// model at 0xE0040000 with the ITM's lock, the core's clock registers (class
// 10, RSCLKCFG 0: 16 MHz), the logging and settings folders, and a
// pseudo-terminal listed as the probe's serial port "COM3". ITM_TCR
// (0xE0000E80): TraceBusID bits 22:16, ITMENA bit 0; the unit's ACPR holds
// the prescaler, FFCR bits 0 and 1 the formatter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "EmuTgtLinkTesting.h"
#include "arm_debug_testing/unit_models.h"
#include "brisk_test_device.h"
#include "ip_testing/tpiu_model.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/serial_ports.h"
#include "qx_testing/temporary_folder.h"

namespace EvxTrace {
namespace Brisk {
namespace Testing {

constexpr const char* kSwoCore = "Armv7m4_0";
constexpr const char* kSwoCoreProcessor = "Brisk/Armv7m4_0";
constexpr const char* kSwoReceiver = "SWO Trace";
constexpr uint16_t kSwoPage = 0;
constexpr uint64_t kSwoUnitBase = 0xE0040000;
constexpr uint64_t kItmTraceControl = 0xE0000E80;
constexpr uint64_t kDid1 = 0x400FE000;
constexpr uint64_t kRsClkCfg = 0x400FE0B0;
constexpr uint32_t kFirstSwoAtid = 48;
constexpr const char* kClockText =
    "Could not determine the target System Clock frequency automatically. Please enter the frequency in the Export "
    "Interface Configuration. Uncheck the box for System Clock to enter the frequency.";

// Over a device of the generic part: built in the test program
// (BriskDevice_t) or handed out by the library (IDevicePlatform_t).
template <typename Device>
class SwoBench {
public:
    using Cells = SocTesting::CellFixture<Device, GenericPartCells>;

    explicit SwoBench(Device* device) : cells(device, true)
    {
        environment.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
        environment.Set("QX_TRACE_SETTINGS_DIR", folder.Path().string());
        std::filesystem::create_directories(folder.Path() / "data");
        coreReady = EmuTgtLinkTesting::SimulateProcessor(kSwoCoreProcessor, true, true) &&
                    EmuTgtLinkTesting::Reset(kSwoCoreProcessor);
        cells.Device().RegisterGlobalComponent(kSwoCoreProcessor, kArmv7mProcessorId, 0, 0, 0);
        EmuTgtLinkTesting::Poke(kSwoCoreProcessor, kSwoPage, kDid1, 10u << 16);
        EmuTgtLinkTesting::Poke(kSwoCoreProcessor, kSwoPage, kRsClkCfg, 0);
        cells.Device().SetProbeConnection("emu-pylnxx-usb", "");
    }

    bool Ready() const { return coreReady && cells.Ready(); }

    // Oscillator 1 of class 10, whose frequency is not known.
    static void UnknownClock() { EmuTgtLinkTesting::Poke(kSwoCoreProcessor, kSwoPage, kRsClkCfg, 1u << 20); }

    static uint32_t Word(uint64_t address) { return Cells::Word(kSwoPage, address); }

    QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    QxTesting::PtyPair pty;
    QxTesting::ScopedSerialPortList ports{{{3, "PYLNxx Serial Port (COM3)", pty.SlavePath()}}};
    Cells cells;
    bool coreReady = false;
    // Models go after the fixture, which resets the simulated port.
    std::unique_ptr<IpTesting::TpiuModel> unit =
        std::make_unique<IpTesting::TpiuModel>(GenericPartCells::kDapProcessor, kSwoPage, kSwoUnitBase);
    ArmDebugTesting::CoreSightLock itmLock{GenericPartCells::kDapProcessor, kSwoPage, 0xE0000FB0, 0xE0000FB4};
};

}  // namespace Testing
}  // namespace Brisk
}  // namespace EvxTrace
