// The device identifier of a recorded trace: the emulator and port, the
// devices (boards) with their ids and the processors with their ids, trace
// ids, indexes and program files. It is kept as a "DEVID" section of the
// trace data file or as a ".dim" file in the trace logging folder, in a text
// of KEY=value lines.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace EvxTrace {
namespace ConfigFile {

struct DeviceEntry_t {
    std::string deviceName;
    std::uint32_t deviceId = 0;
};

struct ProcessorEntry_t {
    // The device name, '/', the CPU name.
    std::string processorName;
    // The part of the processor name before its first '/'.
    std::string deviceName;
    std::string processorText;
    std::uint32_t processorId = 0;
    std::uint32_t traceId = 0;
    // Index among the processors of the same processor id.
    std::uint32_t processorIndex = 0;
    std::string outFile;
};

struct DeviceIdRecord_t {
    std::string emulator;
    std::string port;
    std::vector<ProcessorEntry_t> processors;
    std::vector<DeviceEntry_t> devices;
};

// Removes leading and trailing blanks and tabs in place.
void TrimBlanks(std::string& text);

// Saves and loads the device identifier: file type 0 is the trace data file
// at the path (section "DEVID" version 1), type 4 the file "<text>.dim" in
// the trace logging folder.
class ChipIdLookup_t {
public:
    ChipIdLookup_t(std::string path, std::uint32_t fileType) : path_(std::move(path)), fileType_(fileType) {}

    bool Save(const DeviceIdRecord_t& record, std::string& errorText) const;
    // Appends what the text holds to the record's lists; a failed load
    // leaves the record untouched.
    bool Load(DeviceIdRecord_t& record, std::string& errorText) const;

    // The text's reader and writer; the version does not change the format.
    static void InputData(std::istream& text, std::uint32_t version, DeviceIdRecord_t& record);
    static void OutputData(std::ostream& text, std::uint32_t version, const DeviceIdRecord_t& record);

private:
    // The ".dim" file of type 4.
    std::string DimPath() const;

    std::string path_;
    std::uint32_t fileType_;
};

}  // namespace ConfigFile
}  // namespace EvxTrace
