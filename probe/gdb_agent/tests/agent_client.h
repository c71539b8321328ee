// A raw TCP client of an agent's server, as the tests of the server threads
// and of the host program use it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace AgentTesting {

// Connects to the port on 127.0.0.1 and, when asked, waits until the server
// closes the connection; false when it could not connect (or it was not
// closed).
inline bool ConnectAndWaitForClose(uint32_t port, bool waitForClose = true)
{
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = false;
    for (int attempt = 0; attempt < 50 && !connected; ++attempt) {
        connected = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (!connected) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    char byte = 0;
    const bool closed = connected && (!waitForClose || recv(client, &byte, 1, 0) == 0);
    close(client);
    return closed;
}

}  // namespace AgentTesting
