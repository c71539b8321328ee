// The decoder router over the decode units of one decoder. Each decoder has
// two: the pre-process router and the decode router; the column table takes
// its columns from the decode router.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "decode_router.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CDecoderRouter : public CDecodeRouterIF {
public:
    CDecoderRouter() = default;

    // Stored, not passed on: the units got their own from the protocol
    // decoder manager.
    void SetDeviceConfigManager(CDeviceConfigManager* manager) override;
    void SetChipIdLookup(CChipIdLookup* lookup) override;
    // No routing meaning: these leave their outputs untouched.
    void GetUnitKind(std::uint32_t*) override {}
    void GetMasterIds(std::vector<std::uint32_t>&) override {}
    void SetMasterIds(const std::vector<std::uint32_t>&) override {}
    void Reserved(std::uint32_t, std::uint32_t) override {}
    void RegisterColumns(std::vector<ColumnRef>&, std::uint32_t, std::uint32_t*) override {}
    void Decode(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint8_t*, std::uint32_t*) override {}

    // Forwarded to the unit whose columns hold the column; nothing is filled
    // in for a column beyond the total.
    void GetColumnInfo(std::uint32_t column, std::int32_t* inputCode, std::uint32_t* bitSize, bool* isText,
                       std::string& name, std::string& shortName, std::string& description) override;
    // A registry column (defined by name, maybe shared) reaches every unit;
    // any other column only its unit.
    void AddColumn(std::uint32_t column, bool asText) override;
    // Resets every unit in unit order.
    void Reset() override;
    // Answered by the unit of the record's master when it asked for it,
    // else 0.
    void GetTimestampCorrection(const std::uint8_t* record, std::int32_t* correction) override;

    void SetUnits(const std::vector<CDecoderUnitIF*>& units, const DecoderConfiguration* configuration) override;
    void GetColumnCount(std::uint32_t* count) override;
    std::uint32_t Route(std::uint32_t count, const std::uint8_t* records, std::uint32_t space, std::uint8_t* out,
                        std::uint32_t* written, bool* noRow, std::uint32_t time) override;

private:
    struct UnitEntry {
        std::vector<std::uint32_t> masterIds;
        std::uint32_t firstColumn = 0;
        std::uint32_t columnCount = 0;
        bool timestampCorrection = false;
    };

    // Decodes one record into the room left after *written; returns the
    // bytes the unit wrote.
    static std::uint32_t DecodeInto(CDecoderUnitIF* unit, std::uint32_t count, const std::uint8_t* record,
                                    std::uint32_t space, std::uint8_t* out, std::uint32_t* written);
    // A kind-4 record with the word, to the fallback unit when there is one.
    void RouteStatusWord(std::uint64_t word, std::uint32_t space, std::uint8_t* out, std::uint32_t* written);
    // False when no unit has the record's master.
    bool RouteMessage(std::uint32_t count, const std::uint8_t* record, std::uint32_t space, std::uint8_t* out,
                      std::uint32_t* written, bool* noRow, std::uint32_t time);
    CDecoderUnitIF* SpecialUnit(std::uint32_t kind) const;
    CDecoderUnitIF* ColumnOwner(std::uint32_t column) const;

    std::vector<UnitEntry> entries_;
    std::vector<CDecoderUnitIF*> units_;
    std::vector<ColumnRef> registry_;
    std::uint32_t totalColumns_ = 0;
    std::map<std::uint32_t, std::size_t> unitOfMaster_;
    // Units of the special kinds 2 to 9.
    std::array<std::optional<std::size_t>, 8> specialUnits_;
    CDeviceConfigManager* configManager_ = nullptr;
    CChipIdLookup* chipIdLookup_ = nullptr;
    const DecoderConfiguration* configuration_ = nullptr;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
