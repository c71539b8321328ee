/*
 * Checks the pin mapper from outside, against a lookup library whose device database is a text
 * file that the tests write. UseDatabase or UsePrograms comes first, then a mapper loads that
 * database or a pin map file, and the test asks it for assignments, owners or pin counts.
 * Described and ThrownText turn results and errors into text, so one string comparison covers
 * program, pins and owner. The library keeps a call record and a refusal switch, which SetUp
 * resets. The last test covers the list text helpers alone.
 */
#include "trace_pin_mapper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lumenToolsError.h"
#include "platform/dynamic_library.h"
#include "platform/held_library.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "uString.h"

namespace {

using namespace Qx::Kel::Trace;
using ::testing::ElementsAre;

constexpr const char* kCpu = "Vell2/Armv8a_0";
constexpr const char* kNotSupported = "This device is not supported by the receiver.";

// "<requester>=<pins> (<owner>)" for each assignment, in key order.
std::string Described(const PinAssignments& assignments)
{
    std::string text;
    for (const auto& [requester, assignment] : assignments) {
        text += (text.empty() ? "" : "; ") + requester + "=";
        // JoinInts returns the same text it appended to, so the owner lands behind the pins: pins
        // 2,3 of cpu_a owned by PinMux_0 read as cpu_a=2,3 (PinMux_0).
        QX_KEL::uString::JoinInts(text, assignment.pins) += " (" + assignment.owner + ")";
    }
    return text;
}

// The error text of the lumenToolsError the call throws, which must have
// severity Error; "" when it throws nothing.
std::string ThrownText(const std::function<void()>& call)
{
    try {
        call();
    } catch (Qx::Kel::Lumen::lumenToolsError& error) {
        EXPECT_EQ(error.GetSeverity(), Qx::Kel::Lumen::lumenToolsError::Error);
        return error.GetErrorText();
    }
    return "";
}

// The mapper over the ChipIdLookup library bound by name, its database a
// file the test writes.
class TracePinMapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Calls made by earlier tests would otherwise show up in Calls(), and a refusal left on
        // would make later loads fail as unsupported.
        chipIdLookup_.Bind<void (*)()>("ChipIdLookupTest_ClearCalls")();
        chipIdLookup_.Bind<void (*)(bool)>("ChipIdLookupTest_RefuseCreate")(false);
    }
    void TearDown() override { chipIdLookup_.Bind<void (*)(bool)>("ChipIdLookupTest_RefuseCreate")(false); }

    void UseDatabase(const std::string& text)
    {
        QxTesting::WriteFile(folder_ / "database.txt", text);
        // The tests set the path before they load a mapper; a second call in one test rewrites the
        // same file, so a loop can feed one database after another.
        environment_.Set("CHIPIDLOOKUP_DATABASE", folder_ / "database.txt");
    }
    // The CPU with one pin multiplexer that lists these programs
    // ("<program> = <pin lists>").
    void UsePrograms(const std::vector<std::string>& programs)
    {
        std::string text = std::string("device ") + kCpu + "\nmodule PinMux_0\n";
        for (const std::string& program : programs) {
            text += "property program.pinouts " + program + "\n";
        }
        UseDatabase(text);
    }
    std::string PinMapFile(const std::string& text)
    {
        const std::string path = folder_ / "pin_map.ini";
        QxTesting::WriteFile(path, text);
        return path;
    }
    std::string Calls() const { return chipIdLookup_.Bind<const char* (*)()>("ChipIdLookupTest_Calls")(); }

    // Members are destroyed in reverse order, so the library holder and the environment go before
    // the folder that holds the database file.
    const QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
    const Platform::HeldLibrary chipIdLookup_{"ChipIdLookup", "ChipIdLookup"};
};

struct SearchCase {
    const char* name;
    std::vector<std::string> programs;
    PinRequests requests;
    PinList excludedPins;
    PinList availablePins;
    // "<program>: <assignments>", or "" when nothing serves.
    std::string found;
};

// A list of n pins offers n - 1 data pins, so tpiu=2,3,4 answers a request for 2. In the row with
// 4 data pins and 1, cpu_b goes first and takes 2,3,4,5,6, which blocks 2,3 and leaves 7,8 for
// cpu_a; in key order cpu_a would take 2,3 and no list would be left for cpu_b. In the row on pin
// 0 before pin 1, no list avoids both pins, so the next attempt bars only pin 0 and finds 1,2,3.
const std::vector<SearchCase>& SearchCases()
{
    // Where progA offers 4 data pins and progB 3, the first pass accepts only exact lists, so
    // progB wins although progA comes first. In the available pins row, 2,3 fails for want of pin
    // 3 and 4,5 for want of both, which leaves progB's 6,7.
    static const std::vector<SearchCase> cases = {
        {"2 data pins take the 3-pin list in the exact pass",
         {"progA = tpiu=2,3,4;tpiu=2,3,4,5,6"}, {{kCpu, {"tpiu", 2, false}}}, {}, {},
         "progA: Vell2/Armv8a_0=2,3,4 (PinMux_0)"},
        {"3 data pins, not exact, take the 5-pin list in the second pass",
         {"progA = tpiu=2,3,4;tpiu=2,3,4,5,6"}, {{kCpu, {"tpiu", 3, false}}}, {}, {},
         "progA: Vell2/Armv8a_0=2,3,4,5,6 (PinMux_0)"},
        {"3 data pins, exact, find no list", {"progA = tpiu=2,3,4;tpiu=2,3,4,5,6"}, {{kCpu, {"tpiu", 3, true}}}, {}, {},
         ""},
        {"a later program's exact list comes before an earlier one's larger list",
         {"progA = tpiu=2,3,4,5,6", "progB = tpiu=7,8,9,10"}, {{kCpu, {"tpiu", 3, false}}}, {}, {},
         "progB: Vell2/Armv8a_0=7,8,9,10 (PinMux_0)"},
        {"pins 0 and 1 are kept free", {"progA = pti=0,2,3;pti=4,2,3"}, {{kCpu, {"pti", 2, true}}}, {}, {},
         "progA: Vell2/Armv8a_0=4,2,3 (PinMux_0)"},
        {"pin 0 is kept free before pin 1", {"progA = pti=0,2,3;pti=1,2,3"}, {{kCpu, {"pti", 2, true}}}, {}, {},
         "progA: Vell2/Armv8a_0=1,2,3 (PinMux_0)"},
        {"pin 0 when nothing else serves", {"progA = pti=0,2,3"}, {{kCpu, {"pti", 2, true}}}, {}, {},
         "progA: Vell2/Armv8a_0=0,2,3 (PinMux_0)"},
        {"4 data pins are served before 1, which shares none of them",
         {"progA = tpiu=2,3,4,5,6;tpiu=2,3;tpiu=7,8"}, {{"cpu_a", {"tpiu", 1, true}}, {"cpu_b", {"tpiu", 4, true}}}, {},
         {}, "progA: cpu_a=7,8 (PinMux_0); cpu_b=2,3,4,5,6 (PinMux_0)"},
        {"equal counts are served in key order", {"progA = tpiu=2,3;tpiu=4,5"},
         {{"cpu_b", {"tpiu", 1, true}}, {"cpu_a", {"tpiu", 1, true}}}, {}, {},
         "progA: cpu_a=2,3 (PinMux_0); cpu_b=4,5 (PinMux_0)"},
        {"excluded pins", {"progA = pti=2,3;pti=4,5"}, {{kCpu, {"pti", 1, true}}}, {2}, {},
         "progA: Vell2/Armv8a_0=4,5 (PinMux_0)"},
        {"available pins", {"progA = pti=2,3;pti=4,5", "progB = pti=6,7"}, {{kCpu, {"pti", 1, true}}}, {},
         {0, 1, 2, 6, 7},
         "progB: Vell2/Armv8a_0=6,7 (PinMux_0)"},
        {"one program for every requester", {"progA = pti=2,3", "progB = tpiu=4,5"},
         {{"cpu_a", {"pti", 1, true}}, {"cpu_b", {"tpiu", 1, true}}}, {}, {}, ""},
        {"items of one piece or of three are passed over", {"progA = tpiu;pti=2=3;dsp=4,5"},
         {{kCpu, {"dsp", 1, true}}}, {}, {}, "progA: Vell2/Armv8a_0=4,5 (PinMux_0)"},
        {"an item of three pieces records no list", {"progA = tpiu;pti=2=3;dsp=4,5"}, {{kCpu, {"pti", 0, false}}}, {},
         {}, ""},
    };
    return cases;
}

TEST_F(TracePinMapperTest, FindsTheFirstProgramThatServesEveryRequestWithoutSharingAPin)
{
    for (const SearchCase& row : SearchCases()) {
        SCOPED_TRACE(row.name);
        UsePrograms(row.programs);
        // A fresh mapper for each row keeps type owners of earlier rows out, since loading does
        // not clear them.
        TracePinMapper mapper;
        mapper.LoadDeviceDatabase(kCpu);
        PinAssignments assignments;
        // A successful search that did not store the program name would show this text in the
        // comparison.
        std::string program = "before";
        // An empty available list means no restriction in both overloads; choosing here lets the
        // rows exercise the shorter one as well.
        const bool found = row.availablePins.empty()
                               ? mapper.FindPinAssignment(assignments, program, row.requests, row.excludedPins)
                               : mapper.FindPinAssignment(assignments, program, row.requests, row.excludedPins,
                                                          row.availablePins);
        EXPECT_EQ(found ? program + ": " + Described(assignments) : "", row.found);
    }
}

TEST_F(TracePinMapperTest, SupportedPinCountsAreTheExactListsWithinTheAvailablePinsBelowTheirNumber)
{
    // The 7-entry list lies within the six pins (5 twice) but offers 6 data
    // pins, a count the six available pins never try.
    UsePrograms({"progA = pti=0,1;pti=0,1,2;pti=0,1,2,3,4;pti=0,1,2,3,4,5,5;tpiu=7,8"});
    TracePinMapper mapper;
    mapper.LoadDeviceDatabase(kCpu);
    // Starts with a stray 9 to show that old contents are cleared.
    std::vector<uint32_t> counts{9};
    // Six available pins mean that 1 to 5 data pins are tried. Lists of 2, 3 and 5 pins answer 1,
    // 2 and 4; nothing offers exactly 3 or 5.
    mapper.GetSupportedPinCounts(counts, "pti", {0, 1, 2, 3, 4, 5});
    EXPECT_THAT(counts, ElementsAre(1u, 2u, 4u));
    mapper.GetSupportedPinCounts(counts, "tpiu", {0, 1, 2, 3, 4, 5});
    EXPECT_TRUE(counts.empty());
    mapper.GetSupportedPinCounts(counts, "pti", {0, 1, 2});
    EXPECT_THAT(counts, ElementsAre(1u, 2u));
}

TEST_F(TracePinMapperTest, OwnersComeFromTheRecordElseTheComponentAndOutliveTheProgramTable)
{
    // Only the first device carries a record, so its types are owned by the record and those of
    // the second device by its component.
    UseDatabase("device Vell2/Armv8a_0\n"
                "module PinMux_0\n"
                "property program.pinouts progA = pti=2,3;tpiu=4,5\n"
                "record Vell2/TraceExport\n"
                "device Vell2/Q5x_0\n"
                "module PinMux_1\n"
                "property program.pinouts progB = dsp=2,3;pti=6,7\n");
    TracePinMapper mapper;
    EXPECT_EQ(mapper.GetTypeOwner("pti"), "");
    mapper.LoadDeviceDatabase(kCpu);
    EXPECT_EQ(mapper.GetTypeOwner("pti"), "Vell2/TraceExport");
    EXPECT_EQ(mapper.GetTypeOwner("tpiu"), "Vell2/TraceExport");

    // The second load empties the pin lists but not the owners: pti is overwritten, dsp is added
    // and tpiu stays as it was.
    mapper.LoadDeviceDatabase("Vell2/Q5x_0");
    EXPECT_EQ(mapper.GetTypeOwner("pti"), "PinMux_1");
    EXPECT_EQ(mapper.GetTypeOwner("dsp"), "PinMux_1");
    EXPECT_EQ(mapper.GetTypeOwner("tpiu"), "Vell2/TraceExport") << "kept from the first device";
    EXPECT_EQ(mapper.GetTypeOwner("etm"), "") << "a type never loaded";
    PinAssignments assignments;
    std::string program;
    EXPECT_FALSE(mapper.FindPinAssignment(assignments, program, {{kCpu, {"tpiu", 1, true}}}, {}))
        << "the first device's lists are gone";
    // The requester key only labels the result, so kCpu works here although Q5x_0 is the loaded
    // device.
    ASSERT_TRUE(mapper.FindPinAssignment(assignments, program, {{kCpu, {"dsp", 1, true}}}, {}));
    EXPECT_EQ(program + ": " + Described(assignments), "progB: Vell2/Armv8a_0=2,3 (PinMux_1)");
}

TEST_F(TracePinMapperTest, TheFirstComponentWithAPinListFillsTheTable)
{
    // Debug port has no component and is skipped, PinMux_0 gives no list, PinMux_1 fills the
    // table, and PinMux_2 comes too late to add anything.
    UseDatabase("device Vell2/Armv8a_0\n"
                "module Debug port\n"
                "nocomponent\n"
                "property program.pinouts progZ = dsp=8,9\n"
                "module PinMux_0\n"
                "module PinMux_1\n"
                "property program.pinouts progA = pti=2,3\n"
                "module PinMux_2\n"
                "property program.pinouts progB = tpiu=4,5\n");
    TracePinMapper mapper;
    mapper.LoadDeviceDatabase(kCpu);
    PinAssignments assignments;
    std::string program;
    EXPECT_TRUE(mapper.FindPinAssignment(assignments, program, {{kCpu, {"pti", 1, true}}}, {}));
    EXPECT_EQ(program, "progA");
    for (const char* type : {"tpiu", "dsp"}) {
        EXPECT_FALSE(mapper.FindPinAssignment(assignments, program, {{kCpu, {type, 1, true}}}, {})) << type;
        EXPECT_EQ(mapper.GetTypeOwner(type), "") << type;
    }
}

TEST_F(TracePinMapperTest, ADeviceWithoutAPinListIsNotSupported)
{
    const struct {
        const char* name;
        std::string database;
        const char* device;
    } cases[] = {
        {"no component", "device Vell2/Armv8a_0\nmodule PinMux_0\nnocomponent\n"
                         "property program.pinouts progA = pti=2,3\n", kCpu},
        {"no program list", "device Vell2/Armv8a_0\nmodule PinMux_0\n", kCpu},
        {"no entries", "device Vell2/Armv8a_0\n", kCpu},
        {"no such device", "device Vell2/Armv8a_0\nmodule PinMux_0\nproperty program.pinouts progA = pti=2,3\n",
         "Vell2/Q5x_0"},
    };
    for (const auto& row : cases) {
        UseDatabase(row.database);
        TracePinMapper mapper;
        EXPECT_EQ(ThrownText([&] { mapper.LoadDeviceDatabase(row.device); }), kNotSupported) << row.name;
    }

    UsePrograms({"progA = pti=2,3"});
    chipIdLookup_.Bind<void (*)(bool)>("ChipIdLookupTest_RefuseCreate")(true);
    // The failed creation leaves the mapper's lookup pointer null, so the same mapper tries again
    // on its next load.
    TracePinMapper refused;
    EXPECT_EQ(ThrownText([&] { refused.LoadDeviceDatabase(kCpu); }), kNotSupported) << "no identifier object";
    chipIdLookup_.Bind<void (*)(bool)>("ChipIdLookupTest_RefuseCreate")(false);
    EXPECT_EQ(ThrownText([&] { refused.LoadDeviceDatabase(kCpu); }), "") << "made on a later load";

    // Must be set before the mapper is constructed, because the constructor loads the library. It
    // swallows the failure, which shows up only at LoadDeviceDatabase.
    environment_.Set(Platform::kUnloadableLibrariesVariable, "ChipIdLookup");
    TracePinMapper unloaded;
    EXPECT_EQ(ThrownText([&] { unloaded.LoadDeviceDatabase(kCpu); }), kNotSupported) << "no library";
}

TEST_F(TracePinMapperTest, AnEmptyNumberInAPinListCorruptsTheDeviceDatabase)
{
    // progA is good, yet the empty piece in progB makes the number parser throw, and that fails
    // the whole load.
    UsePrograms({"progA = tpiu=4,5", "progB = pti=0,,2"});
    TracePinMapper mapper;
    EXPECT_EQ(ThrownText([&] { mapper.LoadDeviceDatabase(kCpu); }),
              "Invalid or corrupted trace device database for Vell2/Armv8a_0");
}

TEST_F(TracePinMapperTest, PreparesTheIdentifierForTheDeviceAndGivesItBackAtItsEnd)
{
    UsePrograms({"progA = pti=2,3"});
    {
        TracePinMapper mapper;
        mapper.LoadDeviceDatabase(kCpu);
        // The second load reuses the object made by the first, hence one create and two lookups.
        mapper.LoadDeviceDatabase(kCpu);
    }
    {
        // Without a load no object is made, so there is nothing to destroy either.
        TracePinMapper unused;
    }
    EXPECT_EQ(Calls(), "CreateChipIdLookup\nGetLookupText Vell2/Armv8a_0 0\nGetLookupText Vell2/Armv8a_0 0\n"
                       "DestroyChipIdLookup\n");
}

TEST_F(TracePinMapperTest, LoadsEveryVariableOfAPinMapFileAndLeavesTheOwners)
{
    // Loading the file later drops progZ's list 8,9 but keeps PinMux_0 as the owner of tpiu.
    UseDatabase("device Vell2/Armv8a_0\nmodule PinMux_0\nproperty program.pinouts progZ = tpiu=8,9\n");
    TracePinMapper mapper;
    mapper.LoadDeviceDatabase(kCpu);
    // Blanks after 4,5 are trimmed, the blank pti list and the bare dsp record nothing, and 0x2,03
    // reads as pins 2 and 3.
    mapper.LoadPinMapFile(PinMapFile("# Two boards' programs.\n"
                                     "[Board A]\n"
                                     "progA=tpiu=4,5 \t;pti= \t;dsp\n"
                                     "[Board B]\n"
                                     "progB=pti=0x2,03\n")
                              .c_str());
    // progA's blank pti list would serve any pti request before progB's.
    const std::pair<PinRequest, const char*> searches[] = {
        {{"tpiu", 1, true}, "progA: Vell2/Armv8a_0=4,5 (PinMux_0)"},
        {{"pti", 1, true}, "progB: Vell2/Armv8a_0=2,3 ()"},
        {{"pti", 0, false}, "progB: Vell2/Armv8a_0=2,3 ()"},
    };
    // The last search asks for 0 data pins or more: no list offers exactly 0, so the second pass
    // takes 2,3 with its 1 data pin. Its owner is empty because the loaded database has no pti.
    for (const auto& [request, found] : searches) {
        PinAssignments assignments;
        std::string program;
        ASSERT_TRUE(mapper.FindPinAssignment(assignments, program, {{kCpu, request}}, {})) << found;
        EXPECT_EQ(program + ": " + Described(assignments), found);
    }
    EXPECT_EQ(mapper.GetTypeOwner("tpiu"), "PinMux_0") << "the file names no owners";
}

TEST_F(TracePinMapperTest, ABadPinMapFileIsCorrupted)
{
    const std::string missing = folder_ / "missing.ini";
    EXPECT_EQ(ThrownText([&] { TracePinMapper().LoadPinMapFile(nullptr); }), "Invalid or corrupted pin map file.");
    EXPECT_EQ(ThrownText([&] { TracePinMapper().LoadPinMapFile(""); }), "Invalid or corrupted pin map file.");
    EXPECT_EQ(ThrownText([&] { TracePinMapper().LoadPinMapFile(missing.c_str()); }),
              "Invalid or corrupted pin map file " + missing + ".");
    // The first file fails on the empty number although a good list precedes it; the other three
    // leave no pin list at all, which also counts as corrupted.
    for (const char* content : {"progA=tpiu=4,5;pti=0,,2\n", "progA=pti= \t;dsp\n", "# no programs\n", "progA=pti\n"}) {
        const std::string path = PinMapFile(content);
        EXPECT_EQ(ThrownText([&] { TracePinMapper().LoadPinMapFile(path.c_str()); }),
                  "Invalid or corrupted pin map file " + path + ".")
            << content;
    }
}

TEST(PinListText, SplitsAndJoinsPinLists)
{
    // A 0x prefix reads as hexadecimal and a leading 0 as octal, so 010 is 8; a trailing comma
    // adds no number.
    const std::pair<const char*, std::vector<uint32_t>> splits[] = {
        {"", {}}, {"7", {7}}, {"0x10,010,3", {16, 8, 3}}, {"1,2,", {1, 2}}};
    for (const auto& [text, numbers] : splits) {
        // The 5 put in first shows that numbers are appended; it is erased again before the
        // comparison.
        std::vector<uint32_t> read{5};
        QX_KEL::uString::SplitToUInts(text, read);
        read.erase(read.begin());
        EXPECT_EQ(read, numbers) << text;
    }
    std::vector<uint32_t> read;
    EXPECT_THROW(QX_KEL::uString::SplitToUInts("1,,2", read), QX_KEL::uString::error);

    std::string text = "pins ";
    EXPECT_EQ(QX_KEL::uString::JoinInts(text, {0, 2, 13}), "pins 0,2,13");
    EXPECT_EQ(QX_KEL::uString::JoinInts(text, {}), "pins 0,2,13");
}

}  // namespace
