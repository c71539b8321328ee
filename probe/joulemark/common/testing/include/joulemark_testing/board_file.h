// Board files of the low-cost probe for the tests, in the form the
// pyl_scanfast stand-in reads (outside/pyl_scanfast/README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace JoulemarkTesting {

struct BoardSpec {
    std::optional<std::string> driver = "C:\\probe\\bin\\pyll_io.dll";  // BRDK.POD_DRVR
    std::optional<std::string> supply = "1";                           // BRDK.POD_SUPPLY
    std::optional<std::string> voltage = "3.3";                        // BRDK.POD_VOLTAGE
    std::optional<std::string> pinWidth;                               // DOT7.TS_PIN_WIDTH
    std::vector<std::pair<std::string, uint32_t>> families;            // names and types, from 1
    std::vector<std::string> sim;                                      // the probe's settings
};

// The default board with the probe's settings, scan families and pin width
// given.
inline BoardSpec Board(std::vector<std::string> sim, std::vector<std::pair<std::string, uint32_t>> families = {},
                       std::optional<std::string> pinWidth = std::nullopt)
{
    BoardSpec spec;
    spec.sim = std::move(sim);
    spec.families = std::move(families);
    spec.pinWidth = std::move(pinWidth);
    return spec;
}

inline std::string BoardText(const BoardSpec& spec)
{
    std::string text = "# A board of the low-cost probe.\n[context]\n";
    const std::pair<const char*, const std::optional<std::string>*> context[] = {
        {"BRDK.POD_DRVR", &spec.driver},
        {"BRDK.POD_SUPPLY", &spec.supply},
        {"BRDK.POD_VOLTAGE", &spec.voltage},
        {"DOT7.TS_PIN_WIDTH", &spec.pinWidth},
    };
    for (const auto& [key, value] : context) {
        if (*value) {
            text += std::string(key) + " = " + **value + "\n";
        }
    }
    for (std::size_t index = 0; index < spec.families.size(); ++index) {
        text += "[family " + std::to_string(index + 1) + "]\nname = " + spec.families[index].first +
                "\ntype = " + std::to_string(spec.families[index].second) + "\n";
    }
    text += "[sim]\n";
    for (const std::string& line : spec.sim) {
        text += line + "\n";
    }
    return text;
}

}  // namespace JoulemarkTesting
