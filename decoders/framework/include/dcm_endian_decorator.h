// A configuration manager that answers the target's byte order from the
// program image: decoders whose image reader knows the byte order wrap the
// host's manager in it, so that "TargetEndianity" follows the image and
// every other question goes to the host's manager unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "device_config_manager.h"

namespace Qx {
namespace Kel {
namespace Trace {

class DCMWithEndianDecorator : public CDeviceConfigManager {
public:
    // `wrapped` is borrowed; `byteOrder` (the image's byte-order byte, null
    // when the image gave none) is copied.
    DCMWithEndianDecorator(CDeviceConfigManager* wrapped, const std::uint8_t* byteOrder);

    void SetDeviceConfigEvents(CDeviceConfigEvents* events) override;
    bool GetCpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName) override;
    bool LoadConfigurationLive() override;
    bool LoadConfiguration(const std::string& file, std::int32_t kind) override;
    bool SaveConfiguration(const std::string& file, std::int32_t kind) override;
    // With a byte-order byte, "TargetEndianity" is answered here: a number,
    // 1 (little-endian) for byte 0, else 0.
    bool GetProperty(const std::string& key, TracePropertyValue& value) override;
    bool GetOutFile(const std::string& cpuName, std::string& path) override;
    std::string GetLastError() override;
    bool SetTraceProperty(const std::string& name, const TracePropertyValue& value) override;

private:
    CDeviceConfigManager* wrapped_;
    std::optional<std::uint8_t> byteOrder_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
