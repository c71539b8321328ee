// The browser's queries over the fixture profile_query.sql: the criteria
// checks with their texts, the six aggregate views, the runs and the
// executables. The expected rows are worked out by hand from the fixture.
#include <gtest/gtest.h>
#include <json/json.h>

#include <ctime>
#include <memory>
#include <string>

#include "profile_db.h"
#include "profile_db_test_support.h"
#include "qx_testing/scoped_environment.h"
#include "web_testing/json_text.h"

namespace {

using ProfileDbTests::ProfileFolder;
using ProfileDbTests::Query;
using WebTesting::CompactJson;
using WebTesting::ParsedJson;

// Runs the browser's queries against a database filled from a fixture script and compares the
// answers as compact JSON text. SetUp fixes the time zone, writes the file and only then opens it,
// because the reported times are local and the rows must exist before they are queried. Data goes
// through GetProfileData, which picks a view by the criteria's type, while Runs calls getRuns
// directly; both turn a failure into a text, so that rows and errors fit the same tables. The
// tests go from refused criteria to the views, the choice of runs and the reporting of a stored
// executable.
class ProfileQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dates read in UTC; localtime_r reads TZ again only after tzset.
        environment_ = std::make_unique<QxTesting::ScopedEnvironment>();
        environment_->Set("TZ", "UTC");
        tzset();
        // Written under the name that belongs to the image, so that the ProfileDB created next
        // opens this content.
        ProfileDbTests::MakeFromFixture(folder_.File(), "profile_query.sql");
        database_ = std::make_unique<ProfileDB>(folder_.Image());
        ASSERT_EQ(database_->GetLastError(), "");
    }

    // The database is closed while its folder still exists. The second tzset has to follow the
    // reset of the environment, or later tests in the process would go on with the zone set here.
    void TearDown() override
    {
        database_.reset();
        environment_.reset();
        tzset();
    }

    // The rows of a query as compact JSON, or its failure as "error: text".
    std::string Data(const std::string& criteria)
    {
        Json::Value result;
        // The last error is read straight after the failure, before another call on the database
        // can replace it.
        if (database_->GetProfileData(ParsedJson(criteria), result) != 0) {
            return "error: " + database_->GetLastError();
        }
        return CompactJson(result);
    }

    // Takes the criteria of getRuns itself, without the type and the run member that Data needs
    // around them.
    std::string Runs(const std::string& criteria)
    {
        Json::Value result;
        if (database_->getRuns(ParsedJson(criteria), result) != 0) {
            return "error: " + database_->GetLastError();
        }
        return CompactJson(result);
    }

    std::unique_ptr<QxTesting::ScopedEnvironment> environment_;
    ProfileFolder folder_;
    // A pointer because the database can be opened only after SetUp has written the file. Declared
    // after folder_, it is also destroyed before it.
    std::unique_ptr<ProfileDB> database_;
};

struct QueryCase {
    const char* criteria;
    const char* expected;  // a JSON text, or "error: " and the last error
};

// Parsing and writing the expected text again removes the line breaks and spaces of the raw
// strings and puts the members in JsonCpp's own order, so the strings can be compared directly. An
// error text is not JSON and is passed through; rfind from position 0 matches the prefix at the
// start only.
std::string Expected(const char* expected)
{
    const std::string text(expected);
    return text.rfind("error: ", 0) == 0 ? text : CompactJson(ParsedJson(text));
}

TEST_F(ProfileQueries, CriteriaThatDoNotHoldFailWithTheirTexts)
{
    // Criteria for the views are read from the members files, fcn, lines and run; a member called
    // function does not stand in for fcn. The cases change one thing at a time: an id list that is
    // missing, empty or not an array is refused, and so is an empty runids even when coverage is
    // asked for.
    const QueryCase cases[] = {
        {R"([])", "error: criteria is not in object form"},
        {R"({})", "error: criteria missing 'type'"},
        {R"({"type":"File"})", "error: criteria has unknown type 'File'"},
        {R"({"type":"run"})", "error: criteria missing member object 'run' for type = run"},
        {R"({"type":"run","run":[]})", "error: criteria missing member object 'run' for type = run"},
        {R"({"type":"file","files":5})", "error: criteria missing member object 'files' for type = file"},
        {R"({"type":"function","function":{}})",
         "error: criteria missing member object 'function' for type = function"},
        {R"({"type":"line"})", "error: criteria missing member object 'line' for type = line"},
        {R"({"type":"file","files":{"runids":[1]}})", "error: Criteria missing 'executableids'"},
        {R"({"type":"file","files":{"executableids":[],"runids":[1]}})",
         "error: Criteria executableids not an array or size == 0"},
        {R"({"type":"file","files":{"executableids":4,"runids":[1]}})",
         "error: Criteria executableids not an array or size == 0"},
        {R"({"type":"file","files":{"executableids":[4]}})",
         "error: Criteria missing 'runids' or runids not an array > 0"},
        {R"({"type":"file","files":{"executableids":[4],"runids":[],"coverage":true}})",
         "error: Criteria missing 'runids' or runids not an array > 0"},
        {R"({"type":"function","fcn":{"runids":[1]}})", "error: Criteria fileids not an array or size == 0"},
        {R"({"type":"function","fcn":{"fileids":[1],"runids":{}}})",
         "error: Criteria missing 'runids' or runids not an array > 0"},
        {R"({"type":"line","lines":{"functionids":[1],"runids":[1]}})",
         "error: Criteria fileids not an array or size == 0"},
        {R"({"type":"line","lines":{"fileids":[1],"runids":[1]}})",
         "error: Criteria functionids not an array or size == 0"},
        {R"({"type":"line","lines":{"fileids":[1],"functionids":[1]}})",
         "error: Criteria missing 'runids' or runids not an array > 0"},
        {R"({"type":"run","run":{"names":"app.out"}})", "error: getRuns: criteria member names has to be an array"},
        {R"({"type":"run","run":{"names":[],"sha1":"aa11"}})",
         "error: getRuns: criteria member sha1 has to be an array"},
        // JsonCpp's own texts for a value of the wrong type.
        {R"({"type":{}})", "error: Type is not convertible to string"},
        {R"({"type":"file","files":{"executableids":[4],"runids":["3"]}})", "error: Value is not convertible to Int."},
        {R"({"type":"file","files":{"executableids":[4],"runids":[1],"coverage":"yes"}})",
         "error: Value is not convertible to bool."},
        {R"({"type":"run","run":{"names":[{}]}})", "error: Type is not convertible to string"},
    };
    for (const QueryCase& c : cases) {
        EXPECT_EQ(Data(c.criteria), Expected(c.expected)) << c.criteria;
    }
    // The views called straight with criteria that are not an object.
    Json::Value result;
    // Going past GetProfileData skips its check for an object, so JsonCpp itself objects to the
    // array. The caller still gets -1 and a last error, not an exception.
    EXPECT_EQ(database_->GetFileCounts(ParsedJson("[1]"), result), -1);
    EXPECT_EQ(database_->GetLastError(), "in Json::Value::find(begin, end): requires objectValue or nullValue");
    // JsonCpp lets a null value be searched like an empty object, so this call gets as far as the
    // check for fileids.
    EXPECT_EQ(database_->GetLineCoverage(Json::Value(), result), -1);
    EXPECT_EQ(database_->GetLastError(), "Criteria fileids not an array or size == 0");
}

// Runs 1 and 2 are executable 4's; run 2 counts util.c's 0x1020 with 0.
TEST_F(ProfileQueries, EachViewAnswersTheRowsOfItsRuns)
{
    // The expected rows agree across the views. In the coverage of main.c, main has 4 of 4 and
    // helper 1 of 2, which gives the file 5 of 6. In its counts, 12 + 2 executions make 14 and 122
    // + 40 cycles make 162; the two lines of main add up to the same 12 and 122. Run 2 alone
    // covers 3 of main's 4 addresses, so coverage joins the runs asked for. Leaving out coverage
    // gives counts, and the order of runids does not matter.
    const QueryCase cases[] = {
        // File coverage, best covered first; never.c was never executed.
        {R"({"type":"file","files":{"executableids":[4],"runids":[1,2],"coverage":true}})",
         R"([{"id":2,"name":"util.c","dir":"/src","total":2,"covered":2},
             {"id":1,"name":"main.c","dir":"/src","total":6,"covered":5},
             {"id":3,"name":"never.c","dir":"/src","total":2,"covered":0}])"},
        // File counts, most cycles first; never.c has none and is absent.
        {R"({"type":"file","files":{"executableids":[4],"runids":[1,2],"coverage":false}})",
         R"([{"id":1,"name":"main.c","dir":"/src","count":14,"cycles":162},
             {"id":2,"name":"util.c","dir":"/src","count":9,"cycles":58}])"},
        // Only the first executable id counts.
        {R"({"type":"file","files":{"executableids":[4,9],"runids":[2,1]}})",
         R"([{"id":1,"name":"main.c","dir":"/src","count":14,"cycles":162},
             {"id":2,"name":"util.c","dir":"/src","count":9,"cycles":58}])"},
        {R"({"type":"file","files":{"executableids":[9],"runids":[3]}})",
         R"([{"id":4,"name":"tool.c","dir":"C:\\src","count":7,"cycles":70}])"},
        {R"({"type":"function","fcn":{"fileids":[1],"runids":[1,2],"coverage":true}})",
         R"([{"id":1,"fileId":1,"name":"main","total":4,"covered":4},
             {"id":2,"fileId":1,"name":"helper","total":2,"covered":1}])"},
        // An execution count of 0 covers nothing.
        {R"({"type":"function","fcn":{"fileids":[2],"runids":[2],"coverage":true}})",
         R"([{"id":3,"fileId":2,"name":"add","total":2,"covered":1}])"},
        {R"({"type":"function","fcn":{"fileids":[1],"runids":[1,2]}})",
         R"([{"id":1,"fileId":1,"name":"main","count":12,"cycles":122},
             {"id":2,"fileId":1,"name":"helper","count":2,"cycles":40}])"},
        {R"({"type":"line","lines":{"fileids":[1],"functionids":[1],"runids":[2],"coverage":true}})",
         R"([{"id":1,"addr":"0x1000","line":"12","total":2,"covered":2,"fileId":1},
             {"id":2,"addr":"0x1008","line":"13","total":2,"covered":1,"fileId":1}])"},
        // count: one address's sum (both addresses of each line have the same).
        {R"({"type":"line","lines":{"fileids":[1],"functionids":[1],"runids":[1,2]}})",
         R"([{"id":1,"addr":"0x1000","line":"12","count":5,"sum":10,"cycles":108,"fileId":1},
             {"id":2,"addr":"0x1008","line":"13","count":1,"sum":2,"cycles":14,"fileId":1}])"},
        // A run that does not exist matches nothing.
        {R"({"type":"file","files":{"executableids":[4],"runids":[7]}})", "[]"},
        {R"({"type":"function","fcn":{"fileids":[1],"runids":[-1]}})", "[]"},
        {R"({"type":"executable"})",
         R"([{"id":4,"name":"/home/user/p/app.out","time":"Tue Nov 14 22:13:20 2023","sha1":"aa11"},
             {"id":9,"name":"C:\\p\\tool.out","time":"Tue Nov 14 22:14:10 2023","sha1":"bb22"}])"},
    };
    // Both sides are in the same compact form, so a mismatch means other values or another order
    // of rows.
    for (const QueryCase& c : cases) {
        EXPECT_EQ(Data(c.criteria), Expected(c.expected)) << c.criteria;
    }
}

// The settings are reported as a string, not as nested JSON, hence the escaped quotes inside it.
constexpr const char* kRun1 =
    R"({"id":1,"time":"Tue Nov 14 22:15:00 2023","comments":"first","settings":"[{\"pc\":1}]","file_name":"app.out",)"
    R"("file_dir":"/home/user/p","file_time":"Tue Nov 14 22:13:20 2023","sha1":"aa11","executable_id":4})";
// Belongs to the same executable as run 1, so the file members are equal. It is the latest of the
// three runs, later than run 3, so the order by date differs from the order by id.
constexpr const char* kRun2 =
    R"({"id":2,"time":"Tue Nov 14 22:18:20 2023","comments":"second","settings":"[]","file_name":"app.out",)"
    R"("file_dir":"/home/user/p","file_time":"Tue Nov 14 22:13:20 2023","sha1":"aa11","executable_id":4})";
// Run 3 has neither comments nor settings.
constexpr const char* kRun3 =
    R"({"id":3,"time":"Tue Nov 14 22:16:40 2023","comments":"","settings":"[]","file_name":"tool.out",)"
    R"("file_dir":"C:\\p","file_time":"Tue Nov 14 22:14:10 2023","sha1":"bb22","executable_id":9})";

// Joins the runs in the order given and brings the list to the form that Runs returns. A length
// above 1 means that a run already follows the bracket, so a comma is due.
std::string RunList(std::initializer_list<const char*> runs)
{
    std::string list = "[";
    for (const char* run : runs) {
        list += (list.size() > 1 ? "," : "") + std::string(run);
    }
    return CompactJson(ParsedJson(list + "]"));
}

TEST_F(ProfileQueries, RunsOfTheNamedExecutablesComeOldestFirst)
{
    // Empty criteria choose all runs. Names and hashes are compared whole: app.out does not match
    // /home/user/p/app.out, and aa1 does not match aa11, so the case with both finds run 3 alone,
    // by its other name.
    const struct {
        const char* criteria;
        std::string expected;
    } cases[] = {
        {R"({})", RunList({kRun1, kRun3, kRun2})},
        {R"({"names":["/home/user/p/app.out"]})", RunList({kRun1, kRun2})},
        {R"({"sha1":["bb22"]})", RunList({kRun3})},
        // Either matches.
        {R"({"names":["/home/user/p/app.out"],"sha1":["bb22"]})", RunList({kRun1, kRun3, kRun2})},
        {R"({"names":["app.out","C:\\p\\tool.out"],"sha1":["aa1"]})", RunList({kRun3})},
        // A name is compared, never read as SQL.
        {R"({"names":["'; DROP TABLE Runs; --"]})", "[]"},
        {R"({"names":["x' OR '1'='1"]})", "[]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Runs(c.criteria), c.expected) << c.criteria;
    }
    // The same choice through GetProfileData, which has to hand the inner object on to getRuns and
    // return its rows unchanged.
    EXPECT_EQ(Data(R"({"type":"run","run":{"sha1":["bb22"]}})"), RunList({kRun3}));
    // Counted after the names holding quotes and SQL text were used: the table is still there with
    // its three rows.
    EXPECT_EQ(Query(folder_.File(), "SELECT count(*) FROM Runs; PRAGMA integrity_check;"), "3\nok");
}

// How a stored executable is reported: its name split at the last "/" or
// "\" as stored, a null text as "", a date past what asctime writes as "".
TEST_F(ProfileQueries, AStoredExecutableIsReportedAsItIsStored)
{
    // In C:/p\tool.out the backslash is the later separator, so the split falls there and the
    // directory keeps its own slash. A separator at the very start stays as the directory, and one
    // at the end leaves an empty file name. The last date is the first second of the year 10000 in
    // UTC, one digit more than the year field of asctime holds.
    const struct {
        const char* set;  // the SQL assignments to executable 9
        const char* fileName;
        const char* fileDir;
        const char* sha1;
        const char* fileTime;
    } cases[] = {
        {"name = 'tool.out'", "tool.out", "", "bb22", "Tue Nov 14 22:14:10 2023"},
        {"name = '/tool.out'", "tool.out", "/", "bb22", "Tue Nov 14 22:14:10 2023"},
        {"name = '/opt/q/tool.out'", "tool.out", "/opt/q", "bb22", "Tue Nov 14 22:14:10 2023"},
        {"name = 'C:/p\\tool.out'", "tool.out", "C:/p", "bb22", "Tue Nov 14 22:14:10 2023"},
        {"name = 'C:\\p/'", "", "C:\\p", "bb22", "Tue Nov 14 22:14:10 2023"},
        {"name = NULL, sha1 = NULL", "", "", "", "Tue Nov 14 22:14:10 2023"},
        {"date = 0", "tool.out", "C:\\p", "bb22", "Thu Jan  1 00:00:00 1970"},
        {"date = 253402300800", "tool.out", "C:\\p", "bb22", ""},
    };
    for (const auto& c : cases) {
        // The first UPDATE puts back all three columns, so a case starts from the same row
        // whatever the one before it set. The doubled backslashes are C++ escapes; SQL receives
        // single ones. 1700000050 is the 22:14:10 that the cases leaving the date alone expect.
        Query(folder_.File(), std::string("UPDATE Executables SET name = 'C:\\p\\tool.out', sha1 = 'bb22', date = "
                                          "1700000050 WHERE id = 9; UPDATE Executables SET ") +
                                  c.set + " WHERE id = 9;");
        Json::Value runs;
        // An empty object sets no condition, so all three runs come back, including those of the
        // executable that was not changed.
        ASSERT_EQ(database_->getRuns(Json::Value(Json::objectValue), runs), 0)
            << database_->GetLastError();
        // Stops the test here if a run is missing, since the next line relies on the second
        // element being present.
        ASSERT_EQ(runs.size(), 3U) << c.set;
        // Run 3 is second because its date lies between those of runs 1 and 2. The change to the
        // executable's date does not move it, as the order goes by the date of the run.
        const Json::Value& run3 = runs[1];
        EXPECT_EQ(run3["id"].asUInt64(), 3U) << c.set;
        EXPECT_EQ(run3["file_name"].asString(), c.fileName) << c.set;
        EXPECT_EQ(run3["file_dir"].asString(), c.fileDir) << c.set;
        EXPECT_EQ(run3["sha1"].asString(), c.sha1) << c.set;
        EXPECT_EQ(run3["file_time"].asString(), c.fileTime) << c.set;
    }
}

}  // namespace
