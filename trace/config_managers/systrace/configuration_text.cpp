#include "configuration_text.h"

#include <istream>

#include "config_manager_log.h"
#include "uLogManager.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kSeparators = " =\r\n\t";
constexpr const char* kRecordLineStart = "{type";

bool StartsWith(const std::string& text, const char* start)
{
    return text.rfind(start, 0) == 0;
}

// The token from `position` on, moving past it; empty when none is left.
std::string NextToken(const std::string& line, std::string::size_type& position)
{
    const std::string::size_type start = line.find_first_not_of(kSeparators, position);
    if (start == std::string::npos) {
        position = line.size();
        return std::string();
    }
    const std::string::size_type end = line.find_first_of(kSeparators, start);
    position = end == std::string::npos ? line.size() : end;
    return line.substr(start, position - start);
}

bool ExtractValue(const std::string& key, const std::string& value, StmTraceSettings& settings)
{
    LogConfigManagerMessage("STM Device DCM: ExtractValue: name=\"%s\", value=\"%s\"", key.c_str(), value.c_str());
    if (ApplyValueText(settings, key, value)) {
        return true;
    }
    LogConfigManagerError("STM Device DCM: extracting fail: name = %s, value = %s", key.c_str(), value.c_str());
    return false;
}

}  // namespace

bool ParseLine(const std::string& line, StmTraceSettings& settings)
{
    std::string::size_type position = 0;
    const std::string key = NextToken(line, position);
    const std::string value = NextToken(line, position);
    if (key.empty() || value.empty()) {
        return false;
    }
    return ExtractValue(key, value, settings);
}

void AppendRecordLine(std::string& usecaseText, const std::string& line)
{
    if (line.empty()) {
        return;
    }
    usecaseText += line[0];
    usecaseText += '\n';
    const std::string pieces = line.size() > 2 ? line.substr(1, line.size() - 2) : std::string();
    std::string::size_type start = 0;
    while (start <= pieces.size()) {
        std::string::size_type comma = pieces.find(',', start);
        if (comma == std::string::npos) {
            comma = pieces.size();
        }
        if (comma > start) {
            usecaseText.append(pieces, start, comma - start);
            usecaseText += '\n';
        }
        start = comma + 1;
    }
    usecaseText += "}\n";
}

bool ReadConfigurationText(std::istream& text, StmTraceSettings& settings, std::string& usecaseText)
{
    bool allKeysRead = true;
    bool stopped = false;
    std::string line;
    while (std::getline(text, line)) {
        if (StartsWith(line, kRecordLineStart)) {
            AppendRecordLine(usecaseText, line);
            continue;
        }
        if (StartsWith(line, "{")) {
            stopped = true;
            break;
        }
        if (!ParseLine(line, settings)) {
            allKeysRead = false;
            stopped = true;
            break;
        }
    }
    if (!stopped) {
        line.clear();
    }
    if (usecaseText.empty()) {
        usecaseText = line + '\n';
        while (std::getline(text, line)) {
            usecaseText += line;
            usecaseText += '\n';
        }
    }
    return allKeysRead;
}

std::string FormatConfigurationText(const StmTraceSettings& settings, const UsecaseRecord& statistics,
                                    const BWUsecaseRecord& busWatch, const PMIUsecaseRecord& powerClock)
{
    std::string text = FormatKeyLines(settings);
    if (QX_KEL::uLogManager::Instance().Level() >= 3) {
        LogConfigManagerMessage("OutputParametersToBuffer is done.");
    }
    statistics.Print(text);
    busWatch.Print(text);
    powerClock.Print(text);
    return text;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
