// The exports of StpRingaccDecoder: the unit's factory and destroyer. The
// typed property views (qx_property_casts) and the error class
// (qx_lumen_error) are linked in as objects and exported from there.
#include <typeinfo>

#include "decode_unit_frame.h"
#include "platform/export.h"
#include "stp_ringacc_decoder.h"

namespace {

__attribute__((used)) const std::type_info* const kInterfaceTypes[] = {&typeid(Qx::Kel::Trace::CDecoderUnitIF)};

}  // namespace

QX_EXPORT_C Qx::Kel::Trace::CDecoderUnitIF* CreateDecoderUnit()
{
    return Qx::Kel::Trace::MakeDecodeUnit<Qx::Kel::Trace::StpRingaccDecoder>();
}

QX_EXPORT_C void DestroyDecoderUnit(Qx::Kel::Trace::CDecoderUnitIF* unit)
{
    Qx::Kel::Trace::DestroyDecodeUnit(unit);
}
