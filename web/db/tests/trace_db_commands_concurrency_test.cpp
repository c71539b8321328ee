// The command side beside a delivering reading worker: saves, filters,
// searches and pages run while another thread stores rows, for a bounded
// time. Every operation succeeds on both sides: no command statement lands
// inside a delivery's transaction, and no ATTACH meets an open one.
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "trace_db.h"
#include "trace_db_rows.h"
#include "trace_db_test_support.h"

namespace {

using TraceDbTests::Parse;

TEST(TraceDbCommandsConcurrency, CommandsBesideADeliveringThread)
{
    TraceDbTests::TraceRows rows;
    TraceDB& database = rows.Database();
    const Json::Value records = TraceDbTests::TraceRowRecords();
    std::atomic<bool> stop{false};
    std::atomic<int> deliveries{0};
    std::thread worker([&] {
        while (!stop.load()) {
            rows.Deliver(records);
            ++deliveries;
            // The engine's worker decodes between deliveries; without a pause
            // here the lock goes back to this thread every time on a busy
            // machine and the commands' rounds starve.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    const Json::Value condition = Parse(R"({"term": {"column": "Function", "operator": "glob", "value": "'*init*'"}})");
    Json::Value criteria = condition;
    criteria["direction"] = "backward";
    const std::string saved = rows.Folder() / "saved.sqlite";
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int rounds = 0;
    for (; std::chrono::steady_clock::now() < end && !HasFailure(); ++rounds) {
        EXPECT_TRUE(database.SaveAs(saved)) << database.LastError();
        std::int64_t lastRow = 0;
        EXPECT_EQ(database.Filter(condition, lastRow), 0) << database.LastError();
        EXPECT_GE(lastRow, 4);
        std::int64_t found = 0;
        EXPECT_EQ(database.Find(criteria, found), 0) << database.LastError();
        EXPECT_EQ(found, lastRow);
        Json::Value page;
        unsigned rowsRead = 0;
        EXPECT_EQ(database.ReadPage(page, 0, 4, rowsRead), 0) << database.LastError();
        EXPECT_EQ(rowsRead, 4u);
        std::uint64_t highest = 0;
        EXPECT_EQ(database.ClearFilter(highest), 0);
        EXPECT_GE(highest, 12u);
    }
    stop = true;
    worker.join();

    EXPECT_GT(rounds, 2);
    EXPECT_GT(deliveries.load(), 2);
    // Every delivery stored all its rows.
    EXPECT_EQ(database.RowCount(), 12u * (deliveries.load() + 1));
    EXPECT_EQ(TraceDbTests::Rows(database.Connection(), "SELECT count(*) FROM TraceTable"),
              std::to_string(12 * (deliveries.load() + 1)));
}

}  // namespace
