#include "config_sections.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "TdfFile.h"
#include "device_id_section.h"
#include "platform_log.h"
#include "section_text.h"
#include "trace_header.h"
#include "uEnvironment.h"

namespace EvxTrace {
namespace ConfigFile {

namespace {

constexpr const char* kConfigLoadFunction = "EvxTrace::ConfigFile::DeviceConfig_t::Load";
constexpr const char* kConfigSaveFunction = "EvxTrace::ConfigFile::DeviceConfig_t::Save";
constexpr const char* kDecodeLoadFunction = "EvxTrace::ConfigFile::TraceDecode_t::Load";
constexpr const char* kDecodeSaveFunction = "EvxTrace::ConfigFile::TraceDecode_t::Save";
constexpr const char* kDecodeInputFunction = "EvxTrace::ConfigFile::TraceDecode_t::InputValues";
constexpr const char* kDecodeSection = "QXDecode";
constexpr std::uint32_t kDecodeVersion = 1;
constexpr int kLargestCode = 7;

struct SectionId {
    const char* name;
    std::uint32_t version;
};

// The section of a configuration type; false for a type without one.
bool ConfigSection(std::uint32_t configType, SectionId& section)
{
    static const SectionId sections[] = {{"ARMDCM", 1}, {"EVXCONFIG", 2}, {"SYSSTREAMDECODERINFO", 1}};
    if (configType >= sizeof(sections) / sizeof(sections[0])) {
        return false;
    }
    section = sections[configType];
    return true;
}

bool Fail(std::string& errorText, const std::string& text, const char* function)
{
    errorText = text;
    PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "%s", text.c_str());
    return false;
}

// A decimal number, read up to the first character that is not part of one.
long long DecimalPrefix(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

void DeviceConfig_t::InputSetting(std::string line, DeviceConfigSettings_t& settings)
{
    TrimBlanks(line);
    if (line.empty() || line[0] == '#' || line[0] == '{') {
        return;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return;
    }
    std::string name = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    TrimBlanks(name);
    TrimBlanks(value);
    if (!name.empty() && !value.empty()) {
        settings[name] = value;
    }
}

void DeviceConfig_t::InputSettings(std::istream& text, DeviceConfigSettings_t& settings)
{
    std::string line;
    while (std::getline(text, line)) {
        InputSetting(line, settings);
    }
}

void DeviceConfig_t::OutputSettings(std::ostream& text, const DeviceConfigSettings_t& settings)
{
    for (const auto& [name, value] : settings) {
        text << name << "=" << value << "\n";
    }
}

bool DeviceConfig_t::Load(DeviceConfigSettings_t& settings, std::string& errorText) const
{
    std::string text;
    if (fileType_ == kFormattedCompressed) {
        if (!TdfFile::IsTdfFile(path_.c_str())) {
            return Fail(errorText, "Bad TDF file", kConfigLoadFunction);
        }
        SectionId section{};
        if (!ConfigSection(configType_, section)) {
            return Fail(errorText, "Bad configuration type.", kConfigLoadFunction);
        }
        if (!ReadSectionText(path_, section.name, section.version, text, errorText, kConfigLoadFunction)) {
            return false;
        }
    } else if (fileType_ == kFormattedUncompressed || fileType_ == kConfigSettings) {
        const std::string path =
            FileInFolder("QX_TRACE_SETTINGS_DIR", QX_KEL::uEnvironment::GetTraceSettingsDirectory, path_);
        if (!ReadWholeFile(path, text)) {
            errorText = "Failed to open file " + path;
            return false;
        }
    } else {
        errorText = "File type is not supported";
        return false;
    }
    std::istringstream lines(text);
    InputSettings(lines, settings);
    return true;
}

bool DeviceConfig_t::Save(const DeviceConfigSettings_t& settings, std::string& errorText) const
{
    PLATFORM_LOG_ENTRY(kConfigSaveFunction);
    std::ostringstream buffer;
    OutputSettings(buffer, settings);
    const std::string text = buffer.str();
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kConfigSaveFunction, "Saving Device Config data to file %s\n: %s ",
                 path_.c_str(), text.c_str());
    bool saved = false;
    SectionId section{};
    if (fileType_ == kFormattedUncompressed || fileType_ == kUnformattedCompressed || fileType_ == kConfigSettings) {
        saved = WritePlainFile(path_, text);
        if (!saved) {
            errorText = "Error opening file " + path_ + " for writing";
        }
    } else if (fileType_ != kFormattedCompressed) {
        errorText = "File type is not supported";
    } else if (!TdfFile::IsTdfFile(path_.c_str())) {
        errorText = "Bad TDF file";
    } else if (!ConfigSection(configType_, section)) {
        errorText = "Bad configuration type.";
    } else {
        saved = WriteSectionText(path_, section.name, section.version, text, errorText);
    }
    if (!saved) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kConfigSaveFunction, "%s", errorText.c_str());
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kConfigSaveFunction, "%s", saved ? "true" : "false");
    return saved;
}

void TraceDecode_t::InputValues(std::istream& text, TraceDecodeInfo_t& info)
{
    std::string line;
    while (std::getline(text, line)) {
        TrimBlanks(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::size_t equals = line.find('=');
        std::string name = equals != std::string::npos ? line.substr(0, equals) : std::string();
        std::string value = equals != std::string::npos ? line.substr(equals + 1) : std::string();
        TrimBlanks(name);
        TrimBlanks(value);
        if (name.empty() || value.empty()) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kDecodeInputFunction, "Bad syntax: %s", line.c_str());
            continue;
        }
        if (name == "DECODER") {
            info.decoderName = value;
        } else if (name == "DATA_TYPE" || name == "DATA_FORMAT") {
            const long long code = DecimalPrefix(value);
            const bool known = code >= 0 && code <= kLargestCode;
            if (!known) {
                const int shown = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, code)));
                PLATFORM_LOG(PLATFORM_LOG_ERROR, kDecodeInputFunction,
                             name == "DATA_TYPE" ? "Unrecognized data type: %d" : "Unrecognized data format: %d",
                             shown);
            }
            (name == "DATA_TYPE" ? info.dataType : info.dataFormat) = known ? static_cast<int>(code) : 0;
        } else if (name == "ATBID") {
            info.atbId = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kDecodeInputFunction, "Unrecognized name: %s", name.c_str());
        }
    }
}

void TraceDecode_t::OutputValues(std::ostream& text, const TraceDecodeInfo_t& info)
{
    text << "DECODER=" << info.decoderName << "\n"
         << "DATA_TYPE=" << info.dataType << "\n"
         << "DATA_FORMAT=" << info.dataFormat << "\n"
         << "ATBID=" << info.atbId << "\n";
}

bool TraceDecode_t::Load(TraceDecodeInfo_t& info, std::string& errorText) const
{
    if (fileType_ != kFormattedCompressed) {
        errorText = "File type is not supported";
        return false;
    }
    std::string text;
    if (!ReadSectionText(path_, kDecodeSection, kDecodeVersion, text, errorText, kDecodeLoadFunction)) {
        return false;
    }
    std::istringstream lines(text);
    InputValues(lines, info);
    return true;
}

bool TraceDecode_t::Save(const TraceDecodeInfo_t& info, std::string& errorText) const
{
    PLATFORM_LOG_ENTRY(kDecodeSaveFunction);
    std::ostringstream buffer;
    OutputValues(buffer, info);
    const std::string text = buffer.str();
    bool saved = false;
    if (fileType_ == kUnformattedCompressed) {
        saved = WritePlainFile(path_, text);
        if (!saved) {
            errorText = "Error opening file " + path_ + " for writing";
        }
    } else if (fileType_ != kFormattedCompressed) {
        errorText = "File type is not supported";
    } else if (!TdfFile::IsTdfFile(path_.c_str())) {
        Fail(errorText, "Bad TDF file", kDecodeSaveFunction);
    } else {
        saved = WriteSectionText(path_, kDecodeSection, kDecodeVersion, text, errorText);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kDecodeSaveFunction, "%s", saved ? "true" : "false");
    return saved;
}

}  // namespace ConfigFile
}  // namespace EvxTrace
