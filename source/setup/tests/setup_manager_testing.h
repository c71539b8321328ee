// Test helpers that show the setup manager's tables as one line per record,
// so that a failed comparison shows every field.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "setup_manager.h"

namespace SetupManagerTesting {

inline std::string Describe(const EvxTrace::SetupManager_t::Device_t* device)
{
    if (device == nullptr) {
        return "none";
    }
    std::string taps;
    for (const std::string& tap : device->taps) {
        taps += (taps.empty() ? "" : ",") + tap;
    }
    return device->name + " taps=[" + taps + "] file=" + device->data_file + " driver=" + device->driver +
           " probe=" + device->probe + " port=" + device->port + " mode=" + device->jtag_mode;
}

inline std::string Describe(const EvxTrace::SetupManager_t::Processor_t* processor)
{
    if (processor == nullptr) {
        return "none";
    }
    char numbers[96];
    std::snprintf(numbers, sizeof(numbers), " id=0x%08x trace=0x%x address=0x%llx instance=%d",
                  static_cast<unsigned>(processor->processor_id), static_cast<unsigned>(processor->trace_device_id),
                  static_cast<unsigned long long>(processor->address), processor->instance);
    return processor->name + " device=" + processor->device + " parent=" + processor->parent + " tap=" +
           processor->tap + " router=" + processor->router + numbers;
}

// The keys of one table in index order, and that the index stops at the count.
inline std::vector<std::string> Keys(EvxTrace::SetupManager_t& manager, bool processors)
{
    const int32_t count = processors ? manager.GetProcessorCount() : manager.GetDeviceCount();
    std::vector<std::string> keys;
    for (int32_t index = 0; index < count; ++index) {
        const char* key = processors ? manager.GetProcessorName(index) : manager.GetDeviceName(index);
        keys.push_back(key != nullptr ? key : "null");
    }
    for (const int32_t outside : {-1, count}) {
        if ((processors ? manager.GetProcessorName(outside) : manager.GetDeviceName(outside)) != nullptr) {
            keys.push_back("index " + std::to_string(outside) + " gave a key");
        }
    }
    return keys;
}

}  // namespace SetupManagerTesting
