// The reading worker delivering on its own thread while commands run
// statements that SQLite refuses inside a transaction: the database's lock
// keeps them out of a delivery's.
#include <atomic>
#include <string>
#include <thread>

#include "trace_db_test_support.h"
#include "web_operation.h"

namespace {

using namespace TraceDbTests;

TEST(TraceDbConcurrency, CommandsNeverLandInsideADelivery)
{
    constexpr int kDeliveries = 150;
    constexpr int kRows = 40;
    constexpr int kCommands = 150;
    WebDbTesting::TraceFixture fixture(Description({Field("Address", 4), Field("Function", 1)},
                                                   {Column("Address", 0, kNone), Column("Index", 0, kFunctionInfoIndex)}));
    TraceDB db;
    db.SetParameterBudget(31);
    ASSERT_EQ(db.CreateSchema(fixture.Operation()), 0) << db.LastError();
    Json::Value records(Json::arrayValue);
    for (int r = 0; r < kRows; ++r) {
        records[r]["0"] = r;
    }
    // Packed once and delivered 150 times. The worker gets pointers into it, so it has to outlive
    // the thread, which is joined before the test ends.
    WebDbTesting::Delivery delivery = fixture.Pack(records);

    std::atomic<bool> delivering{true};
    std::thread worker([&] {
        for (int d = 0; d < kDeliveries; ++d) {
            db.OnDecodedRecords(delivery.count, delivery.records.data(), delivery.valid.data(), nullptr,
                                delivery.pool);
        }
        db.OnDecodedRecords(0, nullptr, nullptr, nullptr, std::string());
        // Cleared after the last delivery, so the command loop keeps going for as long as rows can
        // still arrive.
        delivering = false;
    });
    int failures = 0;
    std::uint64_t lastCount = 0;
    bool countsGrow = true;
    // At least 150 rounds, and more while the worker is busy; the break below ends the loop after
    // round 1500 in any case. No ASSERT stands between here and the join, because returning with a
    // running std::thread would terminate the program.
    for (int c = 0; c < kCommands || delivering; ++c) {
        // Each round must detach `side` again, or the next ATTACH would find the name in use. The
        // in-memory database goes with it, so `copy` can be created anew.
        failures += db.Exec("ATTACH DATABASE ':memory:' AS side") != 0;
        failures += db.Exec("CREATE TABLE side.copy AS SELECT count(*) AS n FROM TraceTable") != 0;
        failures += db.Exec("DETACH DATABASE side") != 0;
        const std::uint64_t count = db.RowCount();
        countsGrow = countsGrow && count >= lastCount;
        lastCount = count;
        if (c >= 10 * kCommands) {
            break;
        }
    }
    worker.join();
    EXPECT_EQ(failures, 0) << db.LastError();
    EXPECT_TRUE(countsGrow);
    EXPECT_EQ(db.RowCount(), static_cast<std::uint64_t>(kDeliveries) * kRows);
    // Both numbers are 6000, 150 deliveries of 40 rows. A highest rowid equal to the count means
    // the numbering has no gaps.
    EXPECT_EQ(Rows(db.Connection(), "SELECT count(*), max(rowid) FROM TraceTable"),
              std::to_string(kDeliveries * kRows) + "|" + std::to_string(kDeliveries * kRows));
    EXPECT_EQ(db.LastError(), "");
}

}  // namespace
