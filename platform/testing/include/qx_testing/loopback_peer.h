// A scripted TCP peer on 127.0.0.1 for tests of socket clients: it listens
// on a port the system chooses, accepts one connection on a thread of its
// own and plays its script (receive so many bytes, send bytes, hold the
// connection until the client closes it), then closes. Every wait of the
// peer is bounded (kPeerWait), so a client that misbehaves ends the test
// with a failure, never a hang.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace QxTesting {

class LoopbackPeer {
public:
    // The longest the peer waits for the client at any step.
    static constexpr std::chrono::milliseconds kPeerWait{5000};

    struct Step {
        enum Kind { kReceive, kSend, kHold };
        Kind kind;
        std::size_t count;
        std::vector<uint8_t> bytes;
    };
    // Receives count bytes (fewer when the client closes first).
    static Step Receive(std::size_t count) { return {Step::kReceive, count, {}}; }
    static Step Send(std::vector<uint8_t> bytes) { return {Step::kSend, 0, std::move(bytes)}; }
    // Keeps the connection open, sending nothing, until the client closes it.
    static Step Hold() { return {Step::kHold, 0, {}}; }

    explicit LoopbackPeer(std::vector<Step> script) : script_(std::move(script))
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Play(); });
    }
    ~LoopbackPeer()
    {
        Finish();
        if (listener_ >= 0) {
            close(listener_);
        }
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // 0 when the peer could not listen.
    uint16_t Port() const { return port_; }
    // Waits for the script to end; whether every step was played.
    bool Finish()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
        return played_;
    }
    // What the client sent, after Finish.
    const std::vector<uint8_t>& Received() const { return received_; }

    // A port on 127.0.0.1 that nothing listens on (it was free a moment ago).
    static uint16_t UnusedPort() { return UnusedPorts(1); }

    // The first of count consecutive ports on 127.0.0.1 that were all free a
    // moment ago, 0 when none was found. They are taken below the range the
    // system hands to connecting clients, so that another test's connection
    // cannot take one of them between this call and the bind of the program
    // under test; the start is random, so that test programs running side by
    // side seldom look at the same ports.
    static uint16_t UnusedPorts(uint16_t count)
    {
        const uint32_t clientRangeStart = ClientPortRangeStart();
        constexpr uint32_t kLowest = 10000;
        if (count == 0 || clientRangeStart < kLowest + 2u * count) {
            return count == 1 ? SystemChosenPort() : 0;
        }
        const uint32_t span = clientRangeStart - kLowest - count;
        std::random_device seed;
        uint32_t base = kLowest + seed() % span;
        for (int attempt = 0; attempt < 64; ++attempt, base = kLowest + (base - kLowest + 7919) % span) {
            uint16_t free = 0;
            while (free < count && Bindable(static_cast<uint16_t>(base + free))) {
                ++free;
            }
            if (free == count) {
                return static_cast<uint16_t>(base);
            }
        }
        return 0;
    }

private:
    // The lowest port the system hands to connecting clients.
    static uint32_t ClientPortRangeStart()
    {
        std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
        uint32_t low = 0;
        return range >> low ? low : 32768;
    }
    static bool Bindable(uint16_t port)
    {
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(port);
        const bool bound = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (probe >= 0) {
            close(probe);
        }
        return bound;
    }
    static uint16_t SystemChosenPort()
    {
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        uint16_t port = 0;
        if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        if (probe >= 0) {
            close(probe);
        }
        return port;
    }
    static sockaddr_in Loopback(uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    // Whether the socket became readable within the peer's wait.
    static bool Readable(int handle)
    {
        pollfd watched{handle, POLLIN, 0};
        return poll(&watched, 1, static_cast<int>(kPeerWait.count())) == 1;
    }

    void Play()
    {
        if (!Readable(listener_)) {
            return;
        }
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            return;
        }
        bool complete = true;
        for (const Step& step : script_) {
            if (!PlayStep(connection, step)) {
                complete = false;
                break;
            }
        }
        close(connection);
        played_ = complete;
    }

    bool PlayStep(int connection, const Step& step)
    {
        switch (step.kind) {
        case Step::kReceive:
            for (std::size_t got = 0; got < step.count;) {
                uint8_t chunk[256];
                const std::size_t wanted = std::min(sizeof chunk, step.count - got);
                const ssize_t count = Readable(connection) ? recv(connection, chunk, wanted, 0) : -1;
                if (count <= 0) {
                    return false;
                }
                received_.insert(received_.end(), chunk, chunk + count);
                got += static_cast<std::size_t>(count);
            }
            return true;
        case Step::kSend:
            return send(connection, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(step.bytes.size());
        case Step::kHold: {
            uint8_t ignored[64];
            const auto deadline = std::chrono::steady_clock::now() + kPeerWait;
            while (std::chrono::steady_clock::now() < deadline && Readable(connection)) {
                if (recv(connection, ignored, sizeof ignored, 0) <= 0) {
                    return true;
                }
            }
            return false;
        }
        }
        return false;
    }

    std::vector<Step> script_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    bool played_ = false;
    std::vector<uint8_t> received_;
};

}  // namespace QxTesting
