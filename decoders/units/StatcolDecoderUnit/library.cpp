// The exports of StatcolDecoderUnit: the unit's factory and destroyer. The
// error class (qx_lumen_error) is linked in as objects and exported from
// there, one class with every other module that carries it.
#include <typeinfo>

#include "decode_unit_frame.h"
#include "platform/export.h"
#include "statistics_collector_decoder.h"

namespace {

__attribute__((used)) const std::type_info* const kInterfaceTypes[] = {&typeid(Qx::Kel::Trace::CDecoderUnitIF)};

}  // namespace

QX_EXPORT_C Qx::Kel::Trace::CDecoderUnitIF* CreateDecoderUnit()
{
    return Qx::Kel::Trace::MakeDecodeUnit<Qx::Kel::Trace::StatisticsCollectorDecoder>();
}

QX_EXPORT_C void DestroyDecoderUnit(Qx::Kel::Trace::CDecoderUnitIF* unit)
{
    Qx::Kel::Trace::DestroyDecodeUnit(unit);
}
