#include "probe_settings.h"

#include <cctype>
#include <fstream>

namespace EvxTrace {

namespace {

struct ProbeSettings {
    std::string driver;
    std::string probe;
    std::string port;
    std::string jtagMode;
    bool fourPin = false;  // set by the first "dts_usage=enable" of the file
};

// Probe models by the driver text they are found in, first match wins.
struct ProbeModel {
    const char* driverPart;
    const char* probe;
};

const ProbeModel kScanDrivers[] = {
    {"pylnxx", "PYLN"},
    {"pylhv2", "PYLHV2"},
    {"pylh", "PYLH"},
};

const ProbeModel kBoardDrivers[] = {
    {"pyl_serdes_io", "PYLM"},
    {"pyll_io", "PYLL"},
};

template <std::size_t N>
const char* ProbeModelOf(const std::string& driver, const ProbeModel (&models)[N])
{
    for (const ProbeModel& model : models) {
        if (driver.find(model.driverPart) != std::string::npos) {
            return model.probe;
        }
    }
    return "UNKNOWN";
}

enum class Match { Contains, Is };

// One row of a section: a line that contains (or is) the pattern, while the
// four-pin flag allows it, is applied with the text after the pattern.
struct SettingRule {
    const char* section;
    Match match;
    const char* pattern;
    bool (*allowed)(const ProbeSettings&);
    void (*apply)(ProbeSettings&, const std::string& rest);
};

bool Always(const ProbeSettings&)
{
    return true;
}

const SettingRule kSettingRules[] = {
    {"$scanlib", Match::Contains, "ecom_drvr=", Always,
     [](ProbeSettings& settings, const std::string& rest) {
         settings.driver = rest.substr(0, rest.find(".out"));
         settings.probe = ProbeModelOf(settings.driver, kScanDrivers);
     }},
    {"$scanlib", Match::Contains, "ecom_port=", Always,
     [](ProbeSettings& settings, const std::string& rest) { settings.port = rest; }},
    {"$brdk", Match::Contains, "pod_drvr=", Always,
     [](ProbeSettings& settings, const std::string& rest) {
         settings.driver = rest.substr(0, rest.rfind('.'));
         settings.probe = ProbeModelOf(settings.driver, kBoardDrivers);
     }},
    {"$brdk", Match::Contains, "pod_port=", Always,
     [](ProbeSettings& settings, const std::string& rest) { settings.port = rest; }},
    {"$dot7", Match::Is, "dts_usage=enable", [](const ProbeSettings& settings) { return !settings.fourPin; },
     [](ProbeSettings& settings, const std::string&) {
         settings.jtagMode = "cJTAG-4pin";
         settings.fourPin = true;
     }},
    {"$dot7", Match::Is, "ts_pin_width=only_two", [](const ProbeSettings& settings) { return settings.fourPin; },
     [](ProbeSettings& settings, const std::string&) { settings.jtagMode = "cJTAG-2pin"; }},
    {"$swd", Match::Is, "swd_usage=enabled", Always,
     [](ProbeSettings& settings, const std::string&) { settings.jtagMode = "SWD"; }},
};

// Drops every white-space character and lower-cases the rest.
std::string Normalized(const std::string& line)
{
    std::string normalized;
    for (const char character : line) {
        const unsigned char code = static_cast<unsigned char>(character);
        if (!std::isspace(code)) {
            normalized += static_cast<char>(std::tolower(code));
        }
    }
    return normalized;
}

void ApplySetting(ProbeSettings& settings, const std::string& section, const std::string& line)
{
    for (const SettingRule& rule : kSettingRules) {
        if (section != rule.section || !rule.allowed(settings)) {
            continue;
        }
        const std::string::size_type found = rule.match == Match::Is ? (line == rule.pattern ? 0 : std::string::npos)
                                                                     : line.find(rule.pattern);
        if (found != std::string::npos) {
            rule.apply(settings, line.substr(found + std::char_traits<char>::length(rule.pattern)));
            return;
        }
    }
}

void DefaultIfEmpty(std::string& value, const char* fallback)
{
    if (value.empty()) {
        value = fallback;
    }
}

}  // namespace

void read_probe_settings(const std::string& path, std::string& driver, std::string& probe, std::string& port,
                         std::string& jtag_mode)
{
    ProbeSettings settings;
    std::ifstream file(path);
    std::string section;
    for (std::string line; std::getline(file, line);) {
        line = Normalized(line);
        if (line.empty() || line[0] == '#' || line[0] == '.') {
            continue;
        }
        if (line[0] == '$') {
            section = line;
        } else {
            ApplySetting(settings, section, line);
        }
    }
    DefaultIfEmpty(settings.jtagMode, "JTAG");
    DefaultIfEmpty(settings.driver, "pylh");
    DefaultIfEmpty(settings.probe, "PYLH");
    DefaultIfEmpty(settings.port, "0");
    driver = settings.driver;
    probe = settings.probe;
    port = settings.port;
    jtag_mode = settings.jtagMode;
}

}  // namespace EvxTrace
