// The command table: a received body is matched against these prefixes in
// this order, and the first that it begins with wins ("qXfer" and "qRcmd,"
// before "q", "vCont?" before "vCont").
#include "server/gdb_rsp_server.h"

namespace PYL_GDB_AGENT {

const GdbRspServer::Command GdbRspServer::kCommands[] = {
    {"g", 0, &GdbRspServer::CmdReadRegisters},
    {"G", 1, &GdbRspServer::CmdWriteRegisters},
    {"m", 2, &GdbRspServer::CmdReadMemory},
    {"M", 3, &GdbRspServer::CmdWriteMemory},
    {"X", 4, &GdbRspServer::CmdWriteBinary},
    {"s", 5, &GdbRspServer::CmdStep},
    {"c", 6, &GdbRspServer::CmdContinue},
    {"?", 7, &GdbRspServer::CmdHaltReason},
    {"Z", 8, &GdbRspServer::CmdInsertBreakpoint},
    {"z", 9, &GdbRspServer::CmdRemoveBreakpoint},
    {"p", 10, &GdbRspServer::CmdReadRegister},
    {"P", 11, &GdbRspServer::CmdWriteRegister},
    {"!", 12, &GdbRspServer::CmdExtendedMode},
    {"R", 13, &GdbRspServer::CmdRestart},
    {"qXfer", 14, &GdbRspServer::CmdEmpty},
    {"qRcmd,", 23, &GdbRspServer::CmdMonitor},
    {"q", 15, &GdbRspServer::CmdQuery},
    {"F", 16, &GdbRspServer::CmdEmpty},
    {"D", 17, &GdbRspServer::CmdDetach},
    {"QNonStop", 18, &GdbRspServer::CmdEmpty},
    {"QStartNoAckMode", 19, &GdbRspServer::CmdStartNoAckMode},
    {"vCont?", 21, &GdbRspServer::CmdEmpty},
    {"vCont", 22, &GdbRspServer::CmdEmpty},
    {"H", 20, &GdbRspServer::CmdSelectThread},
};

const std::size_t GdbRspServer::kCommandCount = sizeof kCommands / sizeof kCommands[0];

}  // namespace PYL_GDB_AGENT
