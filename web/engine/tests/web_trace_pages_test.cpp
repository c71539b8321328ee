// The pages of a trace over a tree whose PipeFactory.so is the double: the
// default and the browser's columns, the transforms over the object-file
// fixture (data/objects), pages across blocks and during the reading, the
// graph's and the recent rows, the CSV read back by Python's csv module, the
// text and validity cells of hand-made blocks, traces with a trace table
// database, and the MTB branch view with and without a disassembler. Run
// under -DQX_SANITIZE=address,undefined too.
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "engine_testing.h"
#include "object_file_info.h"
#include "qx_testing/temporary_folder.h"
#include "trace_app.h"
#include "web_disasm.h"
#include "web_lumen_tools.h"
#include "web_operation.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ConfigManagerTesting::PipeFactoryDouble;

constexpr const char* kCpu = "vell2/Armv8a_0";
const std::string kTreeBase = QX_TRACE_TREE "/wkb_base/";
const std::string kFixture = QX_ENGINE_TEST_DATA "/objects";

// Malformed text is reported with the parser's message and the test goes on with what was parsed.
// Descriptions that are valid JSON but of the wrong kind, such as "[3]", pass, since the engine is
// to judge them.
Json::Value Parsed(const std::string& text)
{
    Json::Value value;
    std::istringstream in(text);
    std::string errors;
    Json::CharReaderBuilder builder;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors << ": " << text;
    return value;
}

// An empty indentation puts everything on one line without blanks, and object members come out
// sorted by name, so the expected texts below are written in that form.
std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// The object-file fixture in a folder of the test's own, its sources' folder
// filled in.
class StagedProgram {
public:
    // The description has to name the folder the sources lie in, which is known only at run time.
    // Its placeholder is therefore replaced by the path of the copy, and the directory names
    // expected below are this folder.
    StagedProgram()
    {
        for (const char* name : {"app.out", "main.c", "util.c"}) {
            fs::copy_file(kFixture + "/" + name, folder_ / name);
        }
        std::ifstream in(kFixture + "/app.out.objinfo.json");
        std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Searches from the start in each turn until no placeholder is left; 9 is the length of
        // "@SOURCES@".
        for (std::size_t at; (at = description.find("@SOURCES@")) != std::string::npos;) {
            description.replace(at, 9, folder_.Path().string());
        }
        // The description lies beside the program under its name with the suffix added. The
        // unnamed stream is closed at the end of the statement, so the file is complete when the
        // constructor returns.
        std::ofstream(Path() + ".objinfo.json") << description;
    }
    std::string Path() const { return folder_ / "app.out"; }
    std::string Folder() const { return folder_.Path().string(); }

private:
    QxTesting::TemporaryFolder folder_;
};

// Untraced(), Traced() and Read() build on each other, each taking the operation one stage
// further, so a test picks the stage it needs. Columns and rows of the double have to be set up
// before, since Traced() reads the column names and Read() the rows.
class TracePages : public testing::Test {
protected:
    template <typename Call>
    auto Locked(const Call& call)
    {
        // Hands on the call's own return type, as SaveAsCsv answers with a bool and the others
        // used here with an int.
        return EngineTesting::Locked(*engine_, call);
    }

    void SetUp() override
    {
        ConfigManagerTesting::TestProfile();
        engine_ = EngineTesting::Engine(kTreeBase);
        ASSERT_NE(engine_, nullptr);
        // The staged program becomes the CPU's program file, from which ReadObjectFile later gets
        // functions and lines. No columns are added here, as each test needs its own.
        pipe_.AddCpu(kCpu, program_.Path());
        pipe_.AddReceiver("ETB");
    }
    void TearDown() override
    {
        for (int handle : handles_) {
            if (WebOperation::FindHandle(handle) != nullptr) {
                Locked([&](WebLumenTools& engine) { return engine.DestroyTrace(handle); });
            }
        }
    }

    // A trace operation of kCpu, without its trace.
    int Untraced(std::uint32_t linesPerPage = 32768)
    {
        // The lines per page also set how many rows go into a block: with 32768, a trace of 32918
        // rows makes two blocks.
        const int handle = EngineTesting::NewTraceRecord(kCpu, linesPerPage);
        handles_.push_back(handle);
        return handle;
    }

    // A trace operation of kCpu with its trace and the decoder's columns.
    int Traced(std::uint32_t linesPerPage = 32768)
    {
        const int handle = Untraced(linesPerPage);
        EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(handle); }), 0);
        std::vector<std::string> names;
        EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadTraceColumnNames(handle, names); }), 0);
        return handle;
    }

    // A traced operation read whole.
    int Read(std::uint32_t linesPerPage = 32768)
    {
        const int handle = Traced(linesPerPage);
        // FetchTraceData only starts the reading, so the rows are complete after the wait, which
        // runs outside the engine's lock.
        EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.FetchTraceData(handle); }), 0);
        EXPECT_TRUE(WaitRead(handle));
        return handle;
    }

    // Waits on a shared pointer, which keeps the record alive for as long as the wait lasts.
    static bool WaitRead(int handle) { return EngineTesting::WaitRead(WebOperation::FindShared(handle)); }

    struct Page {
        int result = 0;
        Json::Value rows;
        // A start value that no test expects as a real count. When it is still 12345 afterwards,
        // the engine did not set the count, which differs from an empty page with 0.
        std::uint32_t count = 12345;
    };
    // Asks for the rows from page * size on, size being independent of the lines per page of the
    // operation.
    Page ReadPage(int handle, std::uint32_t page, std::uint32_t size)
    {
        Page answer;
        answer.result = Locked(
            [&](WebLumenTools& engine) { return engine.ReadTraceDataPage(handle, page, size, answer.rows, answer.count); });
        return answer;
    }

    int Columns(int handle, const std::string& descriptions)
    {
        return Locked([&](WebLumenTools& engine) { return engine.SetupColumnProcessing(handle, Parsed(descriptions)); });
    }

    WebLumenTools* engine_ = nullptr;
    PipeFactoryDouble pipe_;
    StagedProgram program_;
    std::vector<int> handles_;
};

// The number of a "0x..." cell.
std::uint64_t HexValue(const Json::Value& cell)
{
    // With base 16, stoull accepts the "0x" in front. A null cell gives an empty text, on which it
    // throws, so a missing value does not pass as 0.
    return std::stoull(cell.asString(), nullptr, 16);
}

TEST_F(TracePages, APageStraddlesTwoBlocksInTraceOrder)
{
    pipe_.AddColumn("Index", 1, 32, false);
    pipe_.AddColumn("Next", 2, 64, false);
    pipe_.AddColumn("Text", 3, 0, true);
    pipe_.GenerateRows(32768 + 150);
    const int handle = Traced();

    // The first page asked starts the reading and answers at once.
    const Page started = ReadPage(handle, 0, 100);
    EXPECT_EQ(started.result, 0);
    // The count is untouched: the call has started the reading and has no page to report yet.
    EXPECT_EQ(started.count, 12345u);
    EXPECT_EQ(Compact(started.rows), "[]");
    ASSERT_TRUE(WaitRead(handle));
    ASSERT_EQ(WebOperation::FindHandle(handle)->blocks.Size(), 2u);

    // Page 327 of 100 rows covers rows 32700 to 32799: 68 from the end of the first block and 32
    // from the start of the second.
    const Page page = ReadPage(handle, 327, 100);
    ASSERT_EQ(page.result, 0);
    ASSERT_EQ(page.count, 100u);
    ASSERT_EQ(page.rows.size(), 100u);
    for (Json::ArrayIndex i = 0; i < page.rows.size(); ++i) {
        EXPECT_EQ(HexValue(page.rows[i][0]), 32700u + i) << i;
    }

    // Default columns: upper-case hexadecimal, two digits a byte; texts as
    // they are.
    const Page first = ReadPage(handle, 0, 1);
    EXPECT_EQ(Compact(first.rows), R"([["0x00000000","0x0000000000000001","row 0"]])");
    // Page 1 starts at row 32768, so 150 rows are left. The last one, at index 149, is row 32917,
    // which is 0x8095.
    const Page tail = ReadPage(handle, 1, 32768);
    EXPECT_EQ(tail.count, 150u);
    EXPECT_EQ(tail.rows[149][2], "row 32917");
    EXPECT_EQ(tail.rows[149][0], "0x00008095");

    // A page from the rows read on, or beyond them, is empty.
    for (std::uint32_t pageNumber : {32918u / 2, 20000u}) {
        const Page empty = ReadPage(handle, pageNumber, 2);
        EXPECT_EQ(empty.result, 0);
        EXPECT_EQ(empty.count, 0u);
        EXPECT_EQ(Compact(empty.rows), "[]");
    }
}

TEST_F(TracePages, APageDuringTheReadingWaitsForItsRows)
{
    pipe_.AddColumn("Index", 1, 32, false);
    pipe_.GenerateRows(10);
    const int handle = Traced(8);
    // The thread below writes to the record, so the test holds a share of it instead of looking it
    // up there.
    const std::shared_ptr<WebOperation> record = WebOperation::FindShared(handle);
    // The capture is started before the reading. With it running, the reading does not end at the
    // ten rows there are, but waits for more until captureStopped is set.
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.StartTraceCapture(handle); }), 0);
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.FetchTraceData(handle); }), 0);
    // Plays the target: fifty more rows after 300 ms, the end of the capture another 50 ms later.
    std::thread target([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pipe_.AppendRows(50);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        record->captureStopped.store(true);
    });
    const Clock::time_point start = Clock::now();
    // Asks for 100 rows, of which only 60 ever come, so the answer has to wait for the end of the
    // reading and not just for the new rows. That end lies about 350 ms away, which leaves the 300
    // ms bound some room for a thread that slept before the clock was read.
    const Page page = ReadPage(handle, 0, 100);
    const auto waited = Clock::now() - start;
    // Joined before the checks, since destroying a thread that is still joinable ends the program.
    target.join();
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_EQ(page.result, 0);
    EXPECT_EQ(page.count, 60u);
    EXPECT_EQ(HexValue(page.rows[59][0]), 59u);
}

TEST_F(TracePages, TheBrowsersColumnsAndTheirTransforms)
{
    pipe_.AddColumn("Index", 1, 32, false);
    pipe_.AddColumn("Address", 2, 32, false);
    pipe_.AddColumn("Time", 3, 64, false);
    pipe_.AddColumn("Trace Status", 4, 0, true);
    // The addresses are chosen for the fixture: 0x1000 lies in main and 0x1040 in helper, while
    // 0x1010 and 0x3000 belong to no function. Only row 0 has a status that reports an overflow.
    pipe_.SetRows("0=0|1=0x1000|2=0|3=Overflow of the buffer\n"
                  "0=1|1=0x1000|2=1000\n"
                  "0=2|1=0x1010|2=2000|3=ok\n"
                  "0=3|1=0x3000|2=3000\n"
                  "0=4|1=0x1040|2=4000\n");
    const int handle = Read();
    // The function, file, directory and line transforms look addresses up in the object file, so
    // it is read before the page is formatted.
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadObjectFile(handle); }), 0);
    ASSERT_NE(WebOperation::FindHandle(handle)->objectFile, nullptr);

    ASSERT_EQ(Columns(handle, R"([
        {"name":"fn","index":1,"format":"hex","transform":{"type":"functionName"}},
        {"name":"file","index":1,"format":"hex","transform":{"type":"fileName"}},
        {"name":"dir","index":1,"format":"hex","transform":{"type":"directoryName"}},
        {"name":"line","index":1,"format":"hex","transform":{"type":"lineNumber","using":[1,2]}},
        {"name":"row","index":1,"format":"hex","transform":{"type":"rowNumber"}},
        {"name":"ms","index":2,"format":"hex","datatype":"Number","transform":{"type":"timeMs"}},
        {"name":"asm","index":1,"format":"hex","transform":{"type":"disassemble"}},
        {"name":"zero","index":0,"format":"hex","transform":{"type":"rowNumber"}},
        {"name":"status","index":3,"format":"default","datatype":"String"},
        {"name":"decimal","index":1,"format":"unsigned"}])"),
              0);
    const ColumnProcessingTable& table = *WebOperation::FindHandle(handle)->columnProcessing;
    // Each transform adds the column it reads, or its "using" list in place of that: three times
    // 1, then 1 and 2 for "line", then 1, 2, 1 and 0. The two descriptions without a transform add
    // nothing.
    EXPECT_EQ(table.usedColumns, (std::vector<int>{1, 1, 1, 1, 2, 1, 2, 1, 0}));
    // "Number" is kept as 0, "String" as 1, and a description without a datatype as 2.
    EXPECT_EQ(table.datatype, (std::vector<int>{2, 2, 2, 2, 2, 0, 2, 2, 1, 2}));
    std::vector<std::string> names;
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadTraceColumnNames(handle, names); }), 0);
    EXPECT_EQ(names.front(), "fn");

    const std::string folder = program_.Folder();
    const Page page = ReadPage(handle, 0, 10);
    ASSERT_EQ(page.count, 5u);
    // Rows 2 and 3 have no function, so their names are "n/a" and their line null. The time is 0.0
    // as long as no clock frequency is set, and "asm" is null because the operation has no
    // disassembler. "unsigned" gives decimal text: 0x1000 is "4096".
    const std::string expected =
        "[[\"main\",\"main.c\",\"" + folder + "\",1,0,0.0,null,0,\"Overflow of the buffer\",\"4096\"]," +
        "[\"main\",\"main.c\",\"" + folder + "\",1,1,0.0,null,1,null,\"4096\"]," +
        "[\"n/a\",\"n/a\",\"n/a\",null,2,0.0,null,2,\"ok\",\"4112\"]," +
        "[\"n/a\",\"n/a\",\"n/a\",null,3,0.0,null,3,null,\"12288\"]," +
        "[\"helper\",\"util.c\",\"" + folder + "\",2,4,0.0,null,4,null,\"4160\"]]";
    EXPECT_EQ(Compact(page.rows), expected);

    // A clock of 1 MHz: a value of 1000 cycles is one millisecond.
    WebOperation::FindHandle(handle)->traceApp->m_clockFrequency = 1e6;
    const Page timed = ReadPage(handle, 1, 1);
    EXPECT_DOUBLE_EQ(timed.rows[0][5].asDouble(), 1.0);

    // Each formatting of the overflow row counts one gap.
    EXPECT_EQ(WebOperation::FindHandle(handle)->gapCount.load(), 1u);
    // The one-row page read for the time held row 1, not the overflow, so the count stood at 1.
    // Formatting row 0 again raises it to 2.
    EXPECT_EQ(ReadPage(handle, 0, 1).count, 1u);
    EXPECT_EQ(WebOperation::FindHandle(handle)->gapCount.load(), 2u);

    // "functionInfoIndex" alone: a repeated value shows 0.
    ASSERT_EQ(Columns(handle, R"([{"name":"index","index":1,"format":"hex","transform":{"type":"functionInfoIndex"}}])"),
              0);
    // By row: 0x1000 gives 1, its repetition 0, 0x1010 and 0x3000 give 0, and 0x1040 gives 2.
    EXPECT_EQ(Compact(ReadPage(handle, 0, 10).rows), "[[1],[0],[0],[0],[2]]");
}

TEST_F(TracePages, ColumnDescriptionsThatFailKeepTheTable)
{
    pipe_.AddColumn("Index", 1, 32, false);
    pipe_.GenerateRows(1);
    // The handle is judged before its trace, and both before the descriptions: here "[]" is handed
    // to an unknown handle and then to an operation without a trace.
    EXPECT_EQ(Columns(876543, "[]"), -1);
    EXPECT_EQ(engine_->LastError(), "Operation not found");
    const int untraced = Untraced();
    EXPECT_EQ(Columns(untraced, "[]"), -2);
    EXPECT_EQ(engine_->LastError(), "Trace operation not created");

    const int handle = Read();
    // This column is the table that has to survive. After each refused description the page must
    // still show its "0".
    ASSERT_EQ(Columns(handle, R"([{"name":"kept","index":0,"format":"unsigned"}])"), 0);
    struct Case {
        const char* descriptions;
        int result;
        const char* text;
    };
    // A value that is no array gives -3, a bad entry in an array -4. A missing format is reported
    // as an empty name; the last entry has a good format, so it gets as far as the check of its
    // transform.
    for (const Case& c : {
             Case{R"({"name":"x"})", -3, "Column info parameter is not a JSON array"},
             Case{R"([{"name":"x","index":0}])", -4, "Illegal format specified ''"},
             Case{R"([{"name":"x","index":0,"format":"octal"}])", -4, "Illegal format specified 'octal'"},
             Case{R"([{"name":"x","format":"hex","transform":{"type":"sine"}}])", -4,
                  "Illegal transform specified 'sine'"},
         }) {
        SCOPED_TRACE(c.descriptions);
        EXPECT_EQ(Columns(handle, c.descriptions), c.result);
        EXPECT_EQ(engine_->LastError(), c.text);
        EXPECT_EQ(Compact(ReadPage(handle, 0, 1).rows), R"([["0"]])");
    }
}

TEST_F(TracePages, ColumnsFromThe33rdOnAreValidByTheirOwnBit)
{
    // Forty columns need more validity bits than 32. If the bits were kept in 32, column 35 would
    // fall together with column 3 and column 39 with column 7, so the rows below set 35 in one row
    // and 3 and 39 in the other.
    for (int c = 0; c < 40; ++c) {
        pipe_.AddColumn(("C" + std::to_string(c)).c_str(), c, 8, false);
    }
    pipe_.SetRows("35=7\n3=1|39=2\n");
    const int handle = Read();
    const Page page = ReadPage(handle, 0, 2);
    ASSERT_EQ(page.count, 2u);
    for (Json::ArrayIndex c = 0; c < 40; ++c) {
        EXPECT_EQ(page.rows[0][c], c == 35 ? Json::Value("0x07") : Json::Value()) << c;
        EXPECT_EQ(page.rows[1][c], c == 3 ? Json::Value("0x01") : c == 39 ? Json::Value("0x02") : Json::Value()) << c;
    }
}

// A block of hand-made rows for one text column, its string table given.
TEST_F(TracePages, TextCellsLieWhollyInTheStringTable)
{
    // A record of the test's own that is not registered with the engine. FormatRows gets it
    // directly, with only the members filled that the formatting needs.
    WebOperation operation;
    operation.columnInfo = std::make_unique<ColumnInfo>();
    ColumnInfo& info = *operation.columnInfo;
    // A row is 9 bytes: a text cell of 6 at offset 0 and a number of 3 at offset 6, a width that
    // is refused with "Illegal width".
    info.count = 2;
    info.names = {"Text", "Odd"};
    info.byteSizes = {6, 3};
    info.textFlags = {1, 0};
    info.offsets = {0, 6};
    info.validMasks = {1, 2};
    info.kinds = {0, 0};
    operation.columnProcessing = std::make_unique<ColumnProcessingTable>();
    ColumnProcessingTable& table = *operation.columnProcessing;
    table.count = 4;
    table.names = {"text", "odd", "transformed", "missing"};
    // The last entry points to column 7 of two, which has to give null and not a read past the
    // columns.
    table.source = {0, 1, 0, 7};
    table.format = {2, 2, 2, 2};
    // Going by the expected rows, 6 shows the row number, counted from the block's firstRow, and 8
    // leaves the cell as it is.
    table.transform = {8, 8, 6, 8};
    table.datatype = {2, 2, 2, 2};

    struct Slice {
        std::uint32_t offset;
        std::uint16_t length;
    };
    // Against the six characters of "abcdef": 2 and 4 end exactly at the end and give "cdef"; 2
    // and 5 reach one too far; 6 starts at the end; a length of 0 gives null; and 0xFFFFFFFF plus
    // 2 would wrap round to 1 in 32 bits, so it has to be refused without relying on such a sum.
    const std::vector<Slice> slices{{2, 4}, {2, 5}, {6, 1}, {0, 0}, {0xFFFFFFFFu, 2}};
    TraceBlock block;
    block.firstRow = 40;
    block.rows = static_cast<std::uint32_t>(slices.size());
    block.strings = "abcdef";
    block.data.reset(new unsigned char[slices.size() * 9]());
    block.valid.reset(new unsigned char[slices.size()]);
    for (std::size_t r = 0; r < slices.size(); ++r) {
        // The two members are copied one by one because the cell is packed to 6 bytes, while the
        // struct may have padding after the length.
        std::memcpy(block.data.get() + r * 9, &slices[r].offset, 4);
        std::memcpy(block.data.get() + r * 9 + 4, &slices[r].length, 2);
        // Each column is marked valid, so a null in the result comes from the check of the slice
        // or the column and not from a missing value.
        block.valid[r] = 0xFF;
    }
    Json::Value rows(Json::arrayValue);
    EXPECT_EQ(engine_->FormatRows(rows, operation, block, 0, 100), 5);
    EXPECT_EQ(Compact(rows), R"([["cdef","Illegal width",40,null],[null,"Illegal width",41,null],)"
                             R"([null,"Illegal width",42,null],[null,"Illegal width",43,null],)"
                             R"([null,"Illegal width",44,null]])");
    Json::Value some(Json::arrayValue);
    // Starting at row 3 with room for one row adds exactly that. Row 9 lies past the five rows, so
    // nothing is added and the array keeps its size.
    EXPECT_EQ(engine_->FormatRows(some, operation, block, 3, 1), 1);
    EXPECT_EQ(engine_->FormatRows(some, operation, block, 9, 1), 0);
    EXPECT_EQ(some.size(), 1u);
}

TEST_F(TracePages, GraphAndRecentRows)
{
    pipe_.AddColumn("Index", 1, 32, false);
    pipe_.GenerateRows(11);
    // This trace is created but not read, so both calls have to refuse it.
    const int reading = Traced(4);
    Json::Value none;
    EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.GetReducedGraphData(reading, none, 3); }), -3);
    EXPECT_EQ(engine_->LastError(), "Trace data reading not done");
    EXPECT_EQ(Locked([&](WebLumenTools& engine) { return engine.GetMostRecentTraceData(reading, none, 3); }), -3);

    const int eleven = Read(4);
    // The double's rows are replaced while the first trace is still in use. That one has its
    // eleven rows in its blocks already, so it does not change.
    pipe_.GenerateRows(5);
    const int five = Read(2);
    struct Case {
        bool graph;
        int handle;
        std::uint32_t n;
        std::vector<std::uint64_t> rows;
    };
    // The graph's rows are spread evenly from the first to the last, rounded down: 4 out of 11
    // rows are 0, 10/3, 20/3 and 10, thus 0, 3, 6, 10. A single one is the last row, and asking
    // for more than there are gives each row once. The recent rows are the last n in trace order.
    for (const Case& c : {
             Case{true, eleven, 1, {10}},
             Case{true, eleven, 3, {0, 5, 10}},
             Case{true, eleven, 4, {0, 3, 6, 10}},
             Case{true, eleven, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
             Case{true, five, 9, {0, 1, 2, 3, 4}},
             Case{true, five, 0, {}},
             Case{false, five, 2, {3, 4}},
             Case{false, five, 0, {}},
             Case{false, five, 7, {0, 1, 2, 3, 4}},
         }) {
        SCOPED_TRACE(std::to_string(c.graph) + " " + std::to_string(c.n));
        Json::Value rows;
        const int result = Locked([&](WebLumenTools& engine) {
            return c.graph ? engine.GetReducedGraphData(c.handle, rows, c.n)
                           : engine.GetMostRecentTraceData(c.handle, rows, c.n);
        });
        ASSERT_EQ(result, 0);
        ASSERT_TRUE(rows.isArray());
        std::vector<std::uint64_t> got;
        for (const Json::Value& row : rows) {
            got.push_back(HexValue(row[0]));
        }
        EXPECT_EQ(got, c.rows);
    }
}

// The cells of a CSV file as Python's csv module reads them.
Json::Value CsvCells(const std::string& path)
{
    // newline="" leaves line ends to the csv module. Without it Python would translate the
    // carriage return inside a quoted cell and the comparison would fail.
    const std::string command = "/usr/bin/python3 -c 'import csv, json, sys; "
                                "print(json.dumps(list(csv.reader(open(sys.argv[1], newline=\"\")))))' '" +
                                path + "'";
    std::string output;
    FILE* const pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "python3 cannot be run";
        return Json::Value();
    }
    char buffer[512];
    // Read to the end before pclose, which waits for the child: a child still writing into a full
    // pipe would otherwise not finish.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    EXPECT_EQ(::pclose(pipe), 0) << "python3 with its csv module is needed: " << output;
    return Parsed(output);
}

TEST_F(TracePages, TheCsvFileReadsBackCellForCell)
{
    pipe_.AddColumn("Index", 1, 16, false);
    pipe_.AddColumn("Text", 2, 0, true);
    // A comma, quotes, both together and a carriage return each need quoting; "plain" must stay
    // without. A line feed cannot come this way, as it ends a row of SetRows, so it is tried below
    // in a block made by hand.
    const std::vector<std::string> texts{"a,b", "say \"hi\"", "x,\"y\"", "carriage\rreturn", "plain"};
    std::string rows;
    for (std::size_t r = 0; r < texts.size(); ++r) {
        rows += "0=" + std::to_string(r) + "|1=" + texts[r] + "\n";
    }
    // A row without a text has to give an empty last cell, not a shorter line.
    rows += "0=5\n";
    pipe_.SetRows(rows);
    // Two rows a block, so the six rows lie in three blocks and the file has to run on across
    // them.
    const int handle = Read(2);
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "trace.csv";
    EXPECT_TRUE(Locked([&](WebLumenTools& engine) { return engine.SaveAsCsv(handle, path); }));
    Json::Value expected(Json::arrayValue);
    for (std::size_t r = 0; r <= texts.size(); ++r) {
        Json::Value line(Json::arrayValue);
        char index[8];
        // The default format writes two digits a byte, thus four for the 16-bit column.
        std::snprintf(index, sizeof index, "0x%04zX", r);
        line.append(index);
        line.append(r < texts.size() ? texts[r] : "");
        expected.append(line);
    }
    EXPECT_EQ(Compact(CsvCells(path)), Compact(expected));
    std::ifstream written(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 14), "0x0000,\"a,b\"\n0");
    // The last 21 bytes are 13 for the line with "plain" and 8 for the one without a text. Lines
    // end in a line feed alone, also the last one.
    EXPECT_EQ(bytes.substr(bytes.size() - 21), "0x0004,plain\n0x0005,\n");

    // A line feed inside a cell, in a block of the test's own.
    WebOperation& record = *WebOperation::FindHandle(handle);
    TraceBlock block;
    // The block continues after the six rows read, so its row is number 6.
    block.firstRow = record.rowsRead.load();
    block.rows = 1;
    block.strings = "two\nlines";
    // A row of 8 bytes, little-endian: 6 as the 16-bit index, then the text cell with offset 0 in
    // four bytes and length 9 in two, the length of "two\nlines".
    block.data.reset(new unsigned char[8]{6, 0, 0, 0, 0, 0, 9, 0});
    // Bits 0 and 1: both columns have a value.
    block.valid.reset(new unsigned char[1]{3});
    {
        const std::lock_guard<std::mutex> hold(record.lock);
        record.blocks.Append(std::move(block));
    }
    // Raised only once the block is in place, so the count does not promise a row that the blocks
    // lack.
    ++record.rowsRead;
    EXPECT_TRUE(Locked([&](WebLumenTools& engine) { return engine.SaveAsCsv(handle, path); }));
    EXPECT_EQ(CsvCells(path)[6], Parsed(R"(["0x0006","two\nlines"])"));

    // A trace not read yet starts its reading and writes nothing.
    const int unread = Traced();
    EXPECT_TRUE(Locked([&](WebLumenTools& engine) { return engine.SaveAsCsv(unread, path); }));
    // The path still held the file written above, so a size of 0 also shows that the old content
    // was dropped.
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_TRUE(WaitRead(unread));
    // The folder "none" does not exist, so the file cannot be opened and the save reports it.
    EXPECT_FALSE(Locked([&](WebLumenTools& engine) { return engine.SaveAsCsv(handle, (folder.Path() / "none" / "x.csv").string()); }));
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A cell's value as both paths give it: a number (hexadecimal with or
// without "0x", or a JSON number), a text, or null.
std::string CellValue(const Json::Value& cell, bool hex)
{
    if (cell.isNull()) {
        return "null";
    }
    if (cell.isNumeric()) {
        return std::to_string(cell.asUInt64());
    }
    // Brings both spellings to one decimal text: "0x00001040" and "1040" both become "4160".
    return hex ? std::to_string(std::stoull(cell.asString(), nullptr, 16)) : cell.asString();
}

TEST_F(TracePages, ATraceDatabaseKeepsTheRowsTheBlocksHold)
{
    pipe_.AddColumn("Index", 1, 16, false);
    pipe_.AddColumn("Address", 2, 32, false);
    pipe_.AddColumn("Trace Status", 3, 0, true);
    pipe_.SetRows("0=0|1=0x1000|2=Overflow\n"
                  "0=1|1=0x1040\n"
                  "0=2|2=ok, \"fine\"\n"
                  "0=3|1=0x3000|2=ok\n");
    const std::string columns = R"([{"name":"Index","index":0,"format":"unsigned"},
        {"name":"Address","index":1,"format":"hex"},
        {"name":"Status","index":2,"format":"default","datatype":"String"}])";
    // The reference: the same rows read into blocks, as a page and as a CSV file. The traces with
    // a database below are measured against it.
    const int blocks = Read(2);
    ASSERT_EQ(Columns(blocks, columns), 0);
    const Page expected = ReadPage(blocks, 0, 10);
    ASSERT_EQ(expected.count, 4u);
    const QxTesting::TemporaryFolder folder;
    ASSERT_TRUE(Locked([&](WebLumenTools& engine) { return engine.SaveAsCsv(blocks, folder / "blocks.csv"); }));

    // An empty object, one with a trace type and a value that is no object: a database is made for
    // each of them.
    for (const char* parameters : {"{}", R"({"traceType":"Itm"})", "[3]"}) {
        SCOPED_TRACE(parameters);
        const int handle = Untraced(2);
        WebOperation& record = *WebOperation::FindHandle(handle);
        ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(handle, true, Parsed(parameters)); }),
                  0);
        ASSERT_NE(record.traceDb, nullptr);
        // The rows of the reading go to this sink, which is why the blocks are still empty after
        // it.
        EXPECT_TRUE(static_cast<bool>(record.rowSink));
        const std::string csv = folder / "database.csv";
        EXPECT_FALSE(Locked([&](WebLumenTools& engine) { return engine.SaveAsCsv(handle, csv); }))
            << "no table laid out yet";
        // The order counts: the names are read and the columns set before the fetch, so the table
        // is laid out when the first rows arrive.
        std::vector<std::string> names;
        ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadTraceColumnNames(handle, names); }), 0);
        ASSERT_EQ(Columns(handle, columns), 0);
        ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.FetchTraceData(handle); }), 0);
        ASSERT_TRUE(WaitRead(handle));
        EXPECT_TRUE(record.blocks.Empty());

        const Page page = ReadPage(handle, 0, 10);
        ASSERT_EQ(page.result, 0) << engine_->LastError();
        ASSERT_EQ(page.count, 4u);
        for (Json::ArrayIndex r = 0; r < 4; ++r) {
            for (Json::ArrayIndex c = 0; c < 3; ++c) {
                // Compared by value, since the database may give a number where the block gives
                // its text. Only the address column is read as hexadecimal.
                EXPECT_EQ(CellValue(page.rows[r][c], c == 1), CellValue(expected.rows[r][c], c == 1)) << r << " " << c;
            }
        }
        // Page 1 of three rows holds just row 3 of the four. Page 2 of two rows would begin at row
        // 4 and is empty.
        const Page last = ReadPage(handle, 1, 3);
        EXPECT_EQ(last.count, 1u);
        EXPECT_EQ(CellValue(last.rows[0][0], false), "3");
        EXPECT_EQ(ReadPage(handle, 2, 2).count, 0u);

        ASSERT_TRUE(Locked([&](WebLumenTools& engine) { return engine.SaveAsCsv(handle, csv); }));
        // The CSV files have to agree byte for byte, unlike the pages, which only agree by value.
        EXPECT_EQ(FileText(csv), FileText(folder / "blocks.csv"));
    }
}

TEST_F(TracePages, ADatabaseThatCannotBeMadeTakesTheTraceBack)
{
    pipe_.AddColumn("Index", 1, 16, false);
    const int handle = Untraced();
    WebOperation& record = *WebOperation::FindHandle(handle);
    // SQLite's heap capped below what a connection needs: opening fails.
    const sqlite3_int64 before = sqlite3_hard_heap_limit64(1);
    const int result = Locked([&](WebLumenTools& engine) { return engine.CreateTrace(handle, true, Parsed("{}")); });
    sqlite3_hard_heap_limit64(before);
    EXPECT_EQ(result, -6);
    EXPECT_EQ(engine_->LastError(), "Failed to create temporary trace data base");
    // The trace was created before its database, so the failure has to undo it: no index, no
    // traceApp, no database left in the record.
    EXPECT_EQ(record.traceIndex, -1);
    EXPECT_EQ(record.traceDb, nullptr);
    EXPECT_EQ(record.traceApp, nullptr);
    // The same handle can be used again, which shows that nothing of the failed attempt stands in
    // the way.
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.CreateTrace(handle, true, Parsed("{}")); }), 0);
    EXPECT_NE(record.traceDb, nullptr);
}

// Gives the double the five columns of the branch view. The rows of the tests name them by
// position: 1 is the address branched from, 2 the address branched to, 3 an instruction's address
// and 4 its opcode.
class MtbView : public TracePages {
protected:
    void SetUp() override
    {
        TracePages::SetUp();
        pipe_.AddColumn("Cycle", 1, 32, false);
        pipe_.AddColumn("Read Address", 2, 32, false);
        pipe_.AddColumn("Write Address", 3, 32, false);
        pipe_.AddColumn("Program Address", 4, 32, false);
        pipe_.AddColumn("Program Data", 5, 32, false);
    }

    struct View {
        int result = 0;
        std::uint32_t count = 0;
        Json::Value answer;
    };
    View Mtb(int handle)
    {
        View view;
        view.result =
            Locked([&](WebLumenTools& engine) { return engine.ReadMtbTraceData(handle, view.count, view.answer); });
        return view;
    }
};

TEST_F(MtbView, BranchesWithTheInstructionsAfterThem)
{
    // A row with a read or write address is a branch, one with program columns an instruction. The
    // first instruction comes before any branch and is still listed with the first one, so that
    // branch has four. The second has none, as the third follows it at once.
    pipe_.SetRows("3=0x1000|4=0x1234\n"
                  "2=0x1040\n"
                  "3=0x1004|4=0xE7FC\n"
                  "3=0x1020|4=0xE006\n"
                  "4=0x4321\n"
                  "1=0x1000|2=0x3000\n"
                  "1=0x3000\n");
    const int handle = Traced();
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.ReadObjectFile(handle); }), 0);
    const std::string folder = program_.Folder();

    // Without a disassembler the opcodes are shown as numbers.
    const View plain = Mtb(handle);
    ASSERT_EQ(plain.result, 0);
    // Counts the rows decoded, not the three branches they make.
    EXPECT_EQ(plain.count, 7u);
    EXPECT_EQ(Compact(plain.answer["header"]),
              R"(["Cycle","Read Address","Write Address","Program Address","Program Data"])");
    // The function is looked up by the read address, or by the write address when there is no
    // other: branch 0 has only 0x1040 and is given to helper. An address that is missing leaves
    // out "first" or "last".
    EXPECT_EQ(Compact(plain.answer["data"]),
              "[{\"dir\":\"" + folder + "\",\"file\":\"util.c\",\"function\":\"helper\",\"last\":\"00001040\",\"seq\":0}," +
                  "{\"dir\":\"" + folder +
                  "\",\"file\":\"main.c\",\"first\":\"00001000\",\"function\":\"main\",\"last\":\"00003000\",\"seq\":1}," +
                  "{\"dir\":\"n/a\",\"file\":\"n/a\",\"first\":\"00003000\",\"function\":\"n/a\",\"seq\":2}]");
    const Json::Value& code = plain.answer["code"];
    ASSERT_EQ(code.size(), 3u);
    ASSERT_EQ(code[0].size(), 4u);
    EXPECT_EQ(Compact(code[0][0]), R"x({"addr":"00001000","asm":"0x    1234","lno":1,"src":"int main(void)"})x");
    // An opcode without an address has empty texts for address and line and no "src" at all, while
    // the one at 0x1020, which has an address but no line, gets an empty "src".
    EXPECT_EQ(Compact(code[0][3]), R"({"addr":"","asm":"0x    4321","lno":""})");
    EXPECT_EQ(code[0][2]["lno"], "");
    EXPECT_EQ(code[0][2]["src"], "");
    EXPECT_EQ(code[1].size(), 0u);

    // An Armv8m disassembler: a jump's target symbol in place of its operand,
    // Capstone's operand where no symbol covers the target.
    WebOperation::FindHandle(handle)->disassembler = std::make_shared<WebDisasm>(kTreeBase, "Armv8m");
    const View disassembled = Mtb(handle);
    ASSERT_EQ(disassembled.result, 0);
    const Json::Value& instructions = disassembled.answer["code"][0];
    const std::string b = "b" + std::string(10, ' ');
    // 0xE7FC at 0x1004 is a Thumb branch by -8, counted from the instruction's address plus 4:
    // 0x1008 - 8 is 0x1000, the start of main.
    EXPECT_EQ(instructions[1]["asm"], b + "main");
    // 0xE006 at 0x1020 jumps by 12: 0x1024 + 12 is 0x1030, which no symbol covers, so the number
    // stays.
    EXPECT_EQ(instructions[2]["asm"], b + "#0x1030");
}

TEST_F(MtbView, LimitsAndFailures)
{
    EXPECT_EQ(Mtb(765432).result, -1);
    const int untraced = Untraced();
    EXPECT_EQ(Mtb(untraced).result, -2);
    EXPECT_EQ(engine_->LastError(), "Trace operation not created");

    // No object file: every name "n/a", no lines.
    pipe_.GenerateRows(20000);
    const int handle = Traced();
    const View view = Mtb(handle);
    ASSERT_EQ(view.result, 0);
    EXPECT_EQ(view.count, 16384u);
    EXPECT_EQ(view.answer["data"].size(), 16384u);
    EXPECT_EQ(view.answer["data"][5]["function"], "n/a");
    // The double's generated cells hold row plus column, so the read address of row 5, in column
    // 1, is 6.
    EXPECT_EQ(view.answer["data"][5]["first"], "00000006");
    EXPECT_EQ(view.answer["code"][5].size(), 0u);

    // A reading of the trace runs: the view would move its decoder.
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.StartTraceCapture(handle); }), 0);
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.FetchTraceData(handle); }), 0);
    EXPECT_EQ(Mtb(handle).result, -3);
    EXPECT_EQ(engine_->LastError(), "Trace data reading in progress");
    ASSERT_EQ(Locked([&](WebLumenTools& engine) { return engine.StopTraceCapture(handle); }), 0);
    ASSERT_TRUE(WaitRead(handle));
    // Once the reading has ended, the view is given again on the same trace.
    EXPECT_EQ(Mtb(handle).result, 0);
}

}  // namespace
