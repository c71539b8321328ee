// The data-server gateway: pyl_ecom_server <interface_id> <port>
// [--no-watchdog]. It listens on the loopback port for one client, loads the
// interface's data-client library once the client has connected and serves
// it until the client detaches or disconnects.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "gdb_io.h"
#include "pyl_ecom_server.h"

namespace {

constexpr int kExitUsage = -1;
constexpr int kExitNoIo = -2;
constexpr int kExitNoListener = -3;
constexpr int kExitNoServer = -4;
constexpr int kExitNoDataClient = 2;
constexpr uint32_t kReadSize = 65536;
constexpr int32_t kAcceptRoundMs = 100;

// Each line is flushed at once: the program's caller may be reading it.
void Line(std::FILE* stream, const char* text)
{
    std::fputs(text, stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        Line(stdout, "Usage: pyl_ecom_server <interface_id> <port> [--no-watchdog]");
        return kExitUsage;
    }
    const long interfaceId = std::strtol(argv[1], nullptr, 0);
    if (interfaceId != 1 && interfaceId != 2) {
        Line(stderr, "ERROR: invalid interface id");
        return kExitUsage;
    }
    const long port = std::strtol(argv[2], nullptr, 0);
    if (port == 0) {
        Line(stderr, "ERROR: invalid port");
        return kExitUsage;
    }
    const bool watchdogEnabled = !(argc > 3 && std::strcmp(argv[3], "--no-watchdog") == 0);

    std::unique_ptr<PYL_GDB_AGENT::GdbTcpipIo> io;
    try {
        io.reset(new PYL_GDB_AGENT::GdbTcpipIo(static_cast<int32_t>(port)));
    } catch (const std::exception&) {
        Line(stderr, "ERROR: failed to create TCPIP io");
        return kExitNoIo;
    }
    if (io->Open() != PYL_GDB_AGENT::kGdbIoOk) {
        Line(stderr, "ERROR: failed to open TCPIP io");
        return kExitNoListener;
    }
    std::unique_ptr<PylEcomServer> server;
    try {
        server.reset(new PylEcomServer(io.get(), static_cast<int>(interfaceId), watchdogEnabled, kReadSize));
    } catch (const std::exception&) {
        Line(stderr, "ERROR: failed to create server");
        return kExitNoServer;
    }

    Line(stdout, "Waiting for client");
    while (io->Accept(kAcceptRoundMs) == PYL_GDB_AGENT::kGdbIoTimeout) {
    }
    Line(stdout, "Client connected");
    if (server->LoadDataClient() != 0) {
        Line(stderr, "Error during initilization");
        return kExitNoDataClient;
    }
    server->Run();
    Line(stdout, "Client disconnected");
    server->UnloadDataClient();
    return 0;
}
