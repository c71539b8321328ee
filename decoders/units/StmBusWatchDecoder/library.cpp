// The exports of StmBusWatchDecoder: the unit's factory and destroyer.
#include <typeinfo>

#include "decode_unit_frame.h"
#include "platform/export.h"
#include "stm_bus_watch_decoder.h"

namespace {

// The attribute keeps this otherwise unreferenced array, and with it the reference to the
// interface's type information.
__attribute__((used)) const std::type_info* const kInterfaceTypes[] = {&typeid(Qx::Kel::Trace::CDecoderUnitIF)};

}  // namespace

QX_EXPORT_C Qx::Kel::Trace::CDecoderUnitIF* CreateDecoderUnit()
{
    return Qx::Kel::Trace::MakeDecodeUnit<Qx::Kel::Trace::StmBusWatchDecoder>();
}

// Pairs with CreateDecoderUnit, so that creation and destruction both happen inside this library.
QX_EXPORT_C void DestroyDecoderUnit(Qx::Kel::Trace::CDecoderUnitIF* unit)
{
    Qx::Kel::Trace::DestroyDecodeUnit(unit);
}
