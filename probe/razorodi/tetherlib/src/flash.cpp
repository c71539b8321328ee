#include "flash.h"

#include <algorithm>
#include <vector>

#include "core_control.h"
#include "debug_library.h"
#include "flash_loaders.h"
#include "gdb_backend.h"
#include "kind0_port.h"
#include "library_state.h"
#include "osal.h"

namespace TetherLib {

namespace {

// The flash controller.
constexpr uint32_t kFlashAddress = 0x400FD000;
constexpr uint32_t kFlashControl = 0x400FD008;
constexpr uint32_t kFlashProperties = 0x400FDFC0;
constexpr uint32_t kPageEraseRequest = 0xA4420002;
constexpr uint32_t kMassEraseRequest = 0xA4420004;
constexpr uint32_t kPageErasing = 1u << 1;
constexpr uint32_t kMassErasing = 1u << 2;
// What class 5's first revision is written before an erase.
constexpr uint32_t kFlashState = 0x400FD0FC;
constexpr uint32_t kFlashStateOfErase = 0x400AE2C0;

// The system control.
constexpr uint32_t kDeviceCapabilities0 = 0x400FE008;
constexpr uint32_t kLoaderSelection = 0x400FE1A0;
constexpr uint32_t kWriteBufferPresent = 1u << 0;

// The core while the loader runs.
constexpr uint32_t kHfsr = 0xE000ED2C;
constexpr uint32_t kDfsr = 0xE000ED30;
constexpr uint32_t kBreakpointHalt = 1u << 1;
// DFSR's BKPT and DWTTRAP written back: both cleared.
constexpr uint32_t kBreakpointFlags = 10;
constexpr int32_t kSourceRegister = 0;
constexpr int32_t kFlashRegister = 1;
constexpr int32_t kWordsRegister = 2;
constexpr int32_t kPc = 15;

constexpr uint32_t kSmallPage = 1024;
constexpr uint32_t kFirstPagedClass = 10;
constexpr int kEraseReads = 500;
constexpr uint32_t kPagePauseMs = 5;
constexpr uint32_t kMassErasePauseMs = 10;
constexpr uint32_t kProtectionPauseMs = 10;
constexpr int kLoaderRounds = 150;
constexpr uint32_t kChunkBytes = 4096;
constexpr uint32_t kClass0ChunkBytes = 2048;

// The flash control register read up to kEraseReads times, the pause
// between two reads, until the bit is clear: 0, 4, or the read's status.
uint32_t AwaitFlashIdle(uint32_t bit, uint32_t pauseMs)
{
    for (int read = 1;; ++read) {
        uint32_t control = 0;
        if (const uint32_t status = ReadWord(kFlashControl, &control); status != TETHER_STATUS_OK) {
            return status;
        }
        if ((control & bit) == 0) {
            return TETHER_STATUS_OK;
        }
        if (read == kEraseReads) {
            return TETHER_STATUS_TIMEOUT;
        }
        OSALSleepMs(pauseMs);
    }
}

uint32_t PageSizeKind0(uint32_t* pageSize)
{
    if (!LibraryOpen()) {
        return TETHER_STATUS_FAILED;
    }
    if (pageSize == nullptr) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    LibraryLock lock;
    if (State().deviceClass < kFirstPagedClass) {
        *pageSize = kSmallPage;
        return TETHER_STATUS_OK;
    }
    uint32_t properties = 0;
    const uint32_t status = ReadWord(kFlashProperties, &properties);
    if (status == TETHER_STATUS_OK) {
        *pageSize = 1u << (((properties >> 16) & 7) + 10);
    }
    return status;
}

// Class 3: the flash size code's protection registers opened.
uint32_t OpenClass3Protection()
{
    uint32_t capabilities = 0;
    uint32_t status = ReadWord(kDeviceCapabilities0, &capabilities);
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    // Which protection registers are cleared, and the one whose bits 31:16
    // are cleared after them (0: none).
    struct Protection {
        uint32_t sizeCode;
        std::vector<uint32_t> cleared;
        uint32_t lowHalfKept;
    };
    const Protection protections[] = {
        {15, {0x400FE40C, 0x400FE408, 0x400FE404}, 0x400FE400},
        {31, {0x400FE40C, 0x400FE408, 0x400FE404}, 0},
        {47, {0x400FE40C, 0x400FE408}, 0x400FE404},
        {63, {0x400FE40C, 0x400FE408}, 0},
    };
    const uint32_t sizeCode = capabilities & 0xFFFF;
    for (const Protection& protection : protections) {
        if (protection.sizeCode != sizeCode) {
            continue;
        }
        for (const uint32_t address : protection.cleared) {
            if ((status = WriteWord(address, 0)) != TETHER_STATUS_OK) {
                return status;
            }
            OSALSleepMs(kProtectionPauseMs);
        }
        if (protection.lowHalfKept != 0) {
            uint32_t value = 0;
            if ((status = ReadWord(protection.lowHalfKept, &value)) != TETHER_STATUS_OK ||
                (status = WriteWord(protection.lowHalfKept, value & 0xFFFF)) != TETHER_STATUS_OK) {
                return status;
            }
            OSALSleepMs(kProtectionPauseMs);
        }
    }
    return TETHER_STATUS_OK;
}

uint32_t MassEraseKind0()
{
    LibraryLock lock;
    if (State().deviceClass == 3) {
        if (const uint32_t status = OpenClass3Protection(); status != TETHER_STATUS_OK) {
            return status;
        }
    }
    if (const uint32_t status = WriteWord(kFlashControl, kMassEraseRequest); status != TETHER_STATUS_OK) {
        return status;
    }
    OSALSleepMs(kMassErasePauseMs);
    return AwaitFlashIdle(kMassErasing, kMassErasePauseMs);
}

uint32_t ErasePages(uint32_t address, uint32_t length, uint32_t pageSize)
{
    LibraryLock lock;
    const uint64_t pages = (static_cast<uint64_t>(length) + pageSize - 1) / pageSize;
    for (uint64_t page = 0; page < pages; ++page) {
        OSALSleepMs(kPagePauseMs);
        uint32_t status = WriteWord(kFlashAddress, static_cast<uint32_t>(address + page * pageSize));
        if (status != TETHER_STATUS_OK) {
            return status;
        }
        OSALSleepMs(kPagePauseMs);
        if ((status = WriteWord(kFlashControl, kPageEraseRequest)) != TETHER_STATUS_OK) {
            return status;
        }
        OSALSleepMs(kPagePauseMs);
        if ((status = AwaitFlashIdle(kPageErasing, kPagePauseMs)) != TETHER_STATUS_OK) {
            return status;
        }
    }
    return TETHER_STATUS_OK;
}

uint32_t EraseKind0(uint32_t address, uint32_t length)
{
    if (!LibraryOpen()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    LibraryLock lock;
    uint32_t deviceClass = 0;
    uint32_t partNumber = 0;
    uint32_t revision = 0;
    if (DebugGetDeviceInformation(&deviceClass, &partNumber, &revision) != TETHER_STATUS_OK) {
        return TETHER_STATUS_FAILED;
    }
    if (deviceClass == 5 && (revision & 0xFF00) == 0 &&
        (WriteWord(kFlashState, 3) != TETHER_STATUS_OK || WriteWord(kFlashStateOfErase, 0) != TETHER_STATUS_OK ||
         WriteWord(kFlashState, 0) != TETHER_STATUS_OK)) {
        return TETHER_STATUS_FAILED;
    }
    uint32_t pageSize = 0;
    if (DebugGetDeviceFlashPageSize(&pageSize) != TETHER_STATUS_OK) {
        return TETHER_STATUS_FAILED;
    }
    if (address == 0 && length == 0) {
        return DebugMassErase();
    }
    if (length == 0) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    return ErasePages(address, length, pageSize);
}

// Runs the loader over one chunk in SRAM: 0 when it ended with every word
// written.
uint32_t RunLoader(uint32_t flashAddress, uint32_t words)
{
    uint32_t dhcsr = 0;
    uint32_t status = DebugWriteCoreRegister(kFlashRegister, flashAddress);
    if (status != TETHER_STATUS_OK || (status = DebugWriteCoreRegister(kWordsRegister, words)) != TETHER_STATUS_OK ||
        (status = DebugWriteCoreRegister(kSourceRegister, kLoaderDataAddress)) != TETHER_STATUS_OK ||
        (status = DebugWriteCoreRegister(kPc, kLoaderAddress)) != TETHER_STATUS_OK ||
        (status = DebugGetCoreState(&dhcsr)) != TETHER_STATUS_OK || (status = DebugStartCore()) != TETHER_STATUS_OK) {
        return status;
    }
    // The loader ends on its BKPT: DFSR shows the breakpoint halt.
    bool stopped = false;
    for (int round = 0; round < kLoaderRounds && !stopped; ++round) {
        uint32_t hfsr = 0;
        uint32_t dfsr = 0;
        if ((status = DebugGetCoreState(&dhcsr)) != TETHER_STATUS_OK ||
            (status = ReadWord(kHfsr, &hfsr)) != TETHER_STATUS_OK ||
            (status = ReadWord(kDfsr, &dfsr)) != TETHER_STATUS_OK) {
            return status;
        }
        stopped = (dfsr & kBreakpointHalt) != 0;
    }
    if (!stopped) {
        return TETHER_STATUS_TIMEOUT;
    }
    uint32_t wordsLeft = 0;
    if ((status = DebugHaltCore()) != TETHER_STATUS_OK ||
        (status = WriteWord(kDfsr, kBreakpointFlags)) != TETHER_STATUS_OK ||
        (status = DebugReadCoreRegister(kWordsRegister, &wordsLeft)) != TETHER_STATUS_OK) {
        return status;
    }
    // A loader that stopped with words left did not program them all.
    return wordsLeft == 0 ? TETHER_STATUS_OK : TETHER_STATUS_FAILED;
}

uint32_t ProgramKind0(uint32_t address, const uint8_t* bytes, int32_t count)
{
    if (!LibraryOpen()) {
        return TETHER_STATUS_NOT_OPEN;
    }
    if (count < 0 || (bytes == nullptr && count > 0) || address % 4 != 0) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    LibraryLock lock;
    return DebugProgramFlash(address, bytes, static_cast<uint32_t>(count));
}

}  // namespace

uint32_t DebugGetDeviceFlashPageSize(uint32_t* pageSize)
{
    return DispatchByKind([&] { return GDBGetDeviceFlashPageSize(pageSize); }, [&] { return PageSizeKind0(pageSize); });
}

uint32_t DebugFlashEraseBlock(uint32_t address, uint32_t length)
{
    return DispatchByKind([&] { return GDBEraseBlock(address, length); }, [&] { return EraseKind0(address, length); });
}

uint32_t DebugMassErase()
{
    return MassEraseKind0();
}

uint32_t DebugFlashProgramBlock(uint32_t address, const uint8_t* bytes, int32_t count)
{
    return DispatchByKind([&] { return GDBProgramBlock(address, bytes, count); },
                          [&] { return ProgramKind0(address, bytes, count); });
}

uint32_t DebugProgramFlash(uint32_t address, const uint8_t* bytes, uint32_t count)
{
    LibraryLock lock;
    uint32_t selection = 0;
    uint32_t status = ReadWord(kLoaderSelection, &selection);
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    status = (selection & kWriteBufferPresent) != 0
                 ? DebugWriteBlock(kLoaderAddress, kBufferedLoader.data(), static_cast<int32_t>(kBufferedLoader.size()))
                 : DebugWriteBlock(kLoaderAddress, kWordLoader.data(), static_cast<int32_t>(kWordLoader.size()));
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    const uint32_t chunkBytes = State().deviceClass == 0 ? kClass0ChunkBytes : kChunkBytes;
    std::vector<uint8_t> chunk;
    for (uint32_t done = 0; done < count; done += chunkBytes) {
        // The last word of a count that is no multiple of 4 filled with
        // erased bytes, which programming leaves as they are.
        const uint32_t taken = std::min(chunkBytes, count - done);
        chunk.assign(bytes + done, bytes + done + taken);
        chunk.resize((taken + 3) / 4 * 4, 0xFF);
        status = DebugWriteBlock(kLoaderDataAddress, chunk.data(), static_cast<int32_t>(chunk.size()));
        if (status == TETHER_STATUS_OK) {
            status = RunLoader(address + done, static_cast<uint32_t>(chunk.size() / 4));
        }
        if (status != TETHER_STATUS_OK) {
            return status;
        }
    }
    return TETHER_STATUS_OK;
}

}  // namespace TetherLib
