// A raw TCP client of an agent's server, as the tests of the server threads
// and of the host program use it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace AgentTesting {

// A remote-protocol client that sends raw bytes and reads what comes back
// within a bounded wait.
class RawClient {
public:
    explicit RawClient(uint32_t port) : socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int attempt = 0; attempt < 50 && !connected_; ++attempt) {
            connected_ = connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            if (!connected_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    ~RawClient() { Close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }
    bool Send(const std::string& bytes)
    {
        return socket_ >= 0 && send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                                   static_cast<ssize_t>(bytes.size());
    }
    // What arrives until the text ends with the expected tail or the wait
    // passes.
    std::string ReceiveUntil(const std::string& tail, int milliseconds = 3000)
    {
        return ReceiveWhile(milliseconds, [&](const std::string& received) {
            return received.size() < tail.size() ||
                   received.compare(received.size() - tail.size(), tail.size(), tail) != 0;
        });
    }
    // What arrives until a whole reply packet has (its "#" and checksum).
    std::string ReceivePacket(int milliseconds = 3000)
    {
        return ReceiveWhile(milliseconds, [](const std::string& received) {
            const std::size_t end = received.find('#');
            return end == std::string::npos || received.size() < end + 3;
        });
    }

private:
    template <typename Incomplete>
    std::string ReceiveWhile(int milliseconds, Incomplete incomplete)
    {
        std::string received;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (socket_ >= 0 && incomplete(received)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd readable{socket_, POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char bytes[4096];
            const ssize_t n = recv(socket_, bytes, sizeof bytes, 0);
            if (n <= 0) {
                break;
            }
            received.append(bytes, static_cast<std::size_t>(n));
        }
        return received;
    }

public:
    void Close()
    {
        if (socket_ >= 0) {
            close(socket_);
            socket_ = -1;
        }
    }

private:
    int socket_;
    bool connected_ = false;
};

}  // namespace AgentTesting
