// A data source that answers as a test scripts it: its raw-data
// (receiver-status) column, the texts of raw values and the
// "HierarchicalDecode" property. It delivers no trace data.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "data_source.h"

namespace DecoderTesting {

class ScriptedDataSource : public Qx::Kel::Trace::CDataSourceBillow {
public:
    // The raw-data column: width 0 means the source has none.
    void SetRawDataColumn(std::uint32_t bitSize, std::string name, std::string description, std::string thirdText);
    // The text of a raw 64-bit value; other values read "status <hex>".
    void SetRawDataText(std::uint64_t value, std::string text) { rawTexts_[value] = std::move(text); }
    // Unset: the property is not answered.
    void SetHierarchicalDecode(std::optional<std::uint32_t> value) { hierarchicalDecode_ = value; }
    void SetNumSamples(std::uint64_t count) { samples_ = count; }

    void Init(std::uint32_t, std::uint32_t) override {}
    bool GetProperty(const std::string& name, TracePropertyValue& value) override;
    void SeekReadTraceData(std::uint32_t, std::uint32_t, std::uint8_t*, std::uint32_t, std::uint32_t* bytesWritten,
                           std::uint32_t, std::uint32_t) override;
    void GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name, char* description,
                        char* thirdText) override;
    void GetRawDataText(const void* rawValue, char* text) override;
    void GetNumSamples(std::uint64_t* count) override { *count = samples_; }
    void SetChannelDriver(Qx::Kel::Trace::CChannelDriver*) override {}
    void LoadFile(std::string, std::uint64_t, std::uint32_t) override {}
    void SaveFile(std::string, std::uint32_t) override {}

private:
    std::uint32_t bitSize_ = 0;
    std::string texts_[3];
    std::map<std::uint64_t, std::string> rawTexts_;
    std::optional<std::uint32_t> hierarchicalDecode_;
    std::uint64_t samples_ = 0;
};

}  // namespace DecoderTesting
