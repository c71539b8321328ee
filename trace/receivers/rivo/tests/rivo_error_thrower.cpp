// A module that carries the receiver's error and throws it by value to its
// caller, as the receiver library throws it to the libraries that load it.
#include <cstdint>

#include "platform/export.h"
#include "receiver_error.h"

QX_EXPORT_C void ThrowRivoReceiverError(int32_t code, const char* message)
{
    throw Qx::Kel::Trace::RivoRcvr::Error(Qx::Kel::Trace::RivoRcvr::kChannelDriverSource, 971, code, message);
}
