#include "decoder_testing/scripted_data_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace DecoderTesting {

using Qx::Kel::Trace::kDataSourceTextBytes;

namespace {

void CopyText(const std::string& text, char* buffer)
{
    std::snprintf(buffer, kDataSourceTextBytes, "%s", text.c_str());
}

}  // namespace

void ScriptedDataSource::SetRawDataColumn(std::uint32_t bitSize, std::string name, std::string description,
                                          std::string thirdText)
{
    bitSize_ = bitSize;
    texts_[0] = std::move(name);
    texts_[1] = std::move(description);
    texts_[2] = std::move(thirdText);
}

void ScriptedDataSource::Init(std::uint32_t packetBits, std::uint32_t traceId)
{
    Record("Init " + std::to_string(packetBits) + " " + std::to_string(traceId));
}

void ScriptedDataSource::AddBuffer(std::uint32_t streamSelector, std::vector<std::uint8_t> buffer)
{
    buffers_[streamSelector].push_back(std::move(buffer));
}

bool ScriptedDataSource::GetProperty(const std::string& name, TracePropertyValue& value)
{
    const auto property = properties_.find(name);
    if (property != properties_.end()) {
        value = property->second;
        return true;
    }
    if (name != "HierarchicalDecode" || !hierarchicalDecode_) {
        return false;
    }
    value.kind = 2;
    value.number = *hierarchicalDecode_;
    return true;
}

void ScriptedDataSource::SeekReadTraceData(std::uint32_t seekType, std::uint32_t seekValue, std::uint8_t* buffer,
                                           std::uint32_t bufferSize, std::uint32_t* bytesWritten,
                                           std::uint32_t streamSelector, std::uint32_t traceId)
{
    Record("SeekReadTraceData " + std::to_string(seekType) + " " + std::to_string(seekValue) + " " +
           std::to_string(streamSelector) + " " + std::to_string(traceId));
    *bytesWritten = 0;
    std::size_t& next = nextBuffer_[streamSelector];
    if (seekType == Qx::Kel::Trace::DataSeekStart || seekType == Qx::Kel::Trace::DataSeekPercentage) {
        next = 0;
    }
    const std::vector<std::vector<std::uint8_t>>& buffers = buffers_[streamSelector];
    if (next >= buffers.size()) {
        return;
    }
    const std::vector<std::uint8_t>& chosen = buffers[next++];
    const std::size_t bytes = std::min<std::size_t>(chosen.size(), bufferSize);
    std::copy(chosen.begin(), chosen.begin() + bytes, buffer);
    *bytesWritten = static_cast<std::uint32_t>(bytes);
}

void ScriptedDataSource::GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name,
                                        char* description, char* thirdText)
{
    *bitSize = bitSize_;
    *secondValue = 0;
    CopyText(texts_[0], name);
    CopyText(texts_[1], description);
    CopyText(texts_[2], thirdText);
}

void ScriptedDataSource::GetRawDataText(const void* rawValue, char* text)
{
    std::uint64_t value = 0;
    std::memcpy(&value, rawValue, sizeof(value));
    const auto known = rawTexts_.find(value);
    if (known != rawTexts_.end()) {
        CopyText(known->second, text);
    } else {
        std::snprintf(text, kDataSourceTextBytes, "status %llx", static_cast<unsigned long long>(value));
    }
}

void ScriptedDataSource::LoadFile(std::string fileName, std::uint64_t value, std::uint32_t fileType)
{
    Record("LoadFile " + fileName + " " + std::to_string(value) + " " + std::to_string(fileType));
    if (!loadFailure_.empty()) {
        throw std::runtime_error(loadFailure_);
    }
}

void ScriptedDataSource::SaveFile(std::string fileName, std::uint32_t fileType)
{
    Record("SaveFile " + fileName + " " + std::to_string(fileType));
    if (failSave_) {
        throw std::runtime_error("the scripted channel refused the save");
    }
}

}  // namespace DecoderTesting
