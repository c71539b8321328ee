// The device configuration settings and the decoder settings of a recorded
// trace. Settings are NAME=value lines, kept in one of the configuration
// sections of the trace data file or in a settings file; the decoder
// settings are four lines in the "QXDecode" section or a plain file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>

namespace EvxTrace {
namespace ConfigFile {

// Setting name to value, in byte order of the names.
using DeviceConfigSettings_t = std::map<std::string, std::string>;

// The configuration section of a kind of trace in a trace data file.
enum ConfigType : std::uint32_t {
    kArmConfig = 0,           // "ARMDCM" version 1
    kDspConfig = 1,           // "EVXCONFIG" version 2
    kSystemTraceConfig = 2,   // "SYSSTREAMDECODERINFO" version 1
    kMicroTraceBufferConfig = 3,  // no section; settings files only
};

class DeviceConfig_t {
public:
    DeviceConfig_t(std::string path, std::uint32_t fileType, std::uint32_t configType)
        : path_(std::move(path)), fileType_(fileType), configType_(configType)
    {
    }

    // Merges the settings of the section or file into the record. File type
    // 0 reads the section of the configuration type; 1 and 4 the file of
    // that name in the trace settings folder.
    bool Load(DeviceConfigSettings_t& settings, std::string& errorText) const;
    // File type 0 appends the section; 1, 2 and 4 write exactly the path.
    bool Save(const DeviceConfigSettings_t& settings, std::string& errorText) const;

    static void InputSettings(std::istream& text, DeviceConfigSettings_t& settings);
    static void InputSetting(std::string line, DeviceConfigSettings_t& settings);
    static void OutputSettings(std::ostream& text, const DeviceConfigSettings_t& settings);

private:
    std::string path_;
    std::uint32_t fileType_;
    std::uint32_t configType_;
};

struct TraceDecodeInfo_t {
    std::string decoderName;
    // Codes 0 to 7 of the route's decode information.
    int dataType = 0;
    int dataFormat = 0;
    std::uint32_t atbId = 0;
};

// The decoder settings: file type 0 is section "QXDecode" version 1 of the
// trace data file, type 2 (save only) a plain file at the path.
class TraceDecode_t {
public:
    TraceDecode_t(std::string path, std::uint32_t fileType) : path_(std::move(path)), fileType_(fileType) {}

    bool Load(TraceDecodeInfo_t& info, std::string& errorText) const;
    bool Save(const TraceDecodeInfo_t& info, std::string& errorText) const;

    // A line the reader does not understand is logged and leaves the record.
    static void InputValues(std::istream& text, TraceDecodeInfo_t& info);
    static void OutputValues(std::ostream& text, const TraceDecodeInfo_t& info);

private:
    std::string path_;
    std::uint32_t fileType_;
};

using DspStreamDecoder_t = TraceDecode_t;

}  // namespace ConfigFile
}  // namespace EvxTrace
