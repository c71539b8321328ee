#include "recovery.h"

#include <vector>

#include "d2xx_loader.h"
#include "debug_library.h"
#include "gdb_backend.h"
#include "library_state.h"

namespace TetherLib {

namespace {

using Bytes = std::vector<uint8_t>;

// Synchronous bit-bang: bit 0 TCK, bit 1 TDI, bit 3 TMS, bit 7 held high;
// the others, nSRST (bit 5) with them, low.
constexpr uint8_t kPinMask = 0xEB;
constexpr uint8_t kPinsLow = 0x82;
constexpr uint8_t kTms = 0x08;
constexpr uint8_t kTck = 0x01;
constexpr uint8_t kLatencyMs = 2;
constexpr uint32_t kBitRate = 1000000;
constexpr int kRounds = 5;

// Each cycle two bytes with its TMS level, TCK low then high; least
// significant bit first.
Bytes Cycles(uint32_t tms, int count)
{
    Bytes bytes;
    for (int bit = 0; bit < count; ++bit) {
        const uint8_t level = ((tms >> bit) & 1) != 0 ? kPinsLow | kTms : kPinsLow;
        bytes.push_back(level);
        bytes.push_back(static_cast<uint8_t>(level | kTck));
    }
    return bytes;
}

Bytes operator+(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// 50 cycles with TMS high, then TCK low: 101 bytes.
Bytes LineReset()
{
    return Cycles(~0u, 32) + Cycles(~0u, 18) + Bytes{kPinsLow | kTms};
}

// A 16-bit switch sequence and TCK left low: 34 bytes.
Bytes Switch(uint32_t sequence)
{
    return Cycles(sequence, 16) + Bytes{kPinsLow | kTms, kPinsLow | kTms};
}

uint32_t UnlockKind0(const TetherEnumEntry& entry, uint32_t variant, uint32_t deviceClass)
{
    if (!FtdiJtagKit::LoadD2xx()) {
        return TETHER_STATUS_FAILED;
    }
    const FtdiJtagKit::D2xxFunctions* d2xx = FtdiJtagKit::D2xx();
    FT_HANDLE device = nullptr;
    if (d2xx->OpenEx(entry.identity, FT_OPEN_BY_SERIAL_NUMBER, &device) != FT_OK) {
        FtdiJtagKit::UnloadD2xx();
        return TETHER_STATUS_FAILED;
    }
    bool sent = d2xx->SetLatencyTimer(device, kLatencyMs) == FT_OK && FtdiJtagKit::WriteWhole(device, {0x20}) &&
                d2xx->SetBitMode(device, kPinMask, FT_BITMODE_SYNC_BITBANG) == FT_OK &&
                d2xx->SetBaudRate(device, kBitRate) == FT_OK;
    // One write per sequence.
    const Bytes lineReset = LineReset();
    const Bytes toSwd = Switch(0xE79E);
    const Bytes toJtag = Switch(0xE73C);
    for (int round = 0; sent && round < kRounds; ++round) {
        sent = FtdiJtagKit::WriteWhole(device, lineReset) && FtdiJtagKit::WriteWhole(device, toSwd) &&
               FtdiJtagKit::WriteWhole(device, lineReset) && FtdiJtagKit::WriteWhole(device, toJtag);
    }
    sent = sent && FtdiJtagKit::WriteWhole(device, lineReset);
    if (sent && variant == 1 && (deviceClass == 4 || deviceClass == 6)) {
        sent = FtdiJtagKit::WriteWhole(device, toSwd);
    }
    const bool closed = d2xx->Close(device) == FT_OK;
    FtdiJtagKit::UnloadD2xx();
    return sent && closed ? TETHER_STATUS_OK : TETHER_STATUS_FAILED;
}

}  // namespace

uint32_t DebugUnlock(uint32_t frequencyHz, uint32_t variant, uint32_t index, uint32_t deviceClass)
{
    LibraryState& state = State();
    if ((state.flags & kFlagOpen) != 0) {
        return TETHER_STATUS_LIBRARY_OPEN;
    }
    if (frequencyHz < kLowestFrequencyHz || frequencyHz > kHighestFrequencyHz || index >= kIndexLimit ||
        deviceClass == 0) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    LibraryLock lock;
    TetherEnumEntry entry{};
    if (const uint32_t listed = ListedInterface(index, entry); listed != TETHER_STATUS_OK) {
        return listed;
    }
    state.kind = entry.kind;
    if (ForwardsToGdb()) {
        return GDBUnlock(frequencyHz, variant, entry.name, deviceClass, entry.kind, entry.location);
    }
    return UnlockKind0(entry, variant, deviceClass);
}

}  // namespace TetherLib
