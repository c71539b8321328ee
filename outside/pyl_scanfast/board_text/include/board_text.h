// The board files of the probe package's stand-ins, as pyl_scanfast and
// pyll_access read them (outside/pyl_scanfast/README.md): "#" comment lines,
// blanks trimmed, sections "[context]", "[device NAME]", "[family N]" and
// "[sim]" of "key = value" lines. Keys are matched in any case; values are
// kept as written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PylBoard {

using Settings = std::vector<std::pair<std::string, std::string>>;

struct Device {
    std::string name;
    std::string type;
    std::string parent;  // empty: none
};

struct Family {
    uint32_t number = 0;  // from 1
    std::string name;
    uint32_t type = 0;
};

struct BoardText {
    Settings context;
    std::vector<Device> devices;   // in file order
    std::vector<Family> families;  // in file order
    Settings sim;                  // pyll_access's section
    // One text per malformed line, "line 3: ..."; empty for a sound file.
    std::vector<std::string> errors;

    std::optional<std::string> ContextValue(std::string_view key) const;
    std::optional<std::string> SimValue(std::string_view key) const;
    const Family* FindFamily(uint32_t number) const;
};

BoardText ParseBoardText(std::string_view text);

// The whole file, nothing when it cannot be read.
std::optional<std::string> ReadBoardFile(const std::string& path);

// Whether two keys are the same in any case.
bool SameKey(std::string_view one, std::string_view other);

// The value of the key in any case, the first of that key.
std::optional<std::string> FindSetting(const Settings& settings, std::string_view key);

}  // namespace PylBoard
