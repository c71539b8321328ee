// An EMUCD library that lacks ConnectChannelServer.
#include "emucd.h"
#include "platform/export.h"

QX_EXPORT_C void DisconnectChannelServer(Qx::Kel::Trace::CChannelServer* /*server*/) {}
