/*
 * Carries out what the decode units share: set-up, the host's settings and the fixed order of
 * Decode. The host's objects are kept as plain pointers and never deleted here. Decode checks its
 * pointers, lets the unit prepare and write through a UnitOutput, logs and maps exceptions, and
 * reports the byte count only on success.
 */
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

// A fixed line of the unit at level 3, when the unit has one.
void FixedLine(int flags, const char* line)
{
    if (line != nullptr) {
        // Passed as an argument, so a percent sign in the unit's line is not read as a format.
        UnitLog::Line(flags, 3, "%s", line);
    }
}

}  // namespace

DecodeUnitFrameBase::DecodeUnitFrameBase(std::uint32_t unitKind, const DecodeUnitTexts& texts,
                                         CatalogUse catalogUse, OtherErrors otherErrors)
    : unitKind_(unitKind), texts_(texts), otherErrors_(otherErrors), catalogUse_(catalogUse)
{
    // Comes first, because the creation line below goes to the log this call sets up.
    QX_KEL::SetUpTraceLogging();
    FixedLine(UnitLog::kMessage, texts_.creationLine);
    if (catalogUse_ != CatalogUse::kNone) {
        catalog_ = std::make_unique<ChipCatalogBinding>();
    }
}

DecodeUnitFrameBase::~DecodeUnitFrameBase() = default;

DecodeUnitFrame::~DecodeUnitFrame() = default;

void DecodeUnitFrameBase::SetDeviceConfigManager(CDeviceConfigManager* manager)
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

void DecodeUnitFrameBase::SetChipIdLookup(CChipIdLookup* lookup)
{
    chipIdLookup_ = lookup;
    if (catalogUse_ == CatalogUse::kBoundAndGivenTheChipIdObject && lookup != nullptr) {
        // Null when the library or its object could not be had; the unit still keeps the lookup
        // object itself.
        if (CChipCatalogAccess* catalog = Catalog()) {
            catalog->SetChipIdLookup(lookup);
        }
    }
}

void DecodeUnitFrameBase::GetUnitKind(std::uint32_t* kind)
{
    *kind = unitKind_;
}

void DecodeUnitFrameBase::GetMasterIds(std::vector<std::uint32_t>& ids)
{
    ids = masterIds_;
}

void DecodeUnitFrameBase::SetMasterIds(const std::vector<std::uint32_t>& ids)
{
    masterIds_ = ids;
}

void DecodeUnitFrameBase::PrepareDecode(std::uint32_t, const std::uint8_t*) {}

void DecodeUnitFrameBase::Decode(std::uint32_t count, const std::uint8_t* record, std::uint32_t room, std::uint8_t* out,
                             std::uint32_t* written)
{
    if (record == nullptr || out == nullptr || written == nullptr) {
        throw DecodeError{kDecodeErrorMalformed, 0};
    }
    UnitOutput output(out, room, texts_.output);
    try {
        PrepareDecode(count, record);
        if (room < kLowRoom) {
            // A unit without this line has a null format here, which UnitLog::Line ignores.
            UnitLog::Line(UnitLog::kWarning, 3, texts_.lowRoomLine, static_cast<int>(room));
        }
        DecodeRecord(count, record, output);
    } catch (const DecodeError&) {
        FixedLine(UnitLog::kError, texts_.decodeErrorLine);
        // Rethrows the same error with its values, so the host can tell a buffer that is too small
        // and repeat the record with a larger one.
        throw;
    } catch (...) {
        FixedLine(UnitLog::kError, texts_.unknownErrorLine);
        if (otherErrors_ == OtherErrors::kPassOn) {
            throw;
        }
        throw DecodeError{kDecodeErrorMalformed, 0};
    }
    // Keeps the reported count above 0. The marker needs a byte of room too, and an error from it
    // leaves Decode directly, outside the mapping above.
    if (output.Written() == 0) {
        output.NoRow();
    }
    *written = output.Written();
}

void DestroyDecodeUnit(CDecoderUnitIF* unit)
{
    // The cast is valid only for units derived from DecodeUnitFrame, whose virtual destructor then
    // runs the unit's own.
    delete static_cast<DecodeUnitFrame*>(unit);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
