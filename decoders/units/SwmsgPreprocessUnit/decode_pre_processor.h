// The software-message pre-processing unit. The decoder runs the whole trace
// through it once before decoding rows: the meta data that the target
// program announces in messages without a channel (bus-traffic and
// statistics-collector use cases) goes into the system-trace configuration
// manager's use-case lists, where the decode units read it. The unit itself
// never gives a row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode_unit_frame.h"

namespace Qx {
namespace Kel {
namespace Trace {

class SystraceDeviceConfigManager;

// The interface's fifteen slots and no destructor slot: its library deletes
// it through this class.
class CDecodePreProcessor final : public DecodeUnitFrameBase {
public:
    static constexpr const char* kCreationLine = "Create STM DecodePreProcessor";

    CDecodePreProcessor();

    void RegisterColumns(std::vector<ColumnRef>&, std::uint32_t, std::uint32_t* count) override;
    void GetColumnInfo(std::uint32_t, std::int32_t*, std::uint32_t*, bool*, std::string&, std::string&,
                       std::string&) override
    {
    }
    void AddColumn(std::uint32_t, bool) override {}
    // Takes back what a pass added: the manager reloads its file, keeps only
    // the use cases of jobs and saves the file again.
    void Reset() override;

private:
    void DecodeRecord(std::uint32_t count, const std::uint8_t* record, UnitOutput& output) override;

    // Applies the meta data of the message's first segment; a failure of the
    // manager or of the segment leaves as lumenToolsError.
    void ApplyMetaData(const std::string& segment);
    static void AddBusWatchUseCase(SystraceDeviceConfigManager& manager, const std::string& segment);
    static void AddStatisticsUseCases(SystraceDeviceConfigManager& manager, const std::string& segment);
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
