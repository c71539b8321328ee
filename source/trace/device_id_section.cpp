#include "device_id_section.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "platform_log.h"
#include "section_text.h"
#include "uEnvironment.h"

namespace EvxTrace {
namespace ConfigFile {

namespace {

constexpr const char* kSectionName = "DEVID";
constexpr std::uint32_t kSectionVersion = 1;
constexpr const char* kLoadFunction = "EvxTrace::ConfigFile::ChipIdLookup_t::Load";
constexpr const char* kSaveFunction = "EvxTrace::ConfigFile::ChipIdLookup_t::Save";
constexpr const char* kInputFunction = "EvxTrace::ConfigFile::ChipIdLookup_t::InputData";

std::string Hex(std::uint32_t value)
{
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

// The hexadecimal number after the first "0x" of the text, else nothing.
bool HexAfterPrefix(const std::string& text, std::uint32_t& value)
{
    const std::size_t prefix = text.find("0x");
    if (prefix == std::string::npos) {
        return false;
    }
    value = static_cast<std::uint32_t>(std::strtoul(text.c_str() + prefix + 2, nullptr, 16));
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> items;
    std::istringstream stream(text);
    std::string item;
    while (std::getline(stream, item, separator)) {
        items.push_back(item);
    }
    return items;
}

std::string Trimmed(std::string text)
{
    TrimBlanks(text);
    return text;
}

// Splits an item at its first '$'; false without one.
bool SplitAtDollar(const std::string& item, std::string& before, std::string& after)
{
    const std::size_t dollar = item.find('$');
    if (dollar == std::string::npos) {
        return false;
    }
    before = Trimmed(item.substr(0, dollar));
    after = Trimmed(item.substr(dollar + 1));
    return true;
}

bool AllDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// What the reader gathers before it fills the record.
struct ParseState {
    std::string emulator = "Unknown";
    std::string port = "Unknown";
    std::map<std::string, DeviceEntry_t> devices;
    std::vector<std::string> deviceOrder;
    std::map<std::string, ProcessorEntry_t> processors;
    std::vector<std::string> processorOrder;
    std::map<std::string, std::string> outFiles;
    std::map<std::string, std::uint32_t> traceIds;

    void DeviceIds(const std::string& value)
    {
        if (!devices.empty()) {
            return;
        }
        unsigned taken = 0;
        for (const std::string& item : Split(value, ',')) {
            std::uint32_t id = 0;
            if (HexAfterPrefix(Trimmed(item), id) && id != 0) {
                const std::string placeholder = std::to_string(taken++);
                devices[placeholder] = {placeholder, id};
                deviceOrder.push_back(placeholder);
            }
        }
    }

    void DeviceMap(const std::string& value)
    {
        devices.clear();
        deviceOrder.clear();
        for (const std::string& item : Split(value, '~')) {
            std::string name, rest;
            std::uint32_t id = 0;
            if (SplitAtDollar(Trimmed(item), name, rest) && HexAfterPrefix(rest, id) && id != 0) {
                devices[name] = {name, id};
                deviceOrder.push_back(name);
            }
        }
    }

    void DeviceInfo(const std::string& value)
    {
        for (const std::string& item : Split(value, '~')) {
            std::vector<std::string> fields = Split(Trimmed(item), '$');
            if (fields.size() < 2) {
                continue;
            }
            fields.resize(3);
            for (std::string& field : fields) {
                TrimBlanks(field);
            }
            const std::uint32_t id = fields[0].find("0x") != std::string::npos
                                         ? static_cast<std::uint32_t>(std::strtoul(fields[0].c_str() + 2, nullptr, 16))
                                         : 0;
            const std::string& name = fields[1];
            if (id == 0 || name.empty()) {
                continue;
            }
            std::size_t cut = name.find('/');
            if (cut == std::string::npos) {
                cut = name.find('\\');
            }
            ProcessorEntry_t& processor = processors[name];
            processor.processorName = name;
            processor.deviceName = cut != std::string::npos ? name.substr(0, cut) : "0";
            processor.processorText = fields[2];
            processor.processorId = id;
            processorOrder.push_back(name);
        }
    }

    void ProcessorIndexes(const std::string& value)
    {
        for (const std::string& item : Split(value, '~')) {
            std::string name, rest;
            if (!SplitAtDollar(Trimmed(item), name, rest)) {
                continue;
            }
            std::uint32_t index = 0;
            for (std::size_t i = 0; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
                index = index * 10 + static_cast<std::uint32_t>(rest[i] - '0');
            }
            const auto processor = processors.find(name);
            if (processor != processors.end()) {
                processor->second.processorIndex = index;
            }
        }
    }

    void OutFiles(const std::string& value)
    {
        for (const std::string& item : Split(value, '~')) {
            std::string name, file;
            if (SplitAtDollar(Trimmed(item), name, file) && !name.empty() && !file.empty()) {
                outFiles[name] = file;
            }
        }
    }

    void TraceIds(const std::string& value)
    {
        for (const std::string& item : Split(value, '~')) {
            std::string id, name;
            if (!SplitAtDollar(Trimmed(item), id, name)) {
                continue;
            }
            std::uint32_t traceId = 0;
            HexAfterPrefix(id, traceId);
            traceIds[name] = traceId;
        }
    }

    // Out files and trace ids of listed processors, then device names for
    // the placeholders of DEVICEID, taken from the processors.
    void Finish()
    {
        for (const auto& [name, file] : outFiles) {
            const auto processor = processors.find(name);
            if (processor != processors.end()) {
                processor->second.outFile = file;
            }
        }
        for (const auto& [name, traceId] : traceIds) {
            const auto processor = processors.find(name);
            if (processor != processors.end()) {
                processor->second.traceId = traceId;
            }
        }
        for (std::string& name : deviceOrder) {
            if (!AllDigits(name)) {
                continue;
            }
            for (const std::string& processorName : processorOrder) {
                const std::string& deviceName = processors[processorName].deviceName;
                if (devices.count(deviceName) == 0) {
                    DeviceEntry_t entry = devices[name];
                    devices.erase(name);
                    entry.deviceName = deviceName;
                    devices[deviceName] = entry;
                    name = deviceName;
                    break;
                }
            }
        }
    }
};

}  // namespace

void TrimBlanks(std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(" \t") + 1);
    text.erase(0, first);
}

void ChipIdLookup_t::OutputData(std::ostream& text, std::uint32_t /*version*/, const DeviceIdRecord_t& record)
{
    text << "EMU=" << record.emulator << "\n";
    text << "PORT=" << record.port << "\n";
    text << "DEVICEID=";
    for (std::size_t i = 0; i < record.devices.size(); ++i) {
        text << (i > 0 ? "," : "") << Hex(record.devices[i].deviceId);
    }
    text << "\nDEVICEMAP=";
    for (const DeviceEntry_t& device : record.devices) {
        text << device.deviceName << "$" << Hex(device.deviceId) << "~";
    }
    text << "\nDEVINFO=";
    for (const ProcessorEntry_t& processor : record.processors) {
        text << Hex(processor.processorId) << "$" << processor.processorName << "$" << processor.processorText << "~";
    }
    text << "\nOUTFILES=";
    for (const ProcessorEntry_t& processor : record.processors) {
        if (!processor.outFile.empty()) {
            text << processor.processorName << "$" << processor.outFile << "~";
        }
    }
    text << "\nTRACEID=";
    for (const ProcessorEntry_t& processor : record.processors) {
        text << Hex(processor.traceId) << "$" << processor.processorName << "~";
    }
    text << "\nPROCMAP=";
    for (const ProcessorEntry_t& processor : record.processors) {
        text << processor.processorName << "$" << processor.processorIndex << "$~";
    }
    text << "\n";
}

void ChipIdLookup_t::InputData(std::istream& text, std::uint32_t /*version*/, DeviceIdRecord_t& record)
{
    ParseState state;
    std::string line;
    while (std::getline(text, line)) {
        TrimBlanks(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kInputFunction, "Line does not match syntax, ignoring: %s", line.c_str());
            continue;
        }
        const std::string key = Trimmed(line.substr(0, equals));
        const std::string value = Trimmed(line.substr(equals + 1));
        if (key.empty() || value.empty()) {
            continue;
        }
        if (key == "EMU") {
            state.emulator = value;
        } else if (key == "PORT") {
            state.port = value;
        } else if (key == "DEVICEID") {
            state.DeviceIds(value);
        } else if (key == "DEVICEMAP") {
            state.DeviceMap(value);
        } else if (key == "DEVINFO") {
            state.DeviceInfo(value);
        } else if (key == "PROCMAP") {
            state.ProcessorIndexes(value);
        } else if (key == "OUTFILES") {
            state.OutFiles(value);
        } else if (key == "TRACEID") {
            state.TraceIds(value);
        } else {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kInputFunction, "Unrecognized keyword in data section: %s", key.c_str());
        }
    }
    state.Finish();
    record.emulator = state.emulator;
    record.port = state.port;
    for (const std::string& name : state.deviceOrder) {
        record.devices.push_back(state.devices[name]);
    }
    for (const std::string& name : state.processorOrder) {
        record.processors.push_back(state.processors[name]);
    }
}

std::string ChipIdLookup_t::DimPath() const
{
    return FileInFolder("QX_TRACE_LOGGING_DIR", QX_KEL::uEnvironment::GetTraceLoggingDirectory, path_ + ".dim");
}

bool ChipIdLookup_t::Save(const DeviceIdRecord_t& record, std::string& errorText) const
{
    PLATFORM_LOG_ENTRY(kSaveFunction);
    std::ostringstream buffer;
    OutputData(buffer, kSectionVersion, record);
    const std::string text = buffer.str();
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kSaveFunction, "Saving Device Identifer data: %s ", text.c_str());
    bool saved = false;
    if (fileType_ == 0) {
        saved = WriteSectionText(path_, kSectionName, kSectionVersion, text, errorText);
    } else if (fileType_ == 4) {
        const std::string path = DimPath();
        saved = WritePlainFile(path, text);
        if (!saved) {
            errorText = "Failed to open " + path + " for writing";
        }
    } else {
        errorText = "Invalid file type for writing Device Configuration";
    }
    if (!saved) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kSaveFunction, "%s", errorText.c_str());
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kSaveFunction, "%s", saved ? "true" : "false");
    return saved;
}

bool ChipIdLookup_t::Load(DeviceIdRecord_t& record, std::string& errorText) const
{
    std::string text;
    if (fileType_ == 0) {
        if (!ReadSectionText(path_, kSectionName, kSectionVersion, text, errorText, kLoadFunction)) {
            return false;
        }
    } else if (fileType_ == 4) {
        const std::string path = DimPath();
        if (!ReadWholeFile(path, text)) {
            errorText = "Failed to open file " + path;
            return false;
        }
    } else {
        errorText = "File type is not supported";
        return false;
    }
    std::istringstream lines(text);
    InputData(lines, kSectionVersion, record);
    return true;
}

}  // namespace ConfigFile
}  // namespace EvxTrace
