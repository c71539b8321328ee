// The exports of WatchEventDecodeUnit: the unit's factory and destroyer.
#include <typeinfo>

#include "decode_unit_frame.h"
#include "platform/export.h"
#include "watch_event_decode_unit.h"

namespace {

// The unit interface's and DecodeError's type information, exported from
// here: the unit throws DecodeError only from the frame, whose copy is
// hidden, and the decoder catches it by type.
__attribute__((used)) const std::type_info* const kInterfaceTypes[] = {
    &typeid(Qx::Kel::Trace::CDecoderUnitIF),
    &typeid(Qx::Kel::Trace::DecodeError),
};

}  // namespace

QX_EXPORT_C Qx::Kel::Trace::CDecoderUnitIF* CreateDecoderUnit()
{
    return Qx::Kel::Trace::MakeDecodeUnit<Qx::Kel::Trace::CWatchEventDecodeUnit>();
}

QX_EXPORT_C void DestroyDecoderUnit(Qx::Kel::Trace::CDecoderUnitIF* unit)
{
    Qx::Kel::Trace::DestroyDecodeUnitOf<Qx::Kel::Trace::CWatchEventDecodeUnit>(unit);
}
