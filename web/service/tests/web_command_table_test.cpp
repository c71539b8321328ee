// The command table as a connection sees it, against the service in this
// program (WebTesting::ServiceSession on the live vell2 session):
// "listCommands" lists exactly the table's 64 rows and itself, and every
// row answers a request without arguments with a response or an error of its
// own under the request's id, never the translator's "Unknown command".
#include <gtest/gtest.h>

#include <json/value.h>

#include <set>
#include <string>
#include <vector>

#include "command_table_names.h"
#include "web_testing/json_text.h"
#include "web_testing/service_session.h"

namespace {

using WebServiceTesting::kCommandTable;
using WebTesting::CompactJson;
using WebTesting::ServiceSession;

ServiceSession& Session()
{
    static ServiceSession session;
    return session;
}

std::vector<std::string> Listed()
{
    const auto client = Session().Connect();
    std::vector<std::string> names;
    const Json::Value reply = Session().Call(*client, "listCommands");
    EXPECT_TRUE(reply["data"]["commands"].isArray()) << CompactJson(reply);
    for (const Json::Value& name : reply["data"]["commands"]) {
        names.push_back(name.asString());
    }
    return names;
}

TEST(WebCommandTable, ListCommandsNamesTheTablesRowsAndItselfOnce)
{
    ASSERT_EQ(kCommandTable.size(), 64u);
    const std::vector<std::string> listed = Listed();
    EXPECT_EQ(listed.size(), 65u);
    std::set<std::string> table(kCommandTable.begin(), kCommandTable.end());
    table.insert("listCommands");
    ASSERT_EQ(table.size(), 65u);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), table);
}

TEST(WebCommandTable, EveryRowAnswersItsOwnReply)
{
    const auto client = Session().Connect();
    unsigned id = 0;
    // The shutdown last: it ends the instance's operations.
    std::vector<std::string> order(kCommandTable.begin() + 1, kCommandTable.end());
    order.push_back(kCommandTable.front());
    for (const std::string& name : order) {
        SCOPED_TRACE(name);
        const Json::Value reply = Session().Call(*client, name, Json::Value(Json::arrayValue), ++id);
        ASSERT_FALSE(reply.isNull()) << "no reply in time";
        EXPECT_NE(reply["data"]["message"].asString().rfind("Unknown command", 0), 0u) << CompactJson(reply);
        const Json::Value& answered = reply.isMember("response") ? reply["response"] : reply["error"];
        EXPECT_TRUE(answered.isUInt() && answered.asUInt() == id) << CompactJson(reply);
    }
}

}  // namespace
