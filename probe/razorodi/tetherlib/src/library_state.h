// The library's state, one set per process: the selected interface and its
// link, the state flags, what the initialisation found, and the recursive
// library lock that serialises the operations and the forwarding to the GDB
// back end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "TetherLib.h"
#include "ftd2xx.h"
#include "ftdi_jtag_kit.h"

namespace TetherLib {

// State flags.
constexpr uint32_t kFlagOpen = 1u << 0;
constexpr uint32_t kFlagDriverLoaded = 1u << 1;
constexpr uint32_t kFlagDebugInitialised = 1u << 2;

// A code comparator of the flash patch unit as the library holds it.
struct BreakpointSlot {
    bool inUse = false;
    uint32_t address = 0;
};
constexpr std::size_t kBreakpointSlots = 6;

struct LibraryState {
    // The selected interface's kind and its entry as listed.
    int32_t kind = TETHER_KIND_FTDI;
    TetherEnumEntry entry{};
    uint32_t flags = 0;
    // Whether the open holds a load of the D2XX driver; kept apart from the
    // flags, which a lost link clears.
    bool driverHeld = false;
    // Kind 0: TETHER_MODE_JTAG or TETHER_MODE_SWD.
    uint32_t linkMode = TETHER_MODE_JTAG;
    // JTAG: the kit and its channel; SWD: the D2XX device.
    std::unique_ptr<FtdiJtagKit::JtagKit> kit;
    FtdiJtagKit::KitHandle kitHandle = 0;
    FT_HANDLE d2xxHandle = nullptr;
    // The first argument of the last successful initialisation.
    uint32_t accessCheckMode = 0;
    // DHCSR C_HALT and C_DEBUGEN as last read.
    bool halted = false;
    bool debugEnabled = false;
    // Slot n is FP_COMPn; all free when the library is loaded.
    std::array<BreakpointSlot, kBreakpointSlots> breakpoints{};
    // Kept by the identity check: the access port's IDR, the ROM table's
    // base and its component identification.
    uint32_t accessPortIdr = 0;
    uint32_t romTableBase = 0;
    uint32_t romTableIdentification = 0;
    // Found by the initialisation.
    uint32_t deviceClass = 0;
    uint32_t partNumber = 0;
    uint32_t revision = 0;
    // Made at the first open that passes its checks, kept for the process.
    OSAL_HANDLE lock = OSAL_INVALID_HANDLE;
};

// Never destroyed: a host may call in at exit.
LibraryState& State();

// Whether the selected interface is served by the GDB back end.
bool ForwardsToGdb();
// Whether the library is open: any state flag set. A kit status of 4 (the
// USB link lost) clears them all.
bool LibraryOpen();
// After an access: whether a kit status of 4 closed the library.
bool LinkLost();

// Holds the library lock for its scope (nothing before the first open made
// it).
class LibraryLock {
public:
    LibraryLock();
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

private:
    bool held_;
};

// Makes the library lock when there is none yet.
void MakeLibraryLock();

// Kinds 1 and 2 run the GDB back end's operation under the lock and answer
// its status unchanged; kind 0 runs the library's own.
template <typename GdbOperation, typename OwnOperation>
uint32_t DispatchByKind(GdbOperation gdbOperation, OwnOperation ownOperation)
{
    if (ForwardsToGdb()) {
        LibraryLock lock;
        return gdbOperation();
    }
    return ownOperation();
}

}  // namespace TetherLib
