// The JSON command interface of one WebSocket connection: received message
// texts become calls of registered command handlers, and their results,
// failures and the service's events become text messages for that
// connection. It knows nothing of WebSocket: the server gives each
// connection's inbox the received texts and two callbacks, one that sends a
// text to the connection and one that closes it.
//
// Each connection has its own inbox, worker thread (CommandSink), translator,
// command registry and message writer. Messages of one connection are handled
// one at a time in the order they arrived; messages of different connections
// in parallel.
#pragma once

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

class CommandSink;

namespace JSONInterface {

enum class MessageKind : int { Response = 0, Error = 1, Event = 2 };

// The name of the member that carries a message's id or event name:
// "response", "error" or "event".
const char* MessageKindText(MessageKind kind);

using CommandHandler = std::function<void(const Json::Value& request)>;
using SendCallback = std::function<void(const std::string& text)>;
using CloseCallback = std::function<void()>;

// An operation a client's cancel can stop.
class Cancellable {
public:
    virtual void Cancel() = 0;

protected:
    virtual ~Cancellable() = default;
};

// Builds the outgoing messages, {"data": ..., "<kind>": id}, written compact
// with the members in name order and no line end, logs each and hands it to
// the send callback. Any thread may send: building and sending hold the
// writer's lock, so messages never interleave and leave in the order their
// senders took the lock.
class MessageWriter {
public:
    explicit MessageWriter(SendCallback send);
    MessageWriter(const MessageWriter&) = delete;
    MessageWriter& operator=(const MessageWriter&) = delete;

    void Send(MessageKind kind, const Json::Value& id, const Json::Value& data);

private:
    std::mutex lock_;
    std::unique_ptr<Json::StreamWriter> writer_;
    std::ostringstream text_;
    SendCallback send_;
};

// Takes a connection's messages apart and calls their commands' handlers, on
// the connection's worker. Failures become Error messages with the request's
// id; no failure of one message touches the next.
class Translator {
public:
    // Fills the registry with a table of commands (RegisterWebScopeCommands
    // for a connection of the server), run by the constructor before it
    // registers "listCommands".
    using CommandRegistration = std::function<void(Translator&)>;

    Translator(SendCallback send, const CommandRegistration& registerCommands);
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // The handler slot of a command name (case-sensitive), empty when new;
    // storing a handler again replaces it.
    CommandHandler& CommandSlot(const std::string& name);
    // Keeps an object the registered handlers use for as long as the
    // translator lives.
    void Keep(std::shared_ptr<void> object);
    MessageWriter& Writer() { return writer_; }

    // One received message; called only by the connection's worker.
    void HandleMessage(const std::string& text);

private:
    bool Parse(const std::string& text, Json::Value& request) const;
    void Act(const Json::Value& request, const std::string& text);
    void CancelRequest(unsigned int id);
    void ListCommands(const Json::Value& request);
    void SendFailure(const Json::Value& request, const std::string& message);

    // The writer first, so that it outlives the kept objects, which may
    // still send while they go.
    MessageWriter writer_;
    std::unique_ptr<Json::CharReader> reader_;
    std::unordered_map<std::string, CommandHandler> commands_;
    std::unordered_map<int, std::weak_ptr<Cancellable>> cancellable_;
    std::vector<std::shared_ptr<void>> kept_;
};

// The connection's received texts, oldest first; shared by the inbox and the
// worker, which ends once it holds the last share.
class MessageQueue {
public:
    // Appends the text; whether the queue was empty before.
    bool Push(const std::string& text);
    // Takes the oldest text out; false when there is none.
    bool Pop(std::string& text);
    bool Empty() const;
    void Clear();

private:
    mutable std::mutex lock_;
    std::deque<std::string> texts_;
};

// What the server holds per connection. Its constructor builds the worker
// (and with it the translator and its commands) and starts it; destroying it
// lets the worker handle what is queued, close the connection and end.
class Inbox {
public:
    // Throws when the worker cannot be made or started; nothing is left
    // behind then. With the test type DelayCaller, waits 5 s before it
    // returns.
    Inbox(SendCallback send, CloseCallback close, const Translator::CommandRegistration& registerCommands);
    ~Inbox();
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    // Queues a received text and wakes the worker; returns at once.
    void Post(const std::string& text);

private:
    std::shared_ptr<MessageQueue> queue_;
    // Not owned: the sink deletes itself when its worker ends, which is
    // never before this inbox has given up its share of the queue.
    CommandSink* sink_ = nullptr;
};

}  // namespace JSONInterface
