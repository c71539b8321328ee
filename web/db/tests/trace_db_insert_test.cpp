// Deliveries into TraceTable: full batches and the remainder, the end-of-data
// notice, the row count against the rowids, a delivery before the schema,
// and a refused insert in the middle of a delivery.
#include <string>
#include <vector>

#include "trace_db_test_support.h"
#include "web_operation.h"

namespace {

using namespace TraceDbTests;

// Two parameters a row (the address and "sizes"): a budget of 11 makes
// batches of 5 rows.
constexpr int kBudget = 11;
constexpr int kRowsPerBatch = 5;

Json::Value AddressDescription()
{
    return Description({Field("Address", 4)}, {Column("Address", 0, kNone, 0, 1)});
}

// Records whose address is first, first + 1, ...
Json::Value Addresses(int count, int first)
{
    Json::Value records(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        Json::Value record;
        record["0"] = first + i;
        records.append(record);
    }
    return records;
}

std::string ExpectedRows(int count, int first)
{
    std::string rows;
    for (int i = 0; i < count; ++i) {
        // Line breaks only stand between rows, so a test can append a further row to the text.
        // Each row ends in 04, its sizes column.
        rows += (i == 0 ? "" : "\n") + std::to_string(first + i) + "|04";
    }
    return rows;
}

int Deliver(TraceDB& db, const WebDbTesting::TraceFixture& fixture, const Json::Value& records)
{
    // InsertRecords gets pointers into this delivery, which goes away on return; the rows have to
    // be in SQLite by then.
    WebDbTesting::Delivery delivery = fixture.Pack(records);
    return db.InsertRecords(delivery.count, delivery.records.data(), delivery.valid.data(), delivery.pool);
}

int BatchRuns(OpenTraceDB& db)
{
    // The last argument 0 leaves SQLite's counter running, so this is the total since the
    // statement was prepared.
    return sqlite3_stmt_status(db.insertBatch, SQLITE_STMTSTATUS_RUN, 0);
}

TEST(TraceDbInsert, StoresFullBatchesWhileMoreThanABatchRemainsAndTheRestApart)
{
    // A batch runs only while more than five rows remain, so the last one to five go to the
    // remainder statement: 5 rows need no batch run, 17 need three and leave 2, and 15 need two
    // and leave 5.
    const struct {
        int count;
        int batchRuns;  // runs of the batch statement
    } cases[] = {{kRowsPerBatch, 0}, {kRowsPerBatch + 1, 1}, {3 * kRowsPerBatch + 2, 3}, {3 * kRowsPerBatch, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        WebDbTesting::TraceFixture fixture(AddressDescription());
        OpenTraceDB db;
        // Set before CreateSchema, which fixes the rows per batch and prepares the batch
        // statement.
        db.SetParameterBudget(kBudget);
        ASSERT_EQ(db.CreateSchema(fixture.Operation()), 0) << db.LastError();
        ASSERT_EQ(db.RowsPerBatch(), static_cast<std::uint32_t>(kRowsPerBatch));
        EXPECT_EQ(Deliver(db, fixture, Addresses(c.count, 100)), 0);
        EXPECT_EQ(BatchRuns(db), c.batchRuns);
        EXPECT_EQ(StoredRows(db), ExpectedRows(c.count, 100));
        EXPECT_EQ(db.RowCount(), static_cast<std::uint64_t>(c.count));
        EXPECT_EQ(db.LastError(), "");
    }
}

TEST(TraceDbInsert, RowCountFollowsTheRowidsOverDeliveries)
{
    WebDbTesting::TraceFixture fixture(AddressDescription());
    OpenTraceDB db;
    db.SetParameterBudget(kBudget);
    ASSERT_EQ(db.CreateSchema(fixture.Operation()), 0) << db.LastError();
    ASSERT_EQ(Deliver(db, fixture, Addresses(7, 0)), 0);
    ASSERT_EQ(Deliver(db, fixture, Addresses(3, 7)), 0);
    EXPECT_EQ(db.RowCount(), 10u);
    // The addresses run from 0 to 9 over both deliveries, so each equals its rowid less one; the
    // sum counts the rows where that holds, and 10 means no gap and no change of order.
    EXPECT_EQ(Rows(db.Connection(), "SELECT min(rowid), max(rowid), count(*), sum(rowid - 1 = c001) FROM TraceTable"),
              "1|10|10|10");
}

TEST(TraceDbInsert, TheEndNoticeAndEmptyDeliveriesStoreNothing)
{
    WebDbTesting::TraceFixture fixture(AddressDescription());
    OpenTraceDB db;
    ASSERT_EQ(db.CreateSchema(fixture.Operation()), 0) << db.LastError();
    EXPECT_EQ(db.OnDecodedRecords(0, nullptr, nullptr, nullptr, std::string()), 0);
    unsigned char buffer[8] = {};
    EXPECT_EQ(db.InsertRecords(0, buffer, buffer, std::string()), 0);
    EXPECT_EQ(db.OnDecodedRecords(0, buffer, buffer, nullptr, std::string()), 0);
    // Rows without their buffers are refused, not read.
    EXPECT_EQ(db.InsertRecords(3, nullptr, buffer, std::string()), -1);
    // A missing buffer, which InsertRecords answers with -1, gives 0 here, so the result of
    // OnDecodedRecords does not show the failure.
    EXPECT_EQ(db.OnDecodedRecords(3, buffer, nullptr, nullptr, std::string()), 0);
    EXPECT_EQ(db.RowCount(), 0u);
    EXPECT_EQ(Rows(db.Connection(), "SELECT count(*) FROM TraceTable"), "0");
}

TEST(TraceDbInsert, ADeliveryBeforeTheSchemaIsDropped)
{
    WebDbTesting::TraceFixture fixture(AddressDescription());
    OpenTraceDB db;
    WebDbTesting::Delivery delivery = fixture.Pack(Addresses(3, 0));
    EXPECT_EQ(db.InsertRecords(delivery.count, delivery.records.data(), delivery.valid.data(), delivery.pool), -1);
    EXPECT_EQ(db.OnDecodedRecords(delivery.count, delivery.records.data(), delivery.valid.data(), nullptr,
                                  delivery.pool),
              0);
    EXPECT_EQ(db.RowCount(), 0u);
    EXPECT_EQ(db.LastError(), "");
    // The schema comes after the dropped delivery, and the empty table shows that the three rows
    // were not kept for later.
    ASSERT_EQ(db.CreateSchema(fixture.Operation()), 0) << db.LastError();
    EXPECT_EQ(Rows(db.Connection(), "SELECT count(*) FROM TraceTable"), "0");
}

TEST(TraceDbInsert, ARefusedInsertKeepsWhatWasStoredAndTheNextDeliveryStores)
{
    WebDbTesting::TraceFixture fixture(AddressDescription());
    OpenTraceDB db;
    db.SetParameterBudget(kBudget);
    ASSERT_EQ(db.CreateSchema(fixture.Operation()), 0) << db.LastError();
    ASSERT_EQ(db.Exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON TraceTable WHEN NEW.c001 = 7 "
                      "BEGIN SELECT RAISE(ABORT, 'marker refused'); END"),
              0)
        << db.LastError();

    // Rows 0 to 4 are the first batch, 5 to 9 the second, which the marker 7
    // stops: with journalling off its rows ahead of the marker stay.
    EXPECT_EQ(Deliver(db, fixture, Addresses(12, 0)), 0);
    EXPECT_EQ(db.LastError(), "marker refused");
    // Addresses 0 to 4 come from the first batch and 5 and 6 from the second; 8 and 9 are lost
    // with the marker, and so are 10 and 11, since the delivery ends there. The call still returns
    // 0; the error text is what tells.
    EXPECT_EQ(StoredRows(db), ExpectedRows(7, 0));
    EXPECT_EQ(db.RowCount(), 7u);

    // The remainder statement refused alike.
    EXPECT_EQ(Deliver(db, fixture, Addresses(3, 6)), 0);
    // Three rows fit the remainder statement alone: 6 is stored a second time, 7 is refused and 8
    // never gets there.
    EXPECT_EQ(StoredRows(db), ExpectedRows(7, 0) + "\n6|04");
    EXPECT_EQ(db.RowCount(), 8u);

    ASSERT_EQ(db.Exec("DROP TRIGGER refuse"), 0) << db.LastError();
    // Six rows use the batch once and the remainder once, so both statements are shown to work
    // again after their failures, and the rowids go on at 9 without a gap.
    EXPECT_EQ(Deliver(db, fixture, Addresses(6, 100)), 0);
    EXPECT_EQ(db.RowCount(), 14u);
    EXPECT_EQ(Rows(db.Connection(), "SELECT rowid, c001 FROM TraceTable WHERE rowid > 8 ORDER BY rowid LIMIT 2"),
              "9|100\n10|101");
    EXPECT_EQ(Rows(db.Connection(), "SELECT count(*) FROM TraceTable"), "14");

    EXPECT_EQ(db.Exec("SELECT 1 FROM nowhere"), -1);
    EXPECT_EQ(db.LastError(), "no such table: nowhere");
}

}  // namespace
