#include "decoder_testing/scripted_data_source.h"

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

bool ScriptedDataSource::GetProperty(const std::string& name, TracePropertyValue& value)
{
    if (name != "HierarchicalDecode" || !hierarchicalDecode_) {
        return false;
    }
    value.kind = 2;
    value.number = *hierarchicalDecode_;
    return true;
}

void ScriptedDataSource::SeekReadTraceData(std::uint32_t, std::uint32_t, std::uint8_t*, std::uint32_t,
                                           std::uint32_t* bytesWritten, std::uint32_t, std::uint32_t)
{
    *bytesWritten = 0;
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
}

void ScriptedDataSource::SaveFile(std::string fileName, std::uint32_t fileType)
{
    Record("SaveFile " + fileName + " " + std::to_string(fileType));
    if (failSave_) {
        throw std::runtime_error("the scripted channel refused the save");
    }
}

}  // namespace DecoderTesting
