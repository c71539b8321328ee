// A channel driver whose attributes a test scripts: per attribute name a type
// and a value text, or a throw. Every other operation does nothing (the
// counts and texts are empty). The EMUCD stand-in hands such drivers out, and
// so does the test double of the pipe factory.
//
// GetAttribute of a name the script does not know, or of a null name, throws
// Qx::Kel::Lumen::lumenToolsError, as a receiver's driver does; a module
// that includes this header links the error class.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "lumenToolsError.h"
#include "receiver_plugin.h"

namespace EMUCDTesting {

struct AttributeAnswer {
    std::int32_t type = 0;
    std::string value;
    // The query throws instead of answering.
    bool throws = false;
};

class ScriptedChannelDriver : public Qx::Kel::Trace::CChannelDriver {
public:
    explicit ScriptedChannelDriver(std::string cpuName) : cpuName_(std::move(cpuName)) {}

    void SetAnswer(const std::string& name, const AttributeAnswer& answer) { answers_[name] = answer; }

    void GetAttribute(const char* name, Qx::Kel::Trace::TraceAttribute& attribute) override
    {
        using Qx::Kel::Lumen::lumenToolsError;
        const auto answer = name != nullptr ? answers_.find(name) : answers_.end();
        if (answer == answers_.end()) {
            throw lumenToolsError("Unknown channel attribute", lumenToolsError::Error);
        }
        if (answer->second.throws) {
            throw lumenToolsError("Channel attribute cannot be read", lumenToolsError::Error);
        }
        attribute.name = answer->first.c_str();
        attribute.type = answer->second.type;
        attribute.value = answer->second.value.c_str();
    }

    bool GetUserConfiguration() override { return false; }
    void SetConfiguration(const char* /*settingsPath*/) override {}
    void StartRecording(std::uint8_t /*flag*/) override {}
    void StopRecording() override {}
    void ResumeRecording() override {}
    void SaveFile(std::string /*fileName*/, std::int32_t /*fileType*/) override {}
    void LoadFile(std::string /*fileName*/, std::uint32_t /*reserved*/, std::int32_t /*fileType*/) override {}
    void SeekReadTraceData(std::uint32_t /*firstSample*/, std::uint32_t /*sampleCount*/, std::uint64_t* /*buffer*/,
                           std::uint32_t* samplesRead) override
    {
        if (samplesRead != nullptr) {
            *samplesRead = 0;
        }
    }
    std::uint32_t GetNumSamples() override { return 0; }
    const char* CpuName() override { return cpuName_.c_str(); }
    void GetChannelStatus(Qx::Kel::Trace::ChannelStatus& status) override { status = {}; }
    std::string GetTODStamp(std::int32_t /*value*/, std::uintptr_t /*reserved*/) override { return std::string(); }

private:
    std::string cpuName_;
    std::map<std::string, AttributeAnswer> answers_;
};

}  // namespace EMUCDTesting
