#include "mode_switch.h"

#include <vector>

#include "d2xx_loader.h"

namespace TetherLib {

uint32_t DebugModeSwitch(const TetherEnumEntry& entry, uint32_t direction)
{
    const FtdiJtagKit::D2xxFunctions* d2xx = FtdiJtagKit::D2xx();
    if (d2xx == nullptr) {
        return TETHER_STATUS_FAILED;
    }
    FT_HANDLE device = nullptr;
    if (d2xx->OpenEx(entry.identity, FT_OPEN_BY_SERIAL_NUMBER, &device) != FT_OK) {
        return TETHER_STATUS_FAILED;
    }
    // 0xE79E and 0xE73C, least significant bit first, each between two line
    // resets of 56 cycles with the data line high.
    const uint8_t sequenceLow = direction == kTowardsSwd ? 0x9E : 0x3C;
    const std::vector<uint8_t> lineReset = {0x19, 0x06, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<std::vector<uint8_t>> commands = {
        {0x86, 0x05, 0x00},
        {0x80, 0x68, 0xEB},
        lineReset,
        {0x19, 0x01, 0x00, sequenceLow, 0xE7},
        lineReset,
    };
    bool sent = d2xx->SetBitMode(device, 0xEB, FT_BITMODE_MPSSE) == FT_OK;
    for (std::size_t index = 0; sent && index < commands.size(); ++index) {
        sent = FtdiJtagKit::WriteWhole(device, commands[index]);
    }
    const bool closed = d2xx->Close(device) == FT_OK;
    return sent && closed ? TETHER_STATUS_OK : TETHER_STATUS_FAILED;
}

}  // namespace TetherLib
