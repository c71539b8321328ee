// Round trips of "listCommands" through WebScope.so, bound by name, on 1 and
// 8 connections at once, beside a WebSocket++ echo server on 127.0.0.1 that
// answers the same text with the same text. Every connection's round trips
// are timed one by one; the counters are the 50th and 99th percentiles over
// all of them, in microseconds, and for the service each one's ratio to the
// echo's of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include "platform/held_library.h"
#include "web_testing/ws_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using WebTesting::WsClient;

constexpr int kWarmUpTrips = 200;
constexpr int kTimedTrips = 2000;
const std::string kRequest = R"({"command":"listCommands","id":1})";

// A stream that drops what it is given, for the echo server's logs.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// The echo server, with the library's default log channels as the service
// keeps them, its lines dropped.
class EchoServer {
public:
    EchoServer()
    {
        server_.get_alog().set_ostream(&logs_);
        server_.get_elog().set_ostream(&logs_);
        server_.init_asio();
        server_.set_message_handler([this](websocketpp::connection_hdl connection, Server::message_ptr message) {
            websocketpp::lib::error_code ignored;
            server_.send(connection, message->get_payload(), message->get_opcode(), ignored);
        });
        server_.listen(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
        server_.start_accept();
        boost::system::error_code error;
        port_ = server_.get_local_endpoint(error).port();
        loop_ = std::thread([this] { server_.run(); });
    }
    ~EchoServer()
    {
        server_.stop();
        loop_.join();
    }
    uint16_t Port() const { return port_; }

private:
    using Server = websocketpp::server<websocketpp::config::asio>;
    NullBuffer buffer_;
    std::ostream logs_{&buffer_};
    Server server_;
    uint16_t port_ = 0;
    std::thread loop_;
};

EchoServer& Echo()
{
    static EchoServer& echo = *new EchoServer;
    return echo;
}

uint16_t WebScopePort()
{
    static const uint16_t port = [] {
        static Platform::HeldLibrary& library = *new Platform::HeldLibrary("WebScope", "the web trace service");
        void* instance = library.Bind<void* (*)()>("_ZN12WebScopeInit11getInstanceEv")();
        const auto hasPort = library.Bind<bool (*)(void*)>("_ZN12WebScopeInit13hasPortNumberEv");
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!hasPort(instance) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!hasPort(instance)) {
            throw std::runtime_error("WebScope.so does not listen");
        }
        return library.Bind<uint16_t (*)(void*)>("_ZN12WebScopeInit13getPortNumberEv")(instance);
    }();
    return port;
}

// The round trips of every connection, each timed.
std::vector<double> RoundTrips(uint16_t port, int connections)
{
    std::vector<std::unique_ptr<WsClient>> clients;
    for (int index = 0; index < connections; ++index) {
        clients.push_back(std::make_unique<WsClient>(port));
        if (!clients.back()->IsOpen()) {
            throw std::runtime_error("no connection");
        }
    }
    std::vector<std::vector<double>> times(connections);
    std::vector<std::thread> threads;
    for (int index = 0; index < connections; ++index) {
        threads.emplace_back([&, index] {
            WsClient& client = *clients[index];
            for (int trip = 0; trip < kWarmUpTrips + kTimedTrips; ++trip) {
                const auto sent = Clock::now();
                client.SendText(kRequest);
                if (!client.Receive(std::chrono::seconds(5))) {
                    return;
                }
                if (trip >= kWarmUpTrips) {
                    times[index].push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<double> all;
    for (const auto& connectionTimes : times) {
        all.insert(all.end(), connectionTimes.begin(), connectionTimes.end());
    }
    if (all.size() != static_cast<size_t>(connections) * kTimedTrips) {
        throw std::runtime_error("a round trip went unanswered");
    }
    std::sort(all.begin(), all.end());
    return all;
}

double Percentile(const std::vector<double>& sorted, double fraction)
{
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(fraction * static_cast<double>(sorted.size())))];
}

// The echo's 50th percentile per connection count, for the service's ratio.
std::map<int, double>& EchoMedians()
{
    static std::map<int, double>& medians = *new std::map<int, double>;
    return medians;
}

void Measure(benchmark::State& state, uint16_t port, bool isEcho)
{
    const int connections = static_cast<int>(state.range(0));
    std::vector<double> sorted;
    for (auto _ : state) {
        const auto start = Clock::now();
        sorted = RoundTrips(port, connections);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    const double p50 = Percentile(sorted, 0.50);
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = Percentile(sorted, 0.99);
    state.counters["trips"] = static_cast<double>(sorted.size());
    if (isEcho) {
        EchoMedians()[connections] = p50;
    } else if (EchoMedians().count(connections) != 0) {
        state.counters["p50_vs_echo"] = p50 / EchoMedians()[connections];
    }
}

void EchoRoundTrip(benchmark::State& state)
{
    Measure(state, Echo().Port(), true);
}

void WebScopeListCommands(benchmark::State& state)
{
    Measure(state, WebScopePort(), false);
}

// The echo first: the service's ratios need its figures.
BENCHMARK(EchoRoundTrip)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WebScopeListCommands)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
