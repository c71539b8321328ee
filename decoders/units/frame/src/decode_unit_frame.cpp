#include "decode_unit_frame.h"

#include "SetUpTraceLogging.h"
#include "decoder_records.h"
#include "device_config_manager.h"
#include "unit_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// Below this room a Decode is noted in the log.
constexpr std::uint32_t kLowRoom = 100;

}  // namespace

DecodeUnitFrame::DecodeUnitFrame(std::uint32_t unitKind, const DecodeUnitTexts& texts, CatalogUse catalogUse)
    : unitKind_(unitKind), texts_(texts)
{
    QX_KEL::SetUpTraceLogging();
    if (texts_.creationLine != nullptr) {
        UnitLog::Line(UnitLog::kMessage, 3, "%s", texts_.creationLine);
    }
    if (catalogUse == CatalogUse::kBoundAtConstruction) {
        catalog_ = std::make_unique<ChipCatalogBinding>();
    }
}

DecodeUnitFrame::~DecodeUnitFrame() = default;

void DecodeUnitFrame::SetDeviceConfigManager(CDeviceConfigManager* manager)
{
    manager_ = manager;
    if (manager_ == nullptr) {
        return;
    }
    try {
        manager_->GetCpuInfo(&cpuId_, &siliconRevision_, cpuName_);
    } catch (...) {
        // A manager that cannot name its CPU leaves the CPU unknown.
    }
}

void DecodeUnitFrame::SetChipIdLookup(CChipIdLookup* lookup)
{
    chipIdLookup_ = lookup;
}

void DecodeUnitFrame::GetUnitKind(std::uint32_t* kind)
{
    *kind = unitKind_;
}

void DecodeUnitFrame::GetMasterIds(std::vector<std::uint32_t>& ids)
{
    ids = masterIds_;
}

void DecodeUnitFrame::SetMasterIds(const std::vector<std::uint32_t>& ids)
{
    masterIds_ = ids;
}

void DecodeUnitFrame::PrepareDecode(std::uint32_t, const std::uint8_t*) {}

void DecodeUnitFrame::Decode(std::uint32_t count, const std::uint8_t* record, std::uint32_t room, std::uint8_t* out,
                             std::uint32_t* written)
{
    if (record == nullptr || out == nullptr || written == nullptr) {
        throw DecodeError{kDecodeErrorMalformed, 0};
    }
    UnitOutput output(out, room, texts_.output);
    try {
        PrepareDecode(count, record);
        if (room < kLowRoom) {
            UnitLog::Line(UnitLog::kWarning, 3, texts_.lowRoomLine, static_cast<int>(room));
        }
        DecodeRecord(count, record, output);
    } catch (const DecodeError&) {
        UnitLog::Line(UnitLog::kError, 3, "%s", texts_.decodeErrorLine);
        throw;
    } catch (...) {
        UnitLog::Line(UnitLog::kError, 3, "%s", texts_.unknownErrorLine);
        throw DecodeError{kDecodeErrorMalformed, 0};
    }
    if (output.Written() == 0) {
        output.NoRow();
    }
    *written = output.Written();
}

void DestroyDecodeUnit(CDecoderUnitIF* unit)
{
    delete static_cast<DecodeUnitFrame*>(unit);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
