// The object-file commands over a real WebSocket, against the service in this
// program on the live vell2 session: handles, releases and symbol values of
// the engine tests' fixture program (web/engine/tests/data/objects), their
// failures, and the commands of a service whose installation has no object-file reader. CTest runs each
// test in a process of its own.
#include <gtest/gtest.h>

#include <json/value.h>

#include <string>

#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "web_testing/json_text.h"
#include "web_testing/service_session.h"

namespace {

using QxTesting::ChildRequire;
using WebTesting::CompactJson;
using WebTesting::ParsedJson;
using WebTesting::ServiceSession;
using WebTesting::WsClient;

const std::string kProgram = QX_OBJECT_FIXTURE "/app.out";

ServiceSession& Session()
{
    static ServiceSession session;
    return session;
}

std::string Call(WsClient& client, const std::string& command, const std::string& data, unsigned id = 1)
{
    return CompactJson(Session().Call(client, command, data.empty() ? Json::Value() : ParsedJson(data), id));
}

// The handle of the fixture program; 0 when the reply has none.
unsigned Handle(WsClient& client)
{
    Json::Value data(Json::arrayValue);
    data.append(kProgram);
    return Session().Call(client, "webScope.getOutFileHandle", data)["data"].get("handle", 0).asUInt();
}

TEST(WebFrontObjectFiles, HandlesSymbolValuesAndTheirFailures)
{
    const auto client = Session().Connect();
    const unsigned handle = Handle(*client);
    ASSERT_NE(handle, 0u);
    const std::string h = std::to_string(handle);
    const std::string missing = QX_OBJECT_FIXTURE "/missing.out";
    const struct {
        const char* command;
        std::string data;
        std::string reply;
    } rows[] = {
        {"webScope.getSymbolValue", "[" + h + R"(,"limit"])", R"({"data":{"value":18446744069414588980},"response":2})"},
        {"webScope.getSymbolValue", "[" + h + R"(,"main"])", R"({"data":{"value":4096},"response":2})"},
        {"webScope.getSymbolValue", "[" + h + R"(,"absent"])",
         R"({"data":{"message":"No value for symbol 'absent'"},"error":2})"},
        {"webScope.getSymbolValue", R"([987654,"limit"])",
         R"({"data":{"message":"Failed to get out file info object"},"error":2})"},
        {"webScope.getOutFileHandle", "[\"" + missing + "\"]",
         R"({"data":{"message":"Failed to get out file handle for file ')" + missing + R"('"},"error":2})"},
        {"webScope.releaseOutFileHandle", "[987654]", R"({"data":{"success":987654},"response":2})"},
        {"webScope.releaseOutFileHandle", "[" + h + "]", R"({"data":{"success":)" + h + R"(},"response":2})"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Call(*client, row.command, row.data, 2), row.reply) << row.command << " " << row.data;
    }
    // Released once by its only user, the object is kept for reuse.
    EXPECT_EQ(Handle(*client), handle);
    EXPECT_EQ(Session().Call(*client, "listCommands")["data"]["commands"].size(), 29u);
}

TEST(WebFrontObjectFiles, WithoutTheReaderHandlesStillAnswer)
{
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "qx_objread");
    QxTesting::InFreshProcess([] {
        const auto client = Session().Connect();
        ChildRequire(Session().Call(*client, "listCommands")["data"]["commands"].size() == 29u, "listCommands");
        const unsigned handle = Handle(*client);
        ChildRequire(handle != 0, "a handle without the reader");
        ChildRequire(Call(*client, "webScope.getSymbolValue", "[" + std::to_string(handle) + R"(,"limit"])", 2) ==
                         R"({"data":{"message":"No value for symbol 'limit'"},"error":2})",
                     "no symbols without the reader");
        ChildRequire(Call(*client, "webScope.getDevices", R"([{"live":true}])", 3) ==
                         R"({"data":{"message":"Failed WebLumenTools initialization"},"error":3})",
                     "no engine without the reader");
    });
}

}  // namespace
