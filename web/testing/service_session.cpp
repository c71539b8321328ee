#include "web_testing/service_session.h"

#include <stdexcept>

#include "web_testing/json_text.h"

namespace WebTesting {

namespace {

using Clock = std::chrono::steady_clock;

bool IsEvent(const std::string& text, Json::Value& parsed)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &parsed, &errors) && parsed.isObject() &&
           parsed.isMember("event");
}

}  // namespace

ServiceSession::ServiceSession(const std::string& targetFile, const std::string& baseFolder,
                               const std::vector<std::string>& loadPrograms)
{
    WebHostSetup::Options options;
    options.targetFile = targetFile;
    options.baseFolder = baseFolder;
    options.loadPrograms = loadPrograms;
    WebHostSetup::FillDefaults(options, QX_WEB_TEST_BIN_DIR "/");
    std::string error;
    if (!setup_.Start(options, error)) {
        throw std::runtime_error("the service's host set-up failed: " + error);
    }
}

std::unique_ptr<WsClient> ServiceSession::Connect()
{
    auto client = std::make_unique<WsClient>(Port());
    if (!client->IsOpen()) {
        throw std::runtime_error("the connection to the service did not open");
    }
    return client;
}

bool ServiceSession::ReceiveOne(WsClient& client, Clock::time_point deadline, std::string& reply)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const auto message = client.Receive(left.count() > 0 ? left : std::chrono::milliseconds(0));
    if (!message) {
        return false;
    }
    Json::Value parsed;
    if (IsEvent(message->payload, parsed)) {
        events_[&client].push_back(parsed);
        return true;
    }
    reply = message->payload;
    return true;
}

std::string ServiceSession::NextReply(WsClient& client, Clock::time_point deadline)
{
    std::string reply;
    while (reply.empty() && ReceiveOne(client, deadline, reply)) {
    }
    return reply;
}

std::string ServiceSession::Request(WsClient& client, const std::string& text, std::chrono::milliseconds wait)
{
    client.SendText(text);
    return NextReply(client, Clock::now() + wait);
}

Json::Value ServiceSession::Call(WsClient& client, const std::string& command, const Json::Value& data, unsigned id,
                                 std::chrono::milliseconds wait)
{
    Json::Value request(Json::objectValue);
    request["command"] = command;
    request["id"] = id;
    if (!data.isNull()) {
        request["data"] = data;
    }
    const std::string reply = Request(client, CompactJson(request), wait);
    return reply.empty() ? Json::Value() : ParsedJson(reply);
}

std::vector<Json::Value> ServiceSession::TakeEvents(WsClient& client, std::size_t count,
                                                    std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
    std::vector<Json::Value>& kept = events_[&client];
    std::string reply;
    while (kept.size() < count && Clock::now() < deadline) {
        if (ReceiveOne(client, deadline, reply) && !reply.empty()) {
            ADD_FAILURE() << "a reply no request waits for: " << reply;
            reply.clear();
        }
    }
    std::vector<Json::Value> taken;
    taken.swap(kept);
    return taken;
}

}  // namespace WebTesting
