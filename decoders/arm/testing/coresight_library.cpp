/*
 * Opens a decoder library on a CoreSight byte stream for tests. The constructor fills the device
 * lookup and the configuration manager first, then passes them with the stream source and program
 * image to the host, which returns the decoder. AddColumns works on that decoder and finds columns
 * by name.
 */
#include "arm_trace_testing/coresight_library.h"

#include <cstdio>

#include "host_cpu_ids.h"

namespace ArmTraceTesting {

CoresightLibrary::CoresightLibrary(const std::vector<std::uint8_t>& stream, Protocol protocol, bool cycleCounting,
                                   std::uint32_t blockBytes, const std::string& library)
    : source_(stream, blockBytes), host_(library)
{
    using Qx::Kel::Trace::HostCpuId::kCortexA53;
    char atbId[16];
    // The id is passed as hexadecimal digits without a prefix.
    std::snprintf(atbId, sizeof(atbId), "%x", kTraceId);
    lookup_.AddDevice(cpuName_).SetCharacteristic("DEV_CHAR_ATB_ID", atbId);
    manager_.SetCpu(kCortexA53, 0, cpuName_);
    for (const auto& [key, value] : CoresightSettings(protocol, cycleCounting)) {
        manager_.SetTraceProperty(key, TracePropertyValue{TracePropertyValue::kNumber, "", value});
    }
    // The setup carries addresses of members, the CPU name's characters included, so these members
    // must not be replaced while the decoder may use them.
    DecoderTesting::DecoderSetup setup;
    setup.cpu.name = cpuName_.c_str();
    setup.cpu.cpuId = kCortexA53;
    setup.dataSource = &source_;
    setup.programData = &image_;
    setup.lookup = &lookup_;
    setup.configManager = &manager_;
    decoder_ = &host_.Open(setup);
}

std::vector<int> CoresightLibrary::AddColumns(const std::vector<std::string>& names)
{
    int count = 0;
    decoder_->GetNumberOfColumns(&count);
    std::vector<int> added;
    for (const std::string& wanted : names) {
        // The search does not stop at a match, so columns sharing a name are all added; an unknown
        // name adds nothing, and the result can then be shorter than names.
        for (int column = 0; column < count; ++column) {
            int inputCode = 0, bitSize = 0;
            bool text = false;
            std::string name, shortName, description;
            decoder_->GetColumnInfo(column, &inputCode, &bitSize, &text, name, shortName, description);
            if (name == wanted) {
                decoder_->AddColumn(column, name == "Trace Status");
                added.push_back(column);
            }
        }
    }
    return added;
}

}  // namespace ArmTraceTesting
