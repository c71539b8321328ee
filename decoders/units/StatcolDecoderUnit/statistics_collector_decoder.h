// The statistics-collector decode unit: the counter groups of the
// collectors' messages become, by the system-trace configuration manager's
// statistics use cases, result rows (ratios, percentages, throughput in
// MBytes/sec, raw values); without use cases, one row per counter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "decode_unit_frame.h"
#include "statistics_results.h"

namespace Qx {
namespace Kel {
namespace Trace {

class StatisticsCollectorDecoder final : public DecodeUnitFrame {
public:
    // The unit's columns, in table order.
    enum Column : std::size_t { kMasterId, kMasterName, kDomain, kModule, kData, kClass, kDataMessage, kType,
                                kColumnCount };
    static constexpr std::int32_t kInputCode = 125;

    StatisticsCollectorDecoder();
    ~StatisticsCollectorDecoder() override;

    void SetMasterIds(const std::vector<std::uint32_t>& ids) override;
    // A column whose name the router's list holds shares its number; the
    // others take new numbers, which alone are counted.
    void RegisterColumns(std::vector<ColumnRef>& registry, std::uint32_t firstIndex, std::uint32_t* count) override;
    void GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize, bool* isText,
                       std::string& name, std::string& shortName, std::string& description) override;
    void AddColumn(std::uint32_t column, bool asText) override;
    // Forgets the use cases: the next Decode loads them again.
    void Reset() override;
    void SetMessageTimestamp(std::uint32_t window) override;

private:
    struct ColumnRecord {
        bool shared;
        const char* name;
        std::uint32_t number;
        bool text;
        std::uint32_t bitSize;
        const char* description;
    };

    void PrepareDecode(std::uint32_t count, const std::uint8_t* record) override;
    void DecodeRecord(std::uint32_t count, const std::uint8_t* record, UnitOutput& output) override;

    void LoadMasterTables();
    void LoadUseCases();

    void WriteGroupRows(std::uint32_t groupId, const std::vector<std::uint32_t>& values, UnitOutput& output);
    void WriteUseCaseRows(ScUseCase& useCase, const std::vector<std::uint32_t>& values, UnitOutput& output);
    void WriteValueRow(ScUseCase& useCase, ScResult& result, std::uint32_t value, UnitOutput& output);
    void WriteOverflowRow(const ScUseCase& useCase, std::uint32_t value, UnitOutput& output);
    void WriteUnableRow(const ScUseCase& useCase, UnitOutput& output);
    void WriteMasterItems(UnitOutput& output);
    void WriteNumber(Column column, std::uint64_t value, UnitOutput& output) const;
    void WriteText(Column column, const std::string& text, UnitOutput& output) const;

    std::array<ColumnRecord, kColumnCount> columns_;
    std::vector<std::string> masterNames_;
    std::vector<std::uint32_t> counterCounts_;
    std::vector<std::uint32_t> remapIds_;
    std::vector<ScUseCase> useCases_;
    std::uint32_t messageWindow_ = 0;
    std::uint8_t currentMaster_ = 0;
    std::uint32_t currentUnitIndex_ = 0;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
