/*
 * Looks up a processor's record in the host's device database by name and converts the database's
 * hexadecimal text to numbers.
 */
#include "device_record.h"

#include <cstdio>

namespace LumenArm {

namespace {

constexpr uint32_t kProcessorNameBytes = 260;

}  // namespace

Qx::Kel::Trace::DeviceRecord* FindProcessorRecord(Qx::Kel::Lumen::ProcessorInfo* cpu,
                                                  Qx::Kel::Trace::DeviceDatabase* devices)
{
    if (cpu == nullptr || devices == nullptr) {
        return nullptr;
    }
    char name[kProcessorNameBytes] = {};
    cpu->GetName(name, sizeof name);
    // Keeps the text terminated even if GetName fills all 260 bytes.
    name[sizeof name - 1] = '\0';

    std::string ignored;
    devices->QueryDevice(ignored, name, 0);
    return devices->FindDevice(name);
}

uint32_t ParseHex(const std::string& text)
{
    unsigned int value = 0;
    // With no hexadecimal digits to read, sscanf leaves value at 0.
    std::sscanf(text.c_str(), "%x", &value);
    return value;
}

}  // namespace LumenArm
