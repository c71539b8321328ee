// A receiver library bound by base name, as the trace routes bind it: its
// two exports, null when the library or an export is missing.
#pragma once

#include "receiver_plugin.h"
#include "uDll.h"

namespace ReceiverTesting {

struct ReceiverLibrary {
    explicit ReceiverLibrary(const char* baseName)
    {
        if (library.FindAndLoad(baseName)) {
            create = library.GetFunction<Qx::Kel::Trace::CreateRcvrFunction>(Qx::Kel::Trace::kCreateRcvrExport);
            destroy = library.GetFunction<Qx::Kel::Trace::DestroyRcvrFunction>(Qx::Kel::Trace::kDestroyRcvrExport);
        }
    }

    QX_KEL::uDll library;
    Qx::Kel::Trace::CreateRcvrFunction create = nullptr;
    Qx::Kel::Trace::DestroyRcvrFunction destroy = nullptr;
};

}  // namespace ReceiverTesting
