// A data source that answers as a test scripts it: its raw-data
// (receiver-status) column, the texts of raw values, its properties
// ("HierarchicalDecode" and any other), its sample count and the record
// buffers it delivers on stream selectors 0 and 1 (none unless a test adds
// them). Init, SeekReadTraceData, LoadFile and SaveFile are recorded
// ("Init 4 26", "SeekReadTraceData 1 0 0 26", "LoadFile t.tdf 7 0",
// "SaveFile t.tdf 0"); SaveFile throws when the test asks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data_source.h"
#include "decoder_testing/call_journal.h"

namespace DecoderTesting {

class ScriptedDataSource final : public Qx::Kel::Trace::CDataSourceBillow, public JournalingFake {
public:
    // The raw-data column: width 0 means the source has none.
    void SetRawDataColumn(std::uint32_t bitSize, std::string name, std::string description, std::string thirdText);
    // The text of a raw 64-bit value; other values read "status <hex>".
    void SetRawDataText(std::uint64_t value, std::string text) { rawTexts_[value] = std::move(text); }
    // Unset: the property is not answered.
    void SetHierarchicalDecode(std::optional<std::uint32_t> value) { hierarchicalDecode_ = value; }
    void SetNumSamples(std::uint64_t count) { samples_ = count; }
    // Answered by GetProperty.
    void SetProperty(const std::string& name, TracePropertyValue value) { properties_[name] = std::move(value); }
    // The buffers of a stream selector, in order: a seek from the start or
    // by percentage gives the first, every next read the following one, and
    // a read past the last writes nothing. A buffer longer than the caller's
    // is cut to its size.
    void AddBuffer(std::uint32_t streamSelector, std::vector<std::uint8_t> buffer);
    void FailSave(bool fail) { failSave_ = fail; }
    // LoadFile throws a std::runtime_error with the text; none when empty.
    void FailLoad(std::string text) { loadFailure_ = std::move(text); }

    void Init(std::uint32_t packetBits, std::uint32_t traceId) override;
    bool GetProperty(const std::string& name, TracePropertyValue& value) override;
    void SeekReadTraceData(std::uint32_t, std::uint32_t, std::uint8_t*, std::uint32_t, std::uint32_t* bytesWritten,
                           std::uint32_t, std::uint32_t) override;
    void GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name, char* description,
                        char* thirdText) override;
    void GetRawDataText(const void* rawValue, char* text) override;
    void GetNumSamples(std::uint64_t* count) override { *count = samples_; }
    void SetChannelDriver(Qx::Kel::Trace::CChannelDriver*) override {}
    void LoadFile(std::string fileName, std::uint64_t value, std::uint32_t fileType) override;
    void SaveFile(std::string fileName, std::uint32_t fileType) override;

private:
    std::uint32_t bitSize_ = 0;
    std::string texts_[3];
    std::map<std::uint64_t, std::string> rawTexts_;
    std::optional<std::uint32_t> hierarchicalDecode_;
    std::map<std::string, TracePropertyValue> properties_;
    std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> buffers_;
    std::map<std::uint32_t, std::size_t> nextBuffer_;
    std::uint64_t samples_ = 0;
    bool failSave_ = false;
    std::string loadFailure_;
};

}  // namespace DecoderTesting
