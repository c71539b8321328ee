// The exports of SwmsgPreprocessUnit: the unit's factory and destroyer. The
// error class the unit throws (qx_lumen_error) is linked in as objects and
// exported from there.
#include <typeinfo>

#include "decode_pre_processor.h"
#include "decode_unit_frame.h"
#include "export_guard.h"
#include "platform/export.h"
#include "unit_log.h"

namespace {

// The unit's no-room error comes from the frame's archive, whose copy of its
// type information would be hidden.
__attribute__((used)) const std::type_info* const kInterfaceTypes[] = {&typeid(Qx::Kel::Trace::CDecoderUnitIF),
                                                                       &typeid(Qx::Kel::Trace::DecodeError)};

}  // namespace

QX_EXPORT_C Qx::Kel::Trace::CDecoderUnitIF* CreateDecoderUnit()
{
    using Qx::Kel::Trace::CDecodePreProcessor;
    Qx::Kel::Trace::CDecoderUnitIF* unit = Qx::Kel::Trace::MakeDecodeUnit<CDecodePreProcessor>();
    if (unit != nullptr) {
        QX_KEL::GuardedExport("CreateDecoderUnit", [] {
            Qx::Kel::Trace::UnitLog::Line(Qx::Kel::Trace::UnitLog::kMessage, 3, "%s",
                                          CDecodePreProcessor::kCreationLine);
        });
    }
    return unit;
}

QX_EXPORT_C void DestroyDecoderUnit(Qx::Kel::Trace::CDecoderUnitIF* unit)
{
    Qx::Kel::Trace::DestroyDecodeUnitOf<Qx::Kel::Trace::CDecodePreProcessor>(unit);
}
