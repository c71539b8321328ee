// The session's trace decoder of one CPU's capture through one receiver, as a
// device's (or a route's) CreateTraceDecoder hands it out: the decoder
// interface of the decoder library the route names, plus Release and the
// parts a client may want. The session assembles it (trace_decoder_impl.h);
// while it lives it holds a reference of its device's session.
//
// The class crosses library boundaries: its operations are virtual slots in
// declaration order after CFmtrInInit's, so never reorder, insert or remove
// one. Failures of SaveFile are thrown as lumenToolsError.
#pragma once

#include "fmtr_in.h"
#include "platform/export.h"

namespace EvxTrace {

class QX_EXPORT TraceDecoder_t : public Qx::Kel::Trace::CFmtrInInit {
public:
    // 27: deletes the decoder.
    virtual void Release() = 0;
    // 28, 29: the decoder's configuration manager and program data source
    // (null for trace data types 1 and 2, which read no program image).
    virtual Qx::Kel::Trace::CDeviceConfigManager* GetDeviceConfigManager() = 0;
    virtual Qx::Kel::Trace::CProgramDataSource* GetProgramDataSource() = 0;
};

}  // namespace EvxTrace
