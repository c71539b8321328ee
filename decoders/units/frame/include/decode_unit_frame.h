// The base of every decode unit: what the decoder's host gives each unit and
// the order of Decode. A unit fills in its columns, its Reset and two hooks;
// the frame owns the rest:
//
// - construction: the library's trace-side set-up (QX_KEL::SetUpTraceLogging:
//   the trace folders and the shared log), the unit's creation line, and,
//   for the units that use it, the chip catalogue (ChipCatalogBinding);
// - slots 0 to 5: the configuration manager (and the CPU it names), the
//   chip-identification object, the kind, the master list, the reserved slot;
// - Decode: the input check, PrepareDecode, the low-room note, DecodeRecord
//   with its exceptions mapped (a DecodeError passes on after the unit's
//   line, any other becomes DecodeError {2, 0} after another line), and the
//   lone 0xFD when the record gave nothing, so the count is never 0;
// - the exports' bodies (MakeDecodeUnit, DestroyDecodeUnit).
//
// A unit whose interface ends at slot 14 derives from DecodeUnitFrameBase
// (everything above but a destructor slot) as a final class, destroyed
// through that class (DestroyDecodeUnitOf); the others derive from
// DecodeUnitFrame, whose virtual destructor follows the interface's slots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "chip_catalog_binding.h"
#include "decoder_unit.h"
#include "export_guard.h"
#include "unit_output.h"

namespace Qx {
namespace Kel {
namespace Trace {

// The unit's lines in Decode and the texts of its output writer; null for a
// line the unit does not write.
struct DecodeUnitTexts {
    // Message line (level 3) at the end of construction.
    const char* creationLine;
    // Warning line (level 3) with the room (%d) when it is below 100 bytes.
    const char* lowRoomLine;
    // Error lines (level 3) of a DecodeError and of any other exception.
    const char* decodeErrorLine;
    const char* unknownErrorLine;
    UnitOutputTexts output;
};

// The lines of a unit that writes none in the frame's places.
inline constexpr DecodeUnitTexts kNoFrameLines = {nullptr, nullptr, nullptr, nullptr, {nullptr, nullptr, false, false}};

// Whether the unit binds the chip catalogue at construction, and whether the
// frame hands it the chip-identification object as soon as one is set (the
// units that hand it later do so themselves).
enum class CatalogUse { kNone, kBoundAtConstruction, kBoundAndGivenTheChipIdObject };

// What leaves Decode when DecodeRecord throws anything but a DecodeError:
// DecodeError {2, 0}, or (for a unit whose errors travel to the decoder's
// caller) the exception itself.
enum class OtherErrors { kBecomeDecodeError, kPassOn };

class DecodeUnitFrameBase : public CDecoderUnitIF {
public:
    // 0: stores the manager and, when there is one, the CPU it names.
    void SetDeviceConfigManager(CDeviceConfigManager* manager) override;
    // 1: stores the host's object (and hands a non-null one to the
    // catalogue, when the unit asked for that).
    void SetChipIdLookup(CChipIdLookup* lookup) override;
    void GetUnitKind(std::uint32_t* kind) override;
    void GetMasterIds(std::vector<std::uint32_t>& ids) override;
    void SetMasterIds(const std::vector<std::uint32_t>& ids) override;
    void Reserved(std::uint32_t, std::uint32_t) override {}
    void Decode(std::uint32_t count, const std::uint8_t* record, std::uint32_t room, std::uint8_t* out,
                std::uint32_t* written) final;

protected:
    DecodeUnitFrameBase(std::uint32_t unitKind, const DecodeUnitTexts& texts, CatalogUse catalogUse,
                        OtherErrors otherErrors = OtherErrors::kBecomeDecodeError);
    ~DecodeUnitFrameBase();

    // Runs first in every Decode, inside the exception mapping (a unit reads
    // its configuration here).
    virtual void PrepareDecode(std::uint32_t count, const std::uint8_t* record);
    // Writes the record's items; writing nothing gives the lone 0xFD.
    virtual void DecodeRecord(std::uint32_t count, const std::uint8_t* record, UnitOutput& output) = 0;

    CDeviceConfigManager* Manager() const { return manager_; }
    CChipIdLookup* ChipIdObject() const { return chipIdLookup_; }
    // The catalogue, or null.
    CChipCatalogAccess* Catalog() const { return catalog_ ? catalog_->Catalog() : nullptr; }
    // The CPU the manager named (0 and empty without a manager).
    std::uint32_t CpuId() const { return cpuId_; }
    const std::string& CpuName() const { return cpuName_; }
    const std::vector<std::uint32_t>& MasterIds() const { return masterIds_; }

private:
    const std::uint32_t unitKind_;
    const DecodeUnitTexts& texts_;
    const OtherErrors otherErrors_;
    const CatalogUse catalogUse_;
    CDeviceConfigManager* manager_ = nullptr;
    CChipIdLookup* chipIdLookup_ = nullptr;
    std::uint32_t cpuId_ = 0;
    std::uint32_t siliconRevision_ = 0;
    std::string cpuName_;
    std::vector<std::uint32_t> masterIds_;
    std::unique_ptr<ChipCatalogBinding> catalog_;
};

class DecodeUnitFrame : public DecodeUnitFrameBase {
public:
    // After the interface's slots: the unit is destroyed by its library's
    // DestroyDecodeUnit.
    virtual ~DecodeUnitFrame();

protected:
    using DecodeUnitFrameBase::DecodeUnitFrameBase;
};

// CreateDecoderUnit's body: a new unit, null (the reason on the platform
// log) when it cannot be made. The library's own objects also emit the unit
// interface's type information (library.cpp), so that the library exports
// it: the frame archive's copy is hidden with the rest of the archive.
template <typename Unit>
CDecoderUnitIF* MakeDecodeUnit()
{
    return QX_KEL::GuardedExport("CreateDecoderUnit", nullptr, []() -> CDecoderUnitIF* { return new Unit(); });
}

// DestroyDecoderUnit's body for a unit made by MakeDecodeUnit of the same
// library; null is ignored.
void DestroyDecodeUnit(CDecoderUnitIF* unit);

// The same for a unit without a destructor slot: deleted through its own
// (final) class.
template <typename Unit>
void DestroyDecodeUnitOf(CDecoderUnitIF* unit)
{
    static_assert(std::is_final_v<Unit>, "a unit without a destructor slot is deleted through its own class");
    delete static_cast<Unit*>(unit);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
