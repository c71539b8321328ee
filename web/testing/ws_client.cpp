/*
 * Runs a WebSocket++ client on a background thread and turns its callbacks into blocking calls
 * with time limits. The handlers run on that thread and write the state, message queue and closure
 * under one mutex, then signal one condition variable; the caller's thread waits on it for the
 * part it needs. The public class only forwards to the hidden connection object, whose constructor
 * starts the thread and whose destructor closes, stops and joins it.
 */
#include "web_testing/ws_client.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

namespace WebTesting {

namespace {

using Client = websocketpp::client<websocketpp::config::asio_client>;
constexpr auto kCloseWait = std::chrono::seconds(5);

}  // namespace

class WsClient::Connection {
public:
    // Returns normally when the server refuses or the handshake times out; callers tell by
    // IsOpen() and HandshakeStatus(). It throws only before the thread exists, so no running
    // thread is left behind.
    Connection(uint16_t port, const Options& options)
    {
        client_.clear_access_channels(websocketpp::log::alevel::all);
        client_.clear_error_channels(websocketpp::log::elevel::all);
        client_.init_asio();
        client_.set_open_handler([this](websocketpp::connection_hdl handle) { Ended(handle, State::Open); });
        client_.set_fail_handler([this](websocketpp::connection_hdl handle) { Ended(handle, State::Failed); });
        client_.set_message_handler([this](websocketpp::connection_hdl, Client::message_ptr message) {
            std::lock_guard<std::mutex> lock(lock_);
            messages_.push_back({message->get_payload(), message->get_opcode() == websocketpp::frame::opcode::binary});
            changed_.notify_all();
        });
        // The closure and the state change under one lock, so a waiter in WaitClosed() and one in
        // Close() see the same ending.
        client_.set_close_handler([this](websocketpp::connection_hdl handle) {
            const Client::connection_ptr connection = client_.get_con_from_hdl(handle);
            std::lock_guard<std::mutex> lock(lock_);
            closure_ = Closure{connection->get_remote_close_code(), connection->get_remote_close_reason()};
            state_ = State::Closed;
            changed_.notify_all();
        });

        websocketpp::lib::error_code error;
        const Client::connection_ptr connection =
            client_.get_connection("ws://127.0.0.1:" + std::to_string(port) + "/", error);
        if (error) {
            throw std::runtime_error("WebSocket client: " + error.message());
        }
        // Headers and subprotocols belong to the handshake request, so they must be set before
        // connect().
        if (!options.origin.empty()) {
            connection->replace_header("Origin", options.origin);
        }
        for (const std::string& subprotocol : options.subprotocols) {
            connection->add_subprotocol(subprotocol);
        }
        connection->set_open_handshake_timeout(static_cast<long>(options.handshakeTimeout.count()));
        handle_ = connection->get_handle();
        // The connect must be queued before the thread starts: run() returns as soon as it has no
        // work left.
        client_.connect(connection);
        thread_ = std::thread([this] { client_.run(); });

        std::unique_lock<std::mutex> lock(lock_);
        // The extra second lets the library's own timeout report first: with the default 10 s this
        // waits up to 11 s, so a late handshake normally ends as Failed rather than still
        // Connecting.
        changed_.wait_for(lock, options.handshakeTimeout + std::chrono::seconds(1),
                          [this] { return state_ != State::Connecting; });
    }

    ~Connection()
    {
        // The closing handshake needs the event loop, so it comes before stop(); the join comes
        // last, as destroying a joinable thread would terminate the program.
        Close();
        client_.stop();
        thread_.join();
    }

    bool IsOpen() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return state_ == State::Open;
    }

    int HandshakeStatus() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return status_;
    }

    std::string Subprotocol() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return subprotocol_;
    }

    // Returns once the message is queued, not when the server has it; throws if the library
    // refuses it, as on a connection that is not open.
    void Send(const std::string& payload, websocketpp::frame::opcode::value opcode)
    {
        websocketpp::lib::error_code error;
        client_.send(handle_, payload, opcode, error);
        if (error) {
            throw std::runtime_error("WebSocket client send: " + error.message());
        }
    }

    std::optional<Message> Receive(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(lock_);
        // Only the queue is tested, so messages that arrived before a close can still be read
        // after it, and a zero timeout just polls.
        if (!changed_.wait_for(lock, timeout, [this] { return !messages_.empty(); })) {
            return std::nullopt;
        }
        Message message = std::move(messages_.front());
        messages_.pop_front();
        return message;
    }

    std::optional<Closure> WaitClosed(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait_for(lock, timeout, [this] { return closure_.has_value(); });
        return closure_;
    }

    void Close()
    {
        // IsOpen() takes and releases the mutex itself, so it must not be called with the lock
        // held. A connection that failed or has already closed returns here without waiting.
        if (!IsOpen()) {
            return;
        }
        websocketpp::lib::error_code ignored;
        client_.close(handle_, websocketpp::close::status::normal, "", ignored);
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait_for(lock, kCloseWait, [this] { return state_ == State::Closed; });
    }

private:
    enum class State { Connecting, Open, Failed, Closed };

    // Shared end of the handshake for success and failure, so a refusal's status is kept too.
    void Ended(websocketpp::connection_hdl handle, State state)
    {
        const Client::connection_ptr connection = client_.get_con_from_hdl(handle);
        std::lock_guard<std::mutex> lock(lock_);
        status_ = static_cast<int>(connection->get_response_code());
        // The client side keeps the server's choice only in the answer.
        subprotocol_ = connection->get_response_header("Sec-WebSocket-Protocol");
        state_ = state;
        changed_.notify_all();
    }

    Client client_;
    websocketpp::connection_hdl handle_;
    std::thread thread_;
    mutable std::mutex lock_;
    // Shared by waiters with different conditions, hence notify_all() and a predicate on each
    // wait.
    std::condition_variable changed_;
    State state_ = State::Connecting;
    int status_ = 0;
    std::string subprotocol_;
    std::deque<Message> messages_;
    // Set only by the close handler; after a failed handshake it stays empty and WaitClosed() runs
    // its full time.
    std::optional<Closure> closure_;
};

WsClient::WsClient(uint16_t port, const Options& options) : connection_(std::make_unique<Connection>(port, options)) {}

WsClient::WsClient(uint16_t port) : WsClient(port, Options()) {}

// Defined here because the unique_ptr needs the complete Connection type to delete it.
WsClient::~WsClient() = default;

bool WsClient::IsOpen() const
{
    return connection_->IsOpen();
}

int WsClient::HandshakeStatus() const
{
    return connection_->HandshakeStatus();
}

std::string WsClient::Subprotocol() const
{
    return connection_->Subprotocol();
}

void WsClient::SendText(const std::string& text)
{
    connection_->Send(text, websocketpp::frame::opcode::text);
}

void WsClient::SendBinary(const std::string& bytes)
{
    connection_->Send(bytes, websocketpp::frame::opcode::binary);
}

std::optional<WsClient::Message> WsClient::Receive(std::chrono::milliseconds timeout)
{
    return connection_->Receive(timeout);
}

std::optional<WsClient::Closure> WsClient::WaitClosed(std::chrono::milliseconds timeout)
{
    return connection_->WaitClosed(timeout);
}

void WsClient::Close()
{
    connection_->Close();
}

}  // namespace WebTesting
