// The ITM views of a trace's blocks over a tree whose PipeFactory.so is the
// double, its rows scripted as the ITM decoder gives them: every row as text,
// the data-watchpoint variables (one named by the program's symbol), the
// exceptions, the software messages during and after the reading, and the
// checks before them; and the views of an ITM trace database, handed to it.
#include <gtest/gtest.h>

#include <json/value.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "engine_testing.h"
#include "itm_db.h"
#include "qx_testing/temporary_folder.h"
#include "trace_db.h"
#include "web_db_testing/trace_fixture.h"
#include "web_lumen_tools.h"
#include "web_operation.h"
#include "web_testing/json_text.h"
#include "web_testing/program_description.h"

namespace {

using ConfigManagerTesting::PipeFactoryDouble;
using WebTesting::CompactJson;

constexpr const char* kCpu = "vell2/Armv7m_0";
const std::string kTreeBase = QX_TRACE_TREE "/wkb_base/";

using View = int (WebLumenTools::*)(int, std::uint32_t&, Json::Value&);

// A test scripts the decoder's rows, opens a trace with Traced() or Read(), and compares a view's
// whole answer as compact JSON. The double must know its CPU, receiver and columns before a trace
// is created, which is why SetUp does this and the tests only add rows.
class ItmViews : public testing::Test {
protected:
    void SetUp() override
    {
        ConfigManagerTesting::TestProfile();
        engine_ = EngineTesting::Engine(kTreeBase);
        ASSERT_NE(engine_, nullptr);
        // A program whose symbol "counter" covers 0x3000 to 0x3007.
        QxTesting::WriteFile(program_, std::string(16, '\0'));
        WebTesting::WriteProgramDescription(
            program_, WebTesting::ProgramDescription(0x3000, {0, 0}, "counter", folder_.Path().string()));
        pipe_.AddCpu(kCpu, program_);
        pipe_.AddReceiver("ETB");
        // The ITM decoder's columns as the views read them; column 6 is 9
        // bytes wide, a size no number cell has.
        pipe_.AddColumn("Index", 1, 32, false);
        // The scripted rows count columns from 0 while the second argument here counts from 1.
        // "1=3" in a row is therefore this Channel column, and "9=7" is Delta, declared with 10.
        pipe_.AddColumn("Channel", 2, 8, false);
        pipe_.AddColumn("Text", 3, 0, true);
        pipe_.AddColumn("Value", 4, 64, false);
        pipe_.AddColumn("Short", 5, 16, false);
        pipe_.AddColumn("Message", 6, 0, true);
        pipe_.AddColumn("Wide", 7, 72, false);
        pipe_.AddColumn("Seven", 8, 32, false);
        pipe_.AddColumn("Eight", 9, 32, false);
        pipe_.AddColumn("Delta", 10, 64, false);
    }
    void TearDown() override { EngineTesting::EndRecords(*engine_, handles_); }

    template <typename Call>
    int Locked(const Call& call)
    {
        return EngineTesting::Locked(*engine_, call);
    }

    // A trace of kCpu with its program file and columns, blocks of two rows.
    int Traced()
    {
        // Two rows per block makes a handful of rows span several blocks, so a view that loses its
        // state between blocks gives a different table.
        const int handle = EngineTesting::NewTraceRecord(kCpu, 2);
        // Noted before the calls that may fail, so that TearDown ends the record in any case.
        handles_.push_back(handle);
        EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(handle); }), 0);
        std::vector<std::string> names;
        // The object file gives the views the program's symbols; without it a watchpoint's
        // variable could not be named "counter".
        EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadObjectFile(handle); }), 0);
        // The views look for this step: a trace whose column names were not read is answered with
        // -3.
        EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadTraceColumnNames(handle, names); }), 0);
        return handle;
    }

    // The trace of the rows, read whole.
    int Read(const std::string& rows)
    {
        // The rows are scripted before the trace is opened and fetched, so the reading finds all
        // of them.
        pipe_.SetRows(rows);
        const int handle = Traced();
        EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.FetchTraceData(handle); }), 0);
        // FetchTraceData returning 0 does not mean that the rows are there. The record is waited
        // for, so that a view called next sees the whole trace.
        EXPECT_TRUE(EngineTesting::WaitRead(WebOperation::FindShared(handle)));
        return handle;
    }

    // The view's result: its table's text, or the error.
    std::string Call(View view, int handle, std::uint32_t expectedCount)
    {
        std::uint32_t count = 0;
        Json::Value table(Json::objectValue);
        // The view is a pointer to member, which lets every test go through the same lock, error
        // text and count check.
        const int result = Locked([&](WebLumenTools& engine) { return (engine.*view)(handle, count, table); });
        if (result != 0) {
            // A failure becomes one string of code and text, such as "-4 Trace data not read yet".
            // The count is not compared then, so the count passed for an expected failure has no
            // effect.
            return std::to_string(result) + " " + engine_->LastError();
        }
        EXPECT_EQ(count, expectedCount);
        return CompactJson(table);
    }

    // Polls every 2 ms for up to 10 seconds and gives false on a timeout, so a reading that stalls
    // fails the test instead of hanging it. The condition is tested before the clock, so one that
    // already holds never times out.
    template <typename Done>
    static bool WaitFor(const Done& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    WebLumenTools* engine_ = nullptr;
    PipeFactoryDouble pipe_;
    QxTesting::TemporaryFolder folder_;
    // Built from folder_, so it has to stay declared after it.
    const std::string program_ = folder_ / "itm.out";
    std::vector<int> handles_;
};

TEST_F(ItmViews, EveryRowAsTextCells)
{
    // Cells the script leaves out become empty strings. Value and Short come out as hexadecimal
    // without a prefix: 0x1F gives "1f" and 0xBEEF gives "beef". The 9-byte column cannot be shown
    // as a number, so its 5 becomes the text "bad0bad0", while in the second row, where it has no
    // value, it stays empty like the others.
    const int handle = Read("1=3|2=ab|3=0x1F|6=5|9=7\n4=0xBEEF|5=Character\n");
    EXPECT_EQ(Call(&WebLumenTools::ReadItmTraceData, handle, 2),
              R"({"data":[["","3","ab","1f","","","bad0bad0","","","7"],)"
              R"(["","","","","beef","Character","","","",""]],)"
              R"("header":["Index","Channel","Text","Value","Short","Message","Wide","Seven","Eight","Delta"]})");
}

TEST_F(ItmViews, VariablesOfTheDataWatchpoints)
{
    // Column 9 is the time since the row before, and the view adds these up. An address row sets
    // the variable that the following reads and writes belong to, until the next address row.
    // Address rows give no table row but their time counts.
    const int handle = Read(
        // Before any address: the time alone.
        "9=1|5=Data_WP: Read|3=5\n"
        "9=1|5=Data_WP Address Offset:|3=0x2000\n"
        "9=2|5=Data_WP: Write|3=9\n"
        // The program's symbol names the second variable; the rows so far
        // get its pair.
        "9=1|5=Data_WP Address Offset:|3=0x3004\n"
        "9=1|5=Data_WP: Read|3=0xFFFFFFFFFFFFFFFF\n"
        "5=Data_WP Address Offset:|3=0x2000\n"
        "9=3|5=Data_WP: Read|3=1\n"
        "9=4|5=Character|2=x\n");
    // The deltas 1, 1, 2, 1, 1, none and 3 put the four accesses at 1, 4, 6 and 9. The address
    // 0x3004 lies inside "counter", so its columns carry the symbol's name, while 0x2000 has none
    // and stays hexadecimal. The largest 64-bit value must come out unsigned, not as -1. The final
    // Character row adds nothing.
    EXPECT_EQ(Call(&WebLumenTools::ReadItmTraceDataVariableProfiling, handle, 4),
              R"({"data":[[1,null,null,null,null],[4,null,9,null,null],[6,null,null,18446744073709551615,null],)"
              R"([9,1,null,null,null]],"header":["Timestamp","2000 Rd","2000 Wr","counter Rd","counter Wr"]})");
}

TEST_F(ItmViews, ExceptionsWithThoseActiveBesideThem)
{
    // Every row moves the time on by 1, so the first number of a result row is also the number of
    // its script row.
    const int handle = Read(
        "9=1|5=Exception Entry|3=11|2=SysTick\n"
        "9=1|5=Exception Entry|3=15|2=IRQ0\n"
        "9=1|5=Exception Exit|3=15\n"
        "9=1|5=Exception Exit|3=11\n"
        // Number 0: no exception.
        "9=1|5=Exception Entry|3=0|2=none\n"
        "9=1|5=Exception Return|3=0x10000000B\n"
        "9=1|5=Exception|3=15\n"
        "9=1|5=Data_WP: Read|3=1\n");
    // Each pair holds an index into "exclist" and a code: 1 for entry, 2 for exit, 3 for return,
    // and 0 for an exception active beside the event. At time 2, IRQ0 enters while SysTick is
    // active, giving [[1,1],[0,0]]. The return's number 0x10000000B counts as 11, so bit 32 is
    // dropped. The plain "Exception" row names its exception without a code. Time 5 is missing
    // because its number is 0, and the last row only extends the range to 8.
    EXPECT_EQ(Call(&WebLumenTools::ReadItmExceptionProfiling, handle, 6),
              R"({"data":[[1,0,[[0,1]]],[2,0,[[1,1],[0,0]]],[3,0,[[1,2],[0,0]]],[4,0,[[0,2]]],)"
              R"([6,0,[[0,3]]],[7,0,[[1],[0,0]]]],"exclist":[{"name":"SysTick","num":11},{"name":"IRQ0","num":15}],)"
              R"("header":["Time","EventType","EventInfo"],"timerange":[0,8]})");
}

TEST_F(ItmViews, SoftwareMessagesOfEachBlockOnceDuringTheReading)
{
    // Five rows in blocks of two fill two blocks and half of a third. The message "abc" lies
    // within the first block, and "7x" runs from the second into the third.
    pipe_.SetRows("9=1|1=1|5=Character|2=ab\n"
                  "9=1|1=1|5=Character|2=c\n"
                  "9=1|1=2|5=Binary|3=0x1FFFFFFFF\n"
                  "9=1|1=1|5=Binary|3=7\n"
                  "9=1|1=1|5=Character|2=x\n");
    const int handle = Traced();
    // The trace and its columns exist but no reading was started, which is the last of the checks
    // before the data.
    ASSERT_EQ(Call(&WebLumenTools::ReadItmTraceDataSWMessages, handle, 0), "-4 Trace data not read yet");
    // The test watches the record's counters while the reading changes them, so it keeps a shared
    // owner of the record.
    const std::shared_ptr<WebOperation> record = WebOperation::FindShared(handle);
    // With the capture started before the fetch, the reading stays open after the last scripted
    // row until StopTraceCapture.
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.StartTraceCapture(handle); }), 0);
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.FetchTraceData(handle); }), 0);
    // WaitRead cannot be used here, since the reading does not end by itself; the number of rows
    // read shows that all five have arrived.
    ASSERT_TRUE(WaitFor([&] { return record->rowsRead.load() == 5; }));
    // Makes sure that the next calls really run during the reading and not after it.
    ASSERT_TRUE(record->reading.load());
    // A new row at every change of channel, "Binary" too.
    EXPECT_EQ(Call(&WebLumenTools::ReadItmTraceDataSWMessages, handle, 3),
              R"({"data":[[1,1,"abc"],[3,2,"4294967295"],[4,1,"7x"]]})");
    // Messages are handed out once. A caller that polls gets only what is new, and so an empty
    // table when nothing came in between.
    EXPECT_EQ(Call(&WebLumenTools::ReadItmTraceDataSWMessages, handle, 0), R"({"data":[]})");
    // Five rows make three blocks, and the half-full last one counts as done as well.
    EXPECT_EQ(record->swMessageBlocksDone, 3);
    // Rows that hold no message.
    pipe_.AppendRows(3);
    // The three appended rows follow the first five, so the count to wait for is 8.
    ASSERT_TRUE(WaitFor([&] { return record->rowsRead.load() == 8; }));
    EXPECT_EQ(Call(&WebLumenTools::ReadItmTraceDataSWMessages, handle, 0), R"({"data":[]})");
    // Must come before WaitRead, because the open capture is what keeps the reading going.
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.StopTraceCapture(handle); }), 0);
    ASSERT_TRUE(EngineTesting::WaitRead(record));
    // The end of the reading does not start the messages over: blocks already handed out stay
    // handed out.
    EXPECT_EQ(Call(&WebLumenTools::ReadItmTraceDataSWMessages, handle, 0), R"({"data":[]})");
}

TEST_F(ItmViews, ALineEndLeavesAnEmptyRowOfItsChannel)
{
    // In the script a line feed ends a row, so the text is written with ";" and exchanged in the
    // stored blocks afterwards.
    const int handle = Read("1=4|5=Character|2=ok;\n");
    // The decoder's characters hold a line feed where the script has ";".
    WebOperation& record = *WebOperation::FindHandle(handle);
    // One character replaces one, so the stored strings keep their lengths and positions. This has
    // to happen after the reading has finished and before the view reads the blocks.
    for (std::size_t index = 0; index < record.blocks.Size(); ++index) {
        std::string& strings = record.blocks[index].strings;
        std::replace(strings.begin(), strings.end(), ';', '\n');
    }
    // One scripted row gives two table rows: the text up to and including the line feed, then an
    // empty one of the same channel for what follows. The script gives no time, so both are at 0.
    EXPECT_EQ(Call(&WebLumenTools::ReadItmTraceDataSWMessages, handle, 2), R"({"data":[[0,4,"ok\n"],[0,4,""]]})");
}

TEST_F(ItmViews, TheChecksComeInOrder)
{
    // Three records, each stopped at a different step: this one has no trace, "unread" has a trace
    // without column names, and "handle" lacks only the data. Each must fail at its own check, so
    // a changed order of the checks would give another code.
    const int traceless = EngineTesting::NewTraceRecord(kCpu, 2);
    handles_.push_back(traceless);
    const int handle = Traced();
    const int unread = EngineTesting::NewTraceRecord(kCpu, 2);
    handles_.push_back(unread);
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(unread); }), 0);
    // All four views share the same checks, with the same codes and texts.
    for (const View view : {&WebLumenTools::ReadItmTraceData, &WebLumenTools::ReadItmTraceDataVariableProfiling,
                            &WebLumenTools::ReadItmExceptionProfiling, &WebLumenTools::ReadItmTraceDataSWMessages}) {
        EXPECT_EQ(Call(view, 999999, 0), "-1 Operation not found");
        EXPECT_EQ(Call(view, traceless, 0), "-2 Trace operation not created");
        EXPECT_EQ(Call(view, unread, 0), "-3 Column information not read");
        EXPECT_EQ(Call(view, handle, 0), "-4 Trace data not read yet");
    }
}

}  // namespace

namespace {

// The views an ITM trace database reads, over databases filled from
// WebDbTesting::TraceFixture's operation and attached to a record of the
// engine's table: what they answer is the database's own answer.
class ItmDatabaseViews : public testing::Test {
protected:
    using Page = int (WebLumenTools::*)(int, std::uint32_t, std::uint32_t, Json::Value&, std::uint32_t&,
                                        std::uint32_t&);
    using ItmPage = int (ItmDB::*)(Json::Value&, std::uint32_t, int, int&);

    void SetUp() override
    {
        ConfigManagerTesting::TestProfile();
        engine_ = EngineTesting::Engine(kTreeBase);
        ASSERT_NE(engine_, nullptr);
    }
    void TearDown() override
    {
        // No reading is started for these records, so releasing the handles is enough to end them.
        for (int handle : handles_) {
            WebOperation::ReleaseHandle(handle);
        }
    }

    // A database of the parameters over the fixture's columns (the channel
    // column left out when asked), holding three rows.
    std::shared_ptr<TraceDB> Filled(const char* parameters, bool withChannel = true)
    {
        // "source" is the position of a field in fixture_'s list: Time takes 0, Cycles, and Type
        // takes 5, Event Type. Reordering the fields there would change what these columns hold.
        Json::Value columns = WebTesting::ParsedJson(R"([
            {"name": "Time", "source": 0, "datatype": 2, "format": 2, "transform": 7},
            {"name": "Type", "source": 5, "datatype": 1, "format": 2, "transform": 8},
            {"name": "Channel", "source": 1, "datatype": 0, "format": 0, "transform": 8},
            {"name": "Value", "source": 3, "datatype": 0, "format": 1, "transform": 8},
            {"name": "Text", "source": 2, "datatype": 1, "format": 2, "transform": 8}])");
        if (!withChannel) {
            // Index 2 is the Channel column in the list above.
            columns.removeIndex(2, nullptr);
        }
        // The columns have to be set before the fixture's operation is given to CreateSchema.
        fixture_.SetColumns(columns);
        std::shared_ptr<TraceDB> database = CreateTraceDB(WebTesting::ParsedJson(parameters));
        const int schema = database->CreateSchema(fixture_.Operation());
        // Without its channel column the ITM schema fails with -4. That is expected here, as it
        // makes the database whose reads fail later.
        EXPECT_EQ(schema, withChannel ? 0 : -4) << database->LastError();
        // The keys are field positions again, so "5" is the event type and "2" the text. The third
        // row has no channel, as the exception's name and number are what it carries.
        const WebDbTesting::Delivery delivery = fixture_.Pack(WebTesting::ParsedJson(R"([
            {"0": 10, "1": 1, "2": "a", "5": "Character"},
            {"0": 20, "1": 1, "2": "b", "5": "Character"},
            {"0": 30, "2": "SysTick", "3": 15, "5": "Entry to Exception"}])"));
        // Copied because the delivery is const and the database is given pointers it may write
        // through.
        std::vector<unsigned char> records = delivery.records;
        std::vector<unsigned char> valid = delivery.valid;
        database->OnDecodedRecords(delivery.count, records.data(), valid.data(), nullptr, delivery.pool);
        // Holds for the database without a schema too. Its pages are therefore not empty, and a
        // read of them reaches the failure instead of stopping at the row count.
        EXPECT_EQ(database->RowCount(), 3u);
        return database;
    }

    // A record with a trace and the database.
    int Holding(const std::shared_ptr<TraceDB>& database)
    {
        const int handle = WebOperation::CreateHandle();
        handles_.push_back(handle);
        WebOperation& record = *WebOperation::FindHandle(handle);
        // Makes the record count as one with a trace; the pages are refused with "Trace operation
        // not created" otherwise.
        record.traceIndex = 0;
        // The record shares the database with the test, which can then read the same object
        // directly for the expected answer.
        record.traceDb = database;
        return handle;
    }

    std::string CallPage(Page page, int handle, std::uint32_t first, std::uint32_t& available,
                         std::uint32_t& count)
    {
        Json::Value table(Json::objectValue);
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        // Asks for 99 rows where the database holds 3, so the engine has to cut the request down
        // to what is there.
        const int result = (engine_->*page)(handle, first, 99, table, available, count);
        return result != 0 ? std::to_string(result) + " " + engine_->LastError() : CompactJson(table);
    }

    WebLumenTools* engine_ = nullptr;
    // The order of the fields matters: the columns and the rows in Filled() refer to them by
    // position.
    WebDbTesting::TraceFixture fixture_{WebTesting::ParsedJson(R"({"fields": [
        {"name": "Cycles", "size": 4}, {"name": "Channel", "size": 1}, {"name": "Text", "size": 6, "text": true},
        {"name": "Value", "size": 8}, {"name": "Flags", "size": 1}, {"name": "Event Type", "size": 6, "text": true}],
        "clockHz": 1000, "columns": []})")};
    std::vector<int> handles_;
};

TEST_F(ItmDatabaseViews, PagesAndTheProfileAreTheDatabasesOwn)
{
    const std::shared_ptr<TraceDB> database = Filled(R"({"traceType": "Itm"})");
    // The cast to a reference throws if the parameters did not give an ITM database, which ends
    // the test here.
    ItmDB& itm = dynamic_cast<ItmDB&>(*database);
    const int handle = Holding(database);
    const struct {
        Page page;
        ItmPage itmPage;
    } pages[] = {{&WebLumenTools::ReadItmTraceDataLoggingPage, &ItmDB::ReadLoggingPage},
                 {&WebLumenTools::ReadItmTraceDataVariablePage, &ItmDB::ReadVariablePage},
                 {&WebLumenTools::ReadItmTraceDataExceptionPage, &ItmDB::ReadExceptionPage}};
    for (const auto& page : pages) {
        for (const std::uint32_t first : {0u, 1u}) {
            Json::Value expected(Json::objectValue);
            int entries = 0;
            // The database is asked for exactly the rows that remain, 3 from the first and 2 from
            // the second, while the engine is asked for 99. Equal tables show that the engine
            // limited the count itself.
            ASSERT_EQ((itm.*page.itmPage)(expected, first, static_cast<int>(3 - first), entries), 0);
            std::uint32_t available = 0;
            std::uint32_t count = 0;
            EXPECT_EQ(CallPage(page.page, handle, first, available, count), CompactJson(expected));
            EXPECT_EQ(available, 3 - first);
            EXPECT_EQ(count, static_cast<std::uint32_t>(entries));
        }
        // From the row count on, and beyond it: no rows.
        for (const std::uint32_t first : {3u, 4u, 0xFFFFFFFFu}) {
            // Starting at 7 shows that both numbers are set to 0 rather than left as they were.
            // The largest first row matters because adding the 99 requested rows to it in 32 bits
            // wraps to 98, which would look like a row within reach.
            std::uint32_t available = 7;
            std::uint32_t count = 7;
            EXPECT_EQ(CallPage(page.page, handle, first, available, count), "{}") << first;
            EXPECT_EQ(available, 0u);
            EXPECT_EQ(count, 0u);
        }
    }
    Json::Value expected(Json::objectValue);
    int entries = 0;
    ASSERT_EQ(itm.ReadFunctionProfile(expected, entries), 0);
    std::uint32_t count = 0;
    Json::Value table(Json::objectValue);
    // Taken only after the last CallPage, which locks for itself; the mutex is not recursive, so
    // holding it earlier would block the test for good.
    const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
    EXPECT_EQ(engine_->ReadItmTraceDataFuncProfiling(handle, count, table), 0);
    EXPECT_EQ(table, expected);
    EXPECT_EQ(count, static_cast<std::uint32_t>(entries));
}

TEST_F(ItmDatabaseViews, OtherDatabasesAndFailuresAreAnswered)
{
    // Parameters without a trace type give a database that has rows but is not an ITM one.
    const int plain = Holding(Filled("{}"));
    const int failing = Holding(Filled(R"({"traceType": "Itm"})", false));
    const int without = Holding(nullptr);
    WebOperation::FindHandle(without)->traceIndex = 0;
    const int traceless = Holding(nullptr);
    // Takes back the trace index Holding() gave the record, so the check for a trace fails before
    // the database is looked at.
    WebOperation::FindHandle(traceless)->traceIndex = -1;
    std::uint32_t available = 0;
    std::uint32_t count = 0;
    const Page page = &WebLumenTools::ReadItmTraceDataLoggingPage;
    EXPECT_EQ(CallPage(page, plain, 0, available, count), "-2 Itm Trace database handle is invalid");
    // An empty page is 0 rows whatever the kind.
    EXPECT_EQ(CallPage(page, plain, 3, available, count), "{}");
    // This database is of the right kind, so the text differs from the one for a wrong kind
    // although the code is the same.
    EXPECT_EQ(CallPage(page, failing, 0, available, count), "-2 Itm Trace database read failed");
    EXPECT_EQ(CallPage(page, without, 0, available, count), "-2 Itm Trace database handle is invalid");
    EXPECT_EQ(CallPage(page, traceless, 0, available, count), "-2 Trace operation not created");
    EXPECT_EQ(CallPage(page, 999999, 0, available, count), "-1 Operation not found");
    // The profile takes no page and so has no empty-page answer. A database of another kind and a
    // missing one are refused alike.
    for (const int handle : {plain, without}) {
        Json::Value table(Json::objectValue);
        // Declared inside the loop, so the lock is released before the next pass takes it again.
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        EXPECT_EQ(engine_->ReadItmTraceDataFuncProfiling(handle, count, table), -2);
        EXPECT_EQ(engine_->LastError(), "Itm Trace database handle is invalid");
    }
}

}  // namespace
