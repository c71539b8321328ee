// What the data port's stream is made of: the probe's settings read at
// JM_Start and the set-up that JM_Setup, JM_Setup_Range and JM_Setup_Dig
// chose (README.md, "Data port" and "Energy measurement").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board_text.h"
#include "load_model.h"

namespace PyllSim {

// A probe's settings: those of PyllAccessSim_Set over those of its file.
class SettingsView {
public:
    SettingsView(const PylBoard::Settings& overrides, const PylBoard::Settings& own)
        : overrides_(overrides), own_(own)
    {
    }

    std::optional<std::string> Text(const char* key) const;
    // A whole number (decimal or 0x hexadecimal), the fallback when unset;
    // nothing when it is no such number.
    std::optional<uint32_t> Number(const char* key, uint32_t fallback) const;
    // A decimal number, which may have a fraction.
    std::optional<double> Real(const char* key, double fallback) const;

private:
    const PylBoard::Settings& overrides_;
    const PylBoard::Settings& own_;
};

struct StreamSettings {
    bool freePace = false;   // "free": as fast as read; else with the clock
    uint32_t lengthMs = 0;   // stream time; 0: no limit with the clock, 2000 free
    uint32_t chunk = 4096;   // the most bytes one read gives
    std::optional<std::string> fixedBytes;  // replace the generator
    uint32_t pcTicks = 20;   // a program-counter record every so many ticks; 0: none
    std::vector<std::pair<uint32_t, uint8_t>> pcStates{{0x1f0, 1}, {0x2000, 3}};
    std::vector<uint32_t> pauseAtMs;
    EnergyModel model;
};

// What JM_Setup, JM_Setup_Range and JM_Setup_Dig chose.
struct StreamSetup {
    uint32_t deviceKind = 0;
    uint32_t frequency = 0;  // Hz: a tick is 1 / frequency
    uint32_t mode = 0;       // 0 analog, 1 digital, 2 both
    uint32_t range = 0;      // 0 low, else high
    uint32_t digital = 0;    // 1: digital-word records in place of program counters
};

// The items of a comma-separated list, blanks trimmed, empty ones left out.
std::vector<std::string> ListItems(const std::string& list);
std::string Trimmed(std::string text);

// The energy model of the probe's settings; its supply voltage is 3300 mV,
// for hardware 33 the board's BRDK.POD_VOLTAGE in volts. Nothing when a
// setting is malformed.
std::optional<EnergyModel> ReadEnergyModel(const SettingsView& settings,
                                           const std::optional<std::string>& boardVoltage);

// The stream's settings; fixedBytes, when there are any, replace the
// generator and its "stream" file. Nothing when a setting is malformed or the
// stream file cannot be read.
std::optional<StreamSettings> ReadStreamSettings(const SettingsView& settings,
                                                 const std::optional<std::string>& boardVoltage,
                                                 const std::optional<std::string>& fixedBytes);

}  // namespace PyllSim
