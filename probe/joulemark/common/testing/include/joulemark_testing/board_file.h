// Board files of the low-cost probe for the tests, in the form the
// pyl_scanfast stand-in reads (outside/pyl_scanfast/README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace JoulemarkTesting {

struct BoardContents {
    std::optional<std::string> driver = "C:\\probe\\bin\\pyll_io.dll";  // BRDK.POD_DRVR
    std::optional<std::string> supply = "1";                           // BRDK.POD_SUPPLY
    std::optional<std::string> voltage = "3.3";                        // BRDK.POD_VOLTAGE
    std::optional<std::string> pinWidth;                               // DOT7.TS_PIN_WIDTH
    std::vector<std::pair<std::string, uint32_t>> families;            // names and types, from 1
    std::vector<std::string> sim;                                      // the probe's settings
};

// The default board with the probe's settings, scan families and pin width
// given.
inline BoardContents Board(std::vector<std::string> sim, std::vector<std::pair<std::string, uint32_t>> families = {},
                       std::optional<std::string> pinWidth = std::nullopt)
{
    BoardContents contents;
    contents.sim = std::move(sim);
    contents.families = std::move(families);
    contents.pinWidth = std::move(pinWidth);
    return contents;
}

inline std::string BoardText(const BoardContents& contents)
{
    std::string text = "# A board of the low-cost probe.\n[context]\n";
    const std::pair<const char*, const std::optional<std::string>*> context[] = {
        {"BRDK.POD_DRVR", &contents.driver},
        {"BRDK.POD_SUPPLY", &contents.supply},
        {"BRDK.POD_VOLTAGE", &contents.voltage},
        {"DOT7.TS_PIN_WIDTH", &contents.pinWidth},
    };
    for (const auto& [key, value] : context) {
        if (*value) {
            text += std::string(key) + " = " + **value + "\n";
        }
    }
    for (std::size_t index = 0; index < contents.families.size(); ++index) {
        text += "[family " + std::to_string(index + 1) + "]\nname = " + contents.families[index].first +
                "\ntype = " + std::to_string(contents.families[index].second) + "\n";
    }
    text += "[sim]\n";
    for (const std::string& line : contents.sim) {
        text += line + "\n";
    }
    return text;
}

}  // namespace JoulemarkTesting
