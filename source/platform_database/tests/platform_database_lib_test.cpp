/*
 * Tests database_t in this process, without the exported library. A test copies an XML fixture
 * into a temporary folder, points LUMEN_XMLDB at it, calls Initialize and compares lookups as
 * short strings. All tests write to one log, so a LogSince object made before the tested step
 * marks where that step's records begin. Error cases check both the record written and the entries
 * that stay available.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform_database_lib.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using QxTesting::ReadFile;
namespace fs = std::filesystem;

const fs::path kFixtures = QX_DATABASE_FIXTURES;

// The records of this process's platform log: logging is on for the whole
// run, into a file of its own.
class PlatformLog : public ::testing::Environment {
public:
    static std::string Path() { return Folder() / "platform.log"; }

    void SetUp() override
    {
        // GoogleTest runs this before the first test, so logging is set up before a test's
        // database is initialized.
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", Path());
    }

private:
    static QxTesting::TemporaryFolder& Folder()
    {
        // Made on first use, so it does not depend on the order in which globals are initialized,
        // and kept until the process ends because the tests share the log.
        static QxTesting::TemporaryFolder folder;
        return folder;
    }
};

// Only the initializer matters: it registers the environment before the tests run. GoogleTest
// takes ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const platformLog = ::testing::AddGlobalTestEnvironment(new PlatformLog);

// The log records written since the object was made.
class LogSince {
public:
    // The log's present length is the mark. It holds only while the log grows: substr throws when
    // the start lies past the end of the text.
    LogSince() : start_(ReadFile(PlatformLog::Path()).size()) {}
    std::string Records() const { return ReadFile(PlatformLog::Path()).substr(start_); }

    // The first of those records that holds the text; empty when none does.
    std::string Record(const std::string& text) const
    {
        const std::string records = Records();
        const std::size_t found = records.find(text);
        if (found == std::string::npos) {
            return std::string();
        }
        // Cuts out the whole line around the match. In "ab\ncd\nef" a search for "d" hits 4, the
        // newline before it is at 2 and the next at 5, so two characters from 3 give "cd". In the
        // first line rfind gives npos, and adding 1 wraps to 0. A last line without a newline runs
        // to the end of the text.
        const std::size_t start = records.rfind('\n', found) + 1;
        return records.substr(start, records.find('\n', found) - start);
    }

private:
    std::size_t start_;
};

// A database read from one fixture, copied into a folder of its own as
// evx_trace_platform.xml and found through LUMEN_XMLDB.
class PlatformDatabase : public ::testing::Test {
protected:
    bool Load(const std::string& fixture, std::initializer_list<const char*> companions = {})
    {
        // Without an overwrite option the copy throws if the file exists, so a test can call Load
        // once.
        fs::copy_file(kFixtures / fixture, DatabaseFile());
        for (const char* companion : companions) {
            fs::copy_file(kFixtures / companion, folder_.Path() / companion);
        }
        // Must come before Initialize, which finds the folder through this variable.
        environment_.Set("LUMEN_XMLDB", folder_.Path().string());
        return database_.Initialize();
    }

    std::string DatabaseFile() const { return folder_ / "evx_trace_platform.xml"; }

    // "name@platform" of the device found, or "none".
    std::string Device(uint32_t deviceId)
    {
        const EvxTrace::Database_t::Device_t* device = database_.LookupDevice(deviceId);
        return device != nullptr ? std::string(device->GetName()) + "@" + device->GetPlatform() : "none";
    }

    std::string Component(uint32_t componentId)
    {
        const EvxTrace::Database_t::Component_t* component = database_.LookupComponent(componentId);
        return component != nullptr ? component->GetName() : "none";
    }

    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
    EvxTrace::database_t database_;
};

constexpr uint32_t ComponentId(uint32_t family, uint32_t subfamily, uint32_t revision)
{
    // Packs the fields that Matches compares: (3, 17, 5) gives 0x00C00000 | 0x4400 | 0x28 =
    // 0x00C04428. Nothing is masked, so a subfamily above 4095 would spill into the family bits.
    return family << 22 | subfamily << 10 | revision << 3;
}

TEST_F(PlatformDatabase, LooksUpDevicesAndComponentsInFileOrder)
{
    // Made before Load, so the "Adding" records of the load are within reach as well.
    const LogSince log;
    ASSERT_TRUE(Load("lookup.xml"));

    // A device matches when its id equals the asked id under the mask. For CV3_NIBBLE, 0xABCD5FFF
    // & 0x0000F000 is 0x5000, a match, while 0x00006000 leaves 0x6000 and fails.
    const struct {
        uint32_t id;
        const char* device;
    } devices[] = {
        {0x0B9A602F, "CV3_FIRST@corvane3"},  // the earlier of two matching entries
        {0xFB9A602F, "CV3_FIRST@corvane3"},  // bits outside the mask do not count
        {0x0B9A602E, "none"},
        {0x00005000, "CV3_NIBBLE@corvane3"},  // the mask keeps bits 15-12 only
        {0xABCD5FFF, "CV3_NIBBLE@corvane3"},
        {0x00004000, "none"},
        {0x00006000, "none"},
        {0x00001234, "CV2_ONLY@corvane2"},
        {0x10001234, "none"},
    };
    for (const auto& row : devices) {
        EXPECT_EQ(Device(row.id), row.device) << std::hex << row.id;
    }
    // One device from each platform, so a support flag carried over from one platform entry to the
    // other would show.
    EXPECT_TRUE(database_.LookupDevice(0x0B9A602F)->IsSupported());
    EXPECT_FALSE(database_.LookupDevice(0x00001234)->IsSupported());

    // The XOR rows flip the lowest bit of one field: 0x400 turns subfamily 17 into 16 and 0x8
    // turns revision 5 into 4. Either change alone must prevent a match.
    const struct {
        uint32_t id;
        const char* component;
    } components[] = {
        {ComponentId(3, 17, 5), "cs_tpiu"},
        {ComponentId(3, 17, 5) | 0x300 | 0x7, "cs_tpiu"},  // bits 9-8 and 2-0 are ignored
        {ComponentId(3, 17, 5) ^ 0x400, "none"},        // bit 10 belongs to the subfamily
        {ComponentId(3, 17, 5) ^ 0x8, "none"},          // bit 3 belongs to the revision
        {ComponentId(4, 17, 5), "none"},
        {ComponentId(0, 0, 0), "none"},    // family 1024 never matches: the id has 10 family bits
        {0xFFFFFFFF, "none"},
    };
    for (const auto& row : components) {
        EXPECT_EQ(Component(row.id), row.component) << std::hex << row.id;
    }

    // The last two records are written by the lookups above, so this check has to follow them.
    const struct {
        const char* tag;
        const char* function;
        const char* message;
    } records[] = {
        {" MP ", " AddDevice ", "Adding device: name=CV3_NIBBLE (id=0x00005000,mask=0x0000f000,platform=corvane3)."},
        {" MP ", " AddComponent ", "Adding component: name = cs_tpiu (family=3,subfamily=17,revision=5,type=2)."},
        {" MP ", " LookupDevice ", "Device (id=0xfb9a602f) matched to CV3_FIRST, platform is corvane3."},
        {" E  ", " LookupDevice ", "Device not found in platform database: 0x0b9a602e."},
    };
    for (const auto& record : records) {
        // Record gives the whole line, so the tag must open it and the message must close it. A
        // message that was not logged gives an empty string, which fails too.
        EXPECT_THAT(log.Record(record.message), AllOf(StartsWith(record.tag), HasSubstr(" platform_database_lib.cpp "),
                                                      HasSubstr(record.function), EndsWith(record.message)));
    }
}

// The database the installation carries (beside the fixtures, in the
// library's data/): each SoC's code to its platform, the second-generation
// variants and the microcontrollers whatever their version field, the
// generic microcontroller in full.
TEST_F(PlatformDatabase, TheInstallationsDatabaseServesEachSoc)
{
    ASSERT_TRUE(Load("../../data/evx_trace_platform.xml"));
    const struct {
        uint32_t id;
        const char* device;
    } devices[] = {
        {0x0C302001, "VELL2@corvane3"},
        {0x1C302001, "none"},
        {0x1C301001, "VELL1_PG2@corvane3"},
        {0x0C201001, "CORVANE2_8D4A@corvane2"},
        {0x1C202001, "CORVANE2_1D4A@corvane2"},
        {0x7C203001, "CORVANE2_4D2A@corvane2"},
        {0xFC204001, "CORVANE2_1D1A@corvane2"},
        {0x0C205001, "none"},
        {0x0BB4102F, "BRISK_A1@brisk"},
        {0x3BB4202F, "BRISK_A2@brisk"},
        {0xFBB4502F, "BRISK_C2@brisk"},
        {0xF0F0F0F0, "BRISK_GENERIC@brisk"},
        {0x00F0F0F0, "none"},
    };
    for (const auto& row : devices) {
        EXPECT_EQ(Device(row.id), row.device) << std::hex << row.id;
    }
    // Differs from the 0xFC204001 of the table only in the top four bits, so it must reach the
    // same device.
    EXPECT_TRUE(database_.LookupDevice(0x0C204001)->IsSupported());
}

TEST_F(PlatformDatabase, ReadsIdAndMaskInCNotationAndTheOtherNumbersInDecimal)
{
    ASSERT_TRUE(Load("notation.xml"));
    // The literal 015056 is octal in C++ as well: 6702, or 0x1A2E. The same digits read as decimal
    // would give 15056.
    const struct {
        uint32_t id;
        const char* device;
    } devices[] = {
        {0x1A2B, "HEX&CO@notation"},  // hexadecimal, and a name the parser hands over in pieces
        {6700, "DECIMAL@notation"},
        {015056, "OCTAL@notation"},
        {0xFFFF1A30, "SPACED@notation"},  // white space before, text after the number
    };
    for (const auto& row : devices) {
        EXPECT_EQ(Device(row.id), row.device) << std::hex << row.id;
    }
    // FAMILY_ID "0x10" reads as 0, SUBFAMILY_ID "010" as 10, REVISION "7abc" as 7.
    EXPECT_EQ(Component(ComponentId(0, 10, 7)), "decimal_only");
    // These ids are what C notation would have produced: 16 from "0x10" and 8 from "010". Neither
    // may match.
    EXPECT_EQ(Component(ComponentId(16, 10, 7)), "none");
    EXPECT_EQ(Component(ComponentId(0, 8, 7)), "none");
}

TEST_F(PlatformDatabase, OnlyTheExactTextTrueMeansSupported)
{
    ASSERT_TRUE(Load("support_flags.xml"));
    const struct {
        uint32_t id;
        bool supported;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    for (const auto& row : cases) {
        const EvxTrace::Database_t::Device_t* device = database_.LookupDevice(row.id);
        // An unsupported device must still be found; the flag changes only what IsSupported
        // answers. The assertion stops the test before a null pointer is used.
        ASSERT_NE(device, nullptr) << row.id;
        EXPECT_EQ(device->IsSupported(), row.supported) << device->GetPlatform();
    }
}

TEST_F(PlatformDatabase, UnknownElementsAreTransparentAndIncompleteDevicesAreDropped)
{
    // Loading must succeed although entries are dropped: an incomplete or misplaced device is not
    // a parse error.
    ASSERT_TRUE(Load("element_order.xml"));
    EXPECT_EQ(Device(1), "WRAPPED_PLATFORM@wrapped");
    EXPECT_EQ(Device(2), "none") << "a device before its platform's SUPPORT is not created";
    EXPECT_EQ(Device(3), "none") << "a device without MASK is discarded";
    EXPECT_EQ(Device(4), "WITH_REVISION@ordered");
    EXPECT_EQ(Device(5), "none") << "a device before its platform's NAME is not created";
}

TEST_F(PlatformDatabase, ExternalDtdAndEntitiesAreNeverRead)
{
    // The companion file lies beside the database, where a parser that resolved external entities
    // could read it. The name "beforeafter" shows that the reference added nothing.
    ASSERT_TRUE(Load("external_entity.xml", {"external_entity_secret.txt"})) << "a missing external DTD is no error";
    EXPECT_EQ(Device(0x10), "beforeafter@entities");
}

TEST_F(PlatformDatabase, ErrorsKeepWhatWasReadBefore)
{
    const struct {
        const char* fixture;
        std::string record;
    } cases[] = {
        {"malformed.xml", "Recoverable XML error detected when parsing %s: expected end of tag 'NAME'."},
        {"number_without_digits.xml", "Undefined exception occured when parsing %s."},
        {"number_beyond_32_bits.xml", "Undefined exception occured when parsing %s."},
    };
    for (const auto& testCase : cases) {
        // Each case has its own database and folder, so a device kept from the previous case
        // cannot answer the lookups below.
        EvxTrace::database_t database;
        QxTesting::TemporaryFolder folder;
        fs::copy_file(kFixtures / testCase.fixture, folder.Path() / "evx_trace_platform.xml");
        environment_.Set("LUMEN_XMLDB", folder.Path().string());
        const LogSince log;

        EXPECT_FALSE(database.Initialize()) << testCase.fixture;
        // The path is known only at run time, so it replaces the two characters of the placeholder
        // here.
        std::string record = testCase.record;
        record.replace(record.find("%s"), 2, folder / "evx_trace_platform.xml");
        // The two spaces before the record make sure that the message starts right there, with no
        // other text in front of it.
        EXPECT_THAT(log.Record(record), AllOf(StartsWith(" E  "), HasSubstr(" Initialize "), EndsWith("  " + record)))
            << testCase.fixture;

        const EvxTrace::Database_t::Device_t* kept = database.LookupDevice(0x10);
        ASSERT_NE(kept, nullptr) << testCase.fixture;
        EXPECT_STREQ(kept->GetName(), "KEPT");
        EXPECT_EQ(database.LookupDevice(0x20), nullptr) << testCase.fixture;
        EXPECT_EQ(database.LookupDevice(0x30), nullptr) << testCase.fixture;
    }
}

TEST_F(PlatformDatabase, MissingFileLeavesTheListsEmpty)
{
    environment_.Set("LUMEN_XMLDB", folder_.Path().string());
    const LogSince log;
    EXPECT_FALSE(database_.Initialize());
    // Zero is the telling id: an entry left at its default id and mask would match it, as (0 & 0)
    // == 0.
    EXPECT_EQ(database_.LookupDevice(0), nullptr);
    EXPECT_EQ(database_.LookupComponent(0), nullptr);
    const std::string record = "Could not open platform database file " + DatabaseFile() + " for reading..";
    EXPECT_THAT(log.Record(record), AllOf(StartsWith(" E  "), HasSubstr(" Initialize "), EndsWith("  " + record)));
    EXPECT_THAT(log.Record("Device not found"), EndsWith("  Device not found in platform database: 0x00000000."));
}

TEST_F(PlatformDatabase, WithoutLumenXmldbTheWorkingDirectoryIsRead)
{
    // Copied directly because Load would also set LUMEN_XMLDB, which this test needs unset.
    fs::copy_file(kFixtures / "lookup.xml", DatabaseFile());
    environment_.Unset("LUMEN_XMLDB");
    const std::optional<std::string> saved = Platform::CurrentDirectory();
    ASSERT_TRUE(saved && Platform::ChangeDirectory(folder_.Path().string()));
    const bool loaded = database_.Initialize();
    // The working directory belongs to the whole process, so it is restored before the checks and
    // before the temporary folder goes away.
    Platform::ChangeDirectory(*saved);

    EXPECT_TRUE(loaded);
    EXPECT_EQ(Device(0x00001234), "CV2_ONLY@corvane2");
}

TEST_F(PlatformDatabase, ALoadedDatabaseIsNotReadAgain)
{
    ASSERT_TRUE(Load("lookup.xml"));
    // Without the file a second read would fail, so a true result means that Initialize kept the
    // first load.
    fs::remove(DatabaseFile());
    const LogSince log;
    EXPECT_TRUE(database_.Initialize());
    EXPECT_THAT(log.Records(), Not(HasSubstr("Could not open")));
    EXPECT_EQ(Device(0x00001234), "CV2_ONLY@corvane2");
}

}  // namespace
