// The translator's answers to whole messages, as the browser sees them: the
// exact reply text of each case, the failures the handlers throw, the
// "listCommands" answer and the log records of received and sent messages.
#include <gtest/gtest.h>

#include <json/reader.h>

#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data_marshaller.h"
#include "json_interface.h"
#include "lumenToolsError.h"
#include "qx_logsink_testing.h"

namespace {

using JSONInterface::MessageKind;
using JSONInterface::Translator;

// Handlers that answer with a converted argument or fail in each way a
// handler can.
void RegisterTestCommands(Translator& translator)
{
    Translator* const target = &translator;
    const auto converting = [target](auto conversion) {
        return [target, conversion](const Json::Value& request) {
            const unsigned int id = DataMarshaller::ToUInt(request["id"]);
            Json::Value data(Json::objectValue);
            data["value"] = conversion(request["data"][0]);
            target->Writer().Send(MessageKind::Response, id, data);
        };
    };
    translator.CommandSlot("asUInt") = converting([](const Json::Value& v) { return DataMarshaller::ToUInt(v); });
    translator.CommandSlot("asInt") = converting([](const Json::Value& v) { return DataMarshaller::ToInt(v); });
    translator.CommandSlot("asBool") = converting([](const Json::Value& v) { return DataMarshaller::ToBool(v); });
    translator.CommandSlot("asString") =
        converting([](const Json::Value& v) { return DataMarshaller::ToString(v); });
    translator.CommandSlot("throwsStd") = [](const Json::Value&) { throw std::runtime_error("handler failed"); };
    translator.CommandSlot("throwsLumen") = [](const Json::Value&) {
        throw Qx::Kel::Lumen::lumenToolsError("the engine refused", Qx::Kel::Lumen::lumenToolsErrorIF::Error);
    };
    translator.CommandSlot("throwsOther") = [](const Json::Value&) { throw 42; };
    // A slot taken but never filled.
    translator.CommandSlot("empty");
}

struct Sent {
    std::vector<std::string> texts;
    JSONInterface::SendCallback Callback()
    {
        return [this](const std::string& text) { texts.push_back(text); };
    }
};

struct ReplyCase {
    const char* message;
    // Empty: nothing is sent back.
    const char* reply;
};

const ReplyCase kReplyCases[] = {
    {R"(42)", R"({"data":{"message":"Failed to parse \"42\""},"error":null})"},
    {R"({"command":"asInt")", R"({"data":{"message":"Failed to parse \"{\"command\":\"asInt\"\""},"error":null})"},
    {R"({"command":"asInt","id":1,"data":[1]} // why)",
     R"({"data":{"message":"Failed to parse \"{\"command\":\"asInt\",\"id\":1,\"data\":[1]} // why\""},"error":null})"},
    {R"({})", R"({"data":{"message":"No operation specified: \"{}\""},"error":null})"},
    {R"({"id":3})", R"({"data":{"message":"No operation specified: \"{\"id\":3}\""},"error":3})"},
    {R"({"command":null,"id":3})",
     R"({"data":{"message":"No operation specified: \"{\"command\":null,\"id\":3}\""},"error":3})"},
    {R"([{"command":"listCommands","id":1}])",
     R"({"data":{"message":"No operation specified: \"[{\"command\":\"listCommands\",\"id\":1}]\""},"error":null})"},
    {R"({"command":5,"id":4})", R"({"data":{"message":"Unknown command: \"5\""},"error":4})"},
    {R"({"command":"ListCommands","id":5})", R"({"data":{"message":"Unknown command: \"ListCommands\""},"error":5})"},
    {R"({"command":"empty","id":5})", R"({"data":{"message":"Unknown command: \"empty\""},"error":5})"},
    {R"({"command":["asInt"],"id":6})", R"({"data":{"message":"Type is not convertible to string"},"error":6})"},
    {R"({"command":"listCommands","id":-1})", R"({"data":{"message":"Cannot convert -1 to unsigned int"},"error":-1})"},
    {R"({"command":"listCommands","id":4294967296})",
     R"({"data":{"message":"Cannot convert 4294967296 to unsigned int"},"error":4294967296})"},
    {R"({"command":"asInt","id":"seven","data":[1]})",
     R"({"data":{"message":"Cannot convert \"seven\" to unsigned int"},"error":"seven"})"},
    {R"({"command":"asInt","id":7,"data":[{}]})", R"({"data":{"message":"Cannot convert {} to int"},"error":7})"},
    {R"({"command":"asBool","id":8,"data":["yes"]})",
     R"({"data":{"message":"Cannot convert \"yes\" to bool"},"error":8})"},
    {R"({"command":"asString","id":9,"data":[[1,2]]})",
     R"({"data":{"message":"Cannot convert [1,2] to string"},"error":9})"},
    {R"({"command":"asUInt","id":10,"data":[-3]})",
     R"({"data":{"message":"Cannot convert -3 to unsigned int"},"error":10})"},
    {R"({"command":"asInt","id":11,"data":[-3]})", R"({"data":{"value":-3},"response":11})"},
    {R"({"cancel":3,"command":"asBool","id":12,"data":[1]})", R"({"data":{"value":true},"response":12})"},
    {R"({"command":"asString","id":4294967295,"data":[12]})", R"({"data":{"value":"12"},"response":4294967295})"},
    {R"({"cancel":3})", ""},
    {R"({"command":null,"cancel":3})", ""},
    {R"({"cancel":"x","id":13})", R"({"data":{"message":"Value is not convertible to UInt."},"error":13})"},
    {R"({"cancel":-2,"id":14})", R"({"data":{"message":"LargestInt out of UInt range"},"error":14})"},
    {R"({"command":"throwsStd","id":15})", R"({"data":{"message":"handler failed"},"error":15})"},
    {R"({"command":"throwsLumen","id":16})", R"({"data":{"message":"the engine refused"},"error":16})"},
    {R"({"command":"throwsOther","id":17})", R"({"data":{"message":"Unexpected exception"},"error":17})"},
};

TEST(Translator, AnswersEachMessageWithItsExactReply)
{
    Sent sent;
    Translator translator(sent.Callback(), RegisterTestCommands);
    for (const ReplyCase& row : kReplyCases) {
        SCOPED_TRACE(row.message);
        sent.texts.clear();
        translator.HandleMessage(row.message);
        if (*row.reply == '\0') {
            EXPECT_TRUE(sent.texts.empty());
        } else {
            ASSERT_EQ(sent.texts.size(), 1u);
            EXPECT_EQ(sent.texts[0], row.reply);
        }
    }
}

std::set<std::string> ListedCommands(const std::string& reply, unsigned int expectedId)
{
    Json::Value message;
    std::istringstream stream(reply);
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), stream, &message, &errors)) << errors;
    EXPECT_TRUE(message["response"].isUInt()) << reply;
    EXPECT_EQ(message["response"].asUInt(), expectedId) << reply;
    std::set<std::string> names;
    for (const Json::Value& name : message["data"]["commands"]) {
        names.insert(name.asString());
    }
    return names;
}

TEST(Translator, ListCommandsNamesEveryRegisteredCommandAndItself)
{
    Sent sent;
    Translator translator(sent.Callback(), RegisterTestCommands);
    translator.HandleMessage(R"({"command":"listCommands","id":7})");
    translator.HandleMessage(R"({"command":"listCommands"})");
    ASSERT_EQ(sent.texts.size(), 2u);
    const std::set<std::string> all{"asUInt",      "asInt",      "asBool", "asString",    "throwsStd",
                                    "throwsLumen", "throwsOther", "empty", "listCommands"};
    EXPECT_EQ(ListedCommands(sent.texts[0], 7), all);
    EXPECT_EQ(ListedCommands(sent.texts[1], 0), all);
}

TEST(Translator, EventsFromOtherThreadsLeaveWhole)
{
    std::mutex lock;
    std::vector<std::string> texts;
    Translator translator(
        [&](const std::string& text) {
            std::lock_guard<std::mutex> guard(lock);
            texts.push_back(text);
        },
        RegisterTestCommands);
    constexpr int kThreads = 4;
    constexpr int kEvents = 100;
    std::vector<std::thread> raisers;
    for (int thread = 0; thread < kThreads; ++thread) {
        raisers.emplace_back([&translator, thread] {
            for (int event = 0; event < kEvents; ++event) {
                Json::Value payload(Json::objectValue);
                payload["raiser"] = thread;
                payload["sequence"] = event;
                translator.Writer().Send(MessageKind::Event, "webScope.customEvent", payload);
            }
        });
    }
    for (int request = 0; request < kEvents; ++request) {
        translator.HandleMessage(R"({"command":"asInt","id":1,"data":[2]})");
    }
    for (std::thread& raiser : raisers) {
        raiser.join();
    }
    ASSERT_EQ(texts.size(), static_cast<size_t>(kThreads * kEvents + kEvents));
    std::vector<int> next(kThreads, 0);
    for (const std::string& text : texts) {
        if (text == R"({"data":{"value":2},"response":1})") {
            continue;
        }
        const std::string prefix = R"({"data":{"raiser":)";
        ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
        const int raiser = text[prefix.size()] - '0';
        ASSERT_GE(raiser, 0);
        ASSERT_LT(raiser, kThreads);
        EXPECT_EQ(text, prefix + std::to_string(raiser) + R"(,"sequence":)" + std::to_string(next[raiser]++) +
                            R"(},"event":"webScope.customEvent"})");
    }
}

TEST(Translator, LogsReceivedAndSentMessagesOnlyWhileTheLoggerIsOn)
{
    Sent sent;
    Translator translator(sent.Callback(), RegisterTestCommands);
    const std::string request = R"({"command":"asInt","id":1,"data":[2]})";
    {
        QxLogSinkTesting::RecordingScope recording;
        translator.HandleMessage(request);
        const auto records = QxLogSinkTesting::Records();
        ASSERT_EQ(records.size(), 2u);
        for (const auto& record : records) {
            EXPECT_EQ(record.context, nullptr);
            EXPECT_EQ(record.category, 41);
            EXPECT_EQ(record.level, 3);
        }
        EXPECT_EQ(records[0].kind, 2);
        EXPECT_EQ(records[0].text, request);
        EXPECT_EQ(records[1].kind, 3);
        EXPECT_EQ(records[1].text, R"({"data":{"value":2},"response":1})");
    }
    translator.HandleMessage(request);
    EXPECT_EQ(QxLogSinkTest_RecordCount(), 0u);
    EXPECT_EQ(sent.texts.size(), 2u);
}

}  // namespace
