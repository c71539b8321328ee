/*
 * Turns each JSON text queued for a connection into one handler call, and writes every reply
 * through one locked writer. A text enters through the inbox, waits in the shared queue and
 * reaches the translator, which parses it and looks its command up in a hash map. Handlers report
 * trouble by throwing: the exception is caught around the whole message and becomes an Error
 * reply. The queue is shared between the inbox and the worker's sink, and giving up the inbox's
 * share begins the shutdown.
 */
#include "json_interface.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include "command_sink.h"
#include "data_marshaller.h"
#include "lumenToolsError.h"
#include "service_log.h"

namespace JSONInterface {

namespace {

constexpr const char* kListCommands = "listCommands";
constexpr size_t kInitialCommandBuckets = 8;
constexpr auto kTestDelay = std::chrono::seconds(5);

}  // namespace

const char* MessageKindText(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Response:
        return "response";
    case MessageKind::Error:
        return "error";
    case MessageKind::Event:
        return "event";
    }
    // Reached only by a value outside the enumeration, which is then sent as an error.
    return "error";
}

MessageWriter::MessageWriter(SendCallback send) : send_(std::move(send))
{
    // The same bytes as JsonCpp's old fast writer with its final line feed
    // off: no blanks, no line breaks, members in name order.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    writer_.reset(builder.newStreamWriter());
}

// For kind Error, id 7 and data {"message":"x"} the text is {"data":{"message":"x"},"error":7}.
// The lock is not recursive and is held during the callback, so the callback must not send through
// this writer again.
void MessageWriter::Send(MessageKind kind, const Json::Value& id, const Json::Value& data)
{
    Json::Value message(Json::objectValue);
    message[MessageKindText(kind)] = id;
    message["data"] = data;

    std::lock_guard<std::mutex> lock(lock_);
    // The stream is reused; without this reset each message would start with the texts of those
    // before it.
    text_.str(std::string());
    writer_->write(message, &text_);
    const std::string text = text_.str();
    WebServiceLog::Text(WebServiceLog::kInterfaceCategory, WebServiceLog::kSentMessage, text);
    send_(text);
}

Translator::Translator(SendCallback send, const CommandRegistration& registerCommands)
    : writer_(std::move(send)), commands_(kInitialCommandBuckets)
{
    commands_.max_load_factor(1.0f);
    // Strict: no comments, the root an object or an array, nothing after it.
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    reader_.reset(builder.newCharReader());

    if (registerCommands) {
        registerCommands(*this);
    }
    // Stored last, so it replaces an entry of the same name from the registered table.
    CommandSlot(kListCommands) = [this](const Json::Value& request) { ListCommands(request); };
}

CommandHandler& Translator::CommandSlot(const std::string& name)
{
    // Looking up a new name inserts an empty handler, which ListCommands lists but Act refuses as
    // unknown. The reference stays valid when later names make the map grow.
    return commands_[name];
}

void Translator::Keep(std::shared_ptr<void> object)
{
    kept_.push_back(std::move(object));
}

void Translator::HandleMessage(const std::string& text)
{
    WebServiceLog::Text(WebServiceLog::kInterfaceCategory, WebServiceLog::kReceivedMessage, text);
    // Declared outside the try so that the handlers below can still read the request's id.
    Json::Value request;
    try {
        if (!Parse(text, request)) {
            // A failed parse may leave a half-filled value; clearing it makes the error go out
            // with a null id.
            request = Json::Value();
            throw std::runtime_error("Failed to parse \"" + text + "\"");
        }
        Act(request, text);
    } catch (const std::exception& failure) {
        SendFailure(request, failure.what());
    } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
        // The debug tools' error object, which handlers reaching into the
        // engine may let through.
        SendFailure(request, failure.GetErrorText());
    } catch (...) {
        // Anything else thrown on the worker would end the process.
        SendFailure(request, "Unexpected exception");
    }
}

bool Translator::Parse(const std::string& text, Json::Value& request) const
{
    try {
        return reader_->parse(text.data(), text.data() + text.size(), &request, nullptr);
    } catch (const Json::Exception&) {
        // Nesting deeper than the reader's stack limit.
        return false;
    }
}

void Translator::Act(const Json::Value& request, const std::string& text)
{
    // An array root has no members to look up: it names no operation.
    const bool isObject = request.isObject();
    const Json::Value& command = isObject ? request["command"] : Json::Value::nullSingleton();
    // A null "command" counts as absent, and a request with both members runs the command and
    // ignores "cancel".
    if (!command.isNull()) {
        // A number is accepted as its text, 5 as "5"; an array or object throws, and the client
        // gets an Error message.
        const std::string name = command.asString();
        const auto found = commands_.find(name);
        if (found == commands_.end() || !found->second) {
            throw std::runtime_error("Unknown command: \"" + name + "\"");
        }
        found->second(request);
        return;
    }
    const Json::Value& cancel = isObject ? request["cancel"] : Json::Value::nullSingleton();
    if (cancel.isNull()) {
        throw std::runtime_error("No operation specified: \"" + text + "\"");
    }
    CancelRequest(cancel.asUInt());
}

void Translator::CancelRequest(unsigned int id)
{
    const auto found = cancellable_.find(static_cast<int>(id));
    if (found == cancellable_.end()) {
        return;
    }
    const std::shared_ptr<Cancellable> operation = found->second.lock();
    cancellable_.erase(found);
    if (operation) {
        operation->Cancel();
    }
}

void Translator::ListCommands(const Json::Value& request)
{
    // A request without an id passes on 0 here, whereas a failure reports a missing id as null.
    const unsigned int id = DataMarshaller::ToUInt(request.get("id", 0u));
    Json::Value names(Json::arrayValue);
    for (const auto& command : commands_) {
        // The names come in the map's hash order, so clients must not rely on any sorting.
        names.append(command.first);
    }
    Json::Value data(Json::objectValue);
    data["commands"] = std::move(names);
    writer_.Send(MessageKind::Response, id, data);
}

void Translator::SendFailure(const Json::Value& request, const std::string& message)
{
    // Echoes the id in whatever type the client sent; the object test is needed because looking up
    // a member of an array throws.
    const Json::Value id = request.isObject() ? request.get("id", Json::Value()) : Json::Value();
    Json::Value data(Json::objectValue);
    data["message"] = message;
    writer_.Send(MessageKind::Error, id, data);
}

// The emptiness test and the append share one lock. With two quick pushes onto an empty queue the
// first returns true and the second false, so only one wakes the worker, which must therefore pop
// until Pop returns false before it sleeps.
bool MessageQueue::Push(const std::string& text)
{
    std::lock_guard<std::mutex> lock(lock_);
    const bool wasEmpty = texts_.empty();
    texts_.push_back(text);
    return wasEmpty;
}

// Leaves the output untouched when the queue is empty.
bool MessageQueue::Pop(std::string& text)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (texts_.empty()) {
        return false;
    }
    text = std::move(texts_.front());
    texts_.pop_front();
    return true;
}

bool MessageQueue::Empty() const
{
    std::lock_guard<std::mutex> lock(lock_);
    // Only a snapshot: another thread may push or pop as soon as the lock is released.
    return texts_.empty();
}

void MessageQueue::Clear()
{
    std::lock_guard<std::mutex> lock(lock_);
    texts_.clear();
}

Inbox::Inbox(SendCallback send, CloseCallback close, const Translator::CommandRegistration& registerCommands)
    : queue_(std::make_shared<MessageQueue>())
{
    // Held by a unique_ptr until the thread runs, so that a failed thread start destroys the sink.
    auto sink = std::make_unique<CommandSink>(std::move(send), std::move(close), queue_, registerCommands);
    std::thread worker([started = sink.get()] { started->Run(); });
    worker.detach();
    // The worker is already running here, but it cannot have deleted the sink, because this inbox
    // still holds its share of the queue.
    sink_ = sink.release();
    if (DataMarshaller::GetTestType() == DataMarshaller::DelayCaller) {
        std::this_thread::sleep_for(kTestDelay);
    }
}

Inbox::~Inbox()
{
    // From here on the worker may delete the sink at any moment, so nothing may use the pointer
    // after this call.
    sink_->ReleaseQueue(queue_);
}

void Inbox::Post(const std::string& text)
{
    // The text must be queued before the wake; the other way round, the worker could find nothing,
    // sleep again and leave the text waiting.
    if (queue_->Push(text)) {
        sink_->Wake();
    }
}

}  // namespace JSONInterface
