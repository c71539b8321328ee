/*
 * Checks the property parser against small files written to a temporary folder: which lines it
 * keeps, how it selects sections, and how it hands properties to another object. The tests follow
 * the order the parser enforces: readFile loads the lines, setSection picks a range of them, and
 * only then can properties be counted, read or applied. A call out of that order must throw an
 * exception with a given status and text. The last test covers the one shared parser, whose state
 * lives as long as some user still holds it.
 */
#include "property_parser.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "capture_exception.h"
#include "capture_failure.h"
#include "front_end.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::ExpectFailure;

// Comments, CR LF and LF ends, blank lines and a line of blanks, trailing
// blanks, a name with two leading blanks, a property without "=", a "$MODE"
// value, and "[Channel 10]" ahead of "[Channel 1]".
constexpr const char* kFixture =
    "# front-end properties\r\n"
    "[Global]\r\n"
    "drmXmtr=pti \t \r\n"
    "\r\n"
    "  \t \r\n"
    "xmtrMode=$MODE\r\n"
    "[Channel 10]\n"
    "pins=9,8\n"
    "[Channel 0]\n"
    "  pins=4,0,1\n"
    "numPins=2\n"
    "#pins=7\n"
    "flag\n"
    "\n"
    "[Channel 1]\n"
    "pins=5,0,1,2,3\n";

// Each test gets its own folder and a parser that has read nothing yet, so no selection or file
// name carries over from another test.
class PropertyParserTest : public ::testing::Test {
protected:
    // The file name is fixed, so a second call in the same test replaces the content of the first
    // file instead of adding another.
    std::string Write(const std::string& content)
    {
        const std::string path = folder_ / "rivo.props";
        QxTesting::WriteFile(path, content);
        return path;
    }

    // Collects the selected lines in file order through getPropertyAt, so a value such as "$MODE"
    // shows up as written. It needs a section with at least one property, because numProperties
    // throws otherwise.
    std::vector<std::pair<std::string, std::string>> SectionLines()
    {
        std::vector<std::pair<std::string, std::string>> lines;
        for (unsigned index = 0; index < parser_.numProperties(); ++index) {
            const char* name = nullptr;
            const char* value = nullptr;
            parser_.getPropertyAt(index, &name, &value);
            // Copies both texts into strings, so the result no longer depends on the parser's
            // pointers.
            lines.emplace_back(name, value);
        }
        return lines;
    }

    QxTesting::TemporaryFolder folder_;
    PropertyParser_1 parser_;
};

using Lines = std::vector<std::pair<std::string, std::string>>;

TEST_F(PropertyParserTest, TheFourLineExampleHasOnePropertyInChannel0)
{
    parser_.readFile(Write("[Global]\ndrmXmtr=pti\n[Channel 0]\npins=4,0,1\n").c_str());
    parser_.setSection("Channel 0");
    EXPECT_EQ(parser_.numProperties(), 1u);
    EXPECT_EQ(SectionLines(), (Lines{{"pins", "4,0,1"}}));
}

TEST_F(PropertyParserTest, KeepsLinesByTheLineRulesAndSplitsAtTheFirstEquals)
{
    const std::string path = Write(kFixture);
    parser_.readFile(path.c_str());
    EXPECT_EQ(std::string(parser_.fileName()), path);
    // Sections are counted by text contained in the header, so "Channel" finds all three channel
    // sections, and "Channel 1" finds both "[Channel 10]" and "[Channel 1]".
    EXPECT_EQ(parser_.countSections("Channel"), 3u);
    EXPECT_EQ(parser_.countSections("Global"), 1u);
    EXPECT_EQ(parser_.countSections("Channel 1"), 2u);

    // A null name selects the whole file. The headers then appear as properties with an empty
    // value, while comments and blank lines are gone.
    parser_.setSection(nullptr);
    EXPECT_EQ(SectionLines(), (Lines{{"[Global]", ""},
                                     {"drmXmtr", "pti"},
                                     {"xmtrMode", "$MODE"},
                                     {"[Channel 10]", ""},
                                     {"pins", "9,8"},
                                     {"[Channel 0]", ""},
                                     {"  pins", "4,0,1"},
                                     {"numPins", "2"},
                                     {"flag", ""},
                                     {"[Channel 1]", ""},
                                     {"pins", "5,0,1,2,3"}}));

    // The section ends at the next header, so "flag" is its last property. The commented-out
    // "#pins=7" is not counted.
    parser_.setSection("Channel 0");
    EXPECT_EQ(SectionLines(), (Lines{{"  pins", "4,0,1"}, {"numPins", "2"}, {"flag", ""}}));
    // The name keeps its blanks, so "pins" is not it.
    ExpectFailure([&] {
        const char* value = nullptr;
        parser_.getProperty("pins", &value);
    }, Exception::eNAME, "pins");
}

TEST_F(PropertyParserTest, SelectsTheFirstSectionThatContainsTheText)
{
    parser_.readFile(Write(kFixture).c_str());
    const char* value = nullptr;
    // "[Channel 10]" also contains this text and stands earlier in the file, so its pins are
    // found. Only the closing bracket in the next selection makes the name exact.
    parser_.setSection("Channel 1");
    parser_.getProperty("pins", &value);
    EXPECT_STREQ(value, "9,8");
    parser_.setSection("[Channel 1]");
    parser_.getProperty("pins", &value);
    EXPECT_STREQ(value, "5,0,1,2,3");
}

TEST_F(PropertyParserTest, ReadsALongLineAsSeveralLines)
{
    // 1020 characters of name, the "=" and "va" make a first piece of 1023 characters. The rest of
    // the line has no "=", so it becomes a name with an empty value.
    const std::string name(1020, 'n');
    parser_.readFile(Write("[Global]\n" + name + "=value of more than the piece\n").c_str());
    parser_.setSection("Global");
    EXPECT_EQ(SectionLines(), (Lines{{name, "va"}, {"lue of more than the piece", ""}}));
}

TEST_F(PropertyParserTest, GetPropertyReplacesAVariableValueAndGetPropertyAtDoesNot)
{
    parser_.readFile(Write(kFixture).c_str());
    parser_.setSection("Global");
    QxTesting::ScopedEnvironment environment;
    const char* name = nullptr;
    const char* value = nullptr;

    environment.Set("MODE", "pause");
    parser_.getProperty("xmtrMode", &value);
    EXPECT_STREQ(value, "pause");
    // Reading by index gives the stored text even after getProperty has replaced the same value,
    // so the replacement does not alter the stored line.
    parser_.getPropertyAt(1, &name, &value);
    EXPECT_STREQ(name, "xmtrMode");
    EXPECT_STREQ(value, "$MODE");
    // The value pointer may be left out when only the name is wanted.
    parser_.getPropertyAt(0, &name);
    EXPECT_STREQ(name, "drmXmtr");

    environment.Unset("MODE");
    ExpectFailure([&] { parser_.getProperty("xmtrMode", &value); }, Exception::eVALUE,
                  "$MODE not defined in environment variables");
}

// Sets what it is given; refuses the names it is told to with the status.
class PropertyDouble : public Property {
public:
    explicit PropertyDouble(std::map<std::string, int> refusals) : refusals_(std::move(refusals)) {}

    void setProperty(const char* name, const char* value) override
    {
        // Recorded before the refusal is looked up, so a refused name still shows that applyTo
        // reached it.
        tried.push_back(name);
        const auto refusal = refusals_.find(name);
        if (refusal != refusals_.end()) {
            // The refused name is the exception's text, which lets a test tell which property
            // stopped applyTo.
            throw Exception(__FILE__, __LINE__, refusal->second, name);
        }
        set.emplace_back(name, value);
    }
    void getProperty(const char*, const char**) override {}

    std::vector<std::string> tried;
    Lines set;

private:
    std::map<std::string, int> refusals_;
};

TEST_F(PropertyParserTest, ApplyToSkipsUnknownNamesAndStopsAtAnyOtherRefusal)
{
    parser_.readFile(Write(kFixture).c_str());
    QxTesting::ScopedEnvironment environment;
    environment.Set("MODE", "pause");

    parser_.setSection("Global");
    // eNAME is the one status applyTo passes over: "drmXmtr" is skipped, and "xmtrMode" still
    // arrives with its variable replaced.
    PropertyDouble global({{"drmXmtr", Exception::eNAME}});
    parser_.applyTo(&global);
    EXPECT_EQ(global.set, (Lines{{"xmtrMode", "pause"}}));

    parser_.setSection("Channel 0");
    // The unknown "  pins" is skipped, then eVALUE for "numPins" ends the run, so "flag" is never
    // tried.
    PropertyDouble channel({{"  pins", Exception::eNAME}, {"numPins", Exception::eVALUE}});
    ExpectFailure([&] { parser_.applyTo(&channel); }, Exception::eVALUE, "numPins");
    EXPECT_EQ(channel.tried, (std::vector<std::string>{"  pins", "numPins"}));
    EXPECT_TRUE(channel.set.empty());

    environment.Unset("MODE");
    parser_.setSection("Global");
    // Nothing is undone on failure: "drmXmtr" comes first in the section and stays set when
    // "$MODE" cannot be replaced.
    PropertyDouble unexpanded({});
    ExpectFailure([&] { parser_.applyTo(&unexpanded); }, Exception::eVALUE,
                  "$MODE not defined in environment variables");
    EXPECT_EQ(unexpanded.set, (Lines{{"drmXmtr", "pti"}}));
}

TEST_F(PropertyParserTest, RefusesCallsOutOfSequenceAndBadArguments)
{
    const char* value = nullptr;
    const char* name = nullptr;
    PropertyDouble object({});
    ExpectFailure([&] { parser_.setSection("Global"); }, Exception::eSEQUENCE, "must call readFile first");
    ExpectFailure([&] { parser_.countSections("Global"); }, Exception::eSEQUENCE, "must call readFile first");
    const std::string missing = folder_ / "missing.props";
    ExpectFailure([&] { parser_.readFile(missing.c_str()); }, Exception::eFILE, missing);

    // Reading a file selects no section, so each of these calls must fail until setSection
    // succeeds.
    parser_.readFile(Write(kFixture).c_str());
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { parser_.numProperties(); },
             [&] { parser_.getProperty("pins", &value); },
             [&] { parser_.getPropertyAt(0, &name); },
             [&] { parser_.applyTo(&object); },
         }) {
        ExpectFailure(call, Exception::eSEQUENCE, "must call setSection first");
    }
    ExpectFailure([&] { parser_.setSection("Channel 7"); }, Exception::eCONFIG, "Channel 7");

    parser_.setSection("Channel 0");
    // A failed selection also drops the previous one. Without that, a caller who ignored the error
    // would go on reading Channel 0.
    ExpectFailure([&] { parser_.setSection("Channel 7"); }, Exception::eCONFIG, "Channel 7");
    ExpectFailure([&] { parser_.numProperties(); }, Exception::eSEQUENCE, "must call setSection first");

    parser_.setSection("Channel 0");
    // Channel 0 holds three properties, so the valid indexes are 0 to 2 and 3 is the first one
    // refused.
    ExpectFailure([&] { parser_.getPropertyAt(3, &name); }, Exception::eVALUE, "invalid index");
    ExpectFailure([&] { parser_.getPropertyAt(0, nullptr); }, Exception::eNULL, "");
    ExpectFailure([&] { parser_.getProperty(nullptr, &value); }, Exception::eNULL, "");
    ExpectFailure([&] { parser_.getProperty("numPins", nullptr); }, Exception::eNULL, "");
    ExpectFailure([&] { parser_.applyTo(nullptr); }, Exception::eNULL, "");

    // A section without properties counts as none selected.
    parser_.readFile(Write("[Global]\n[Channel 0]\npins=1,2\n").c_str());
    // Selecting the empty section raises no error itself; the failure comes with the first use of
    // it.
    parser_.setSection("Global");
    ExpectFailure([&] { parser_.numProperties(); }, Exception::eSEQUENCE, "must call setSection first");

    // A null path puts the parser back to its state before any file was read, with no file name
    // and no selection possible.
    parser_.readFile(nullptr);
    EXPECT_EQ(parser_.fileName(), nullptr);
    ExpectFailure([&] { parser_.setSection(nullptr); }, Exception::eSEQUENCE, "must call readFile first");
}

TEST_F(PropertyParserTest, ReadingTheFileItHoldsAgainTakesItsNewContent)
{
    const std::string path = Write("[Global]\npins=1,2\n");
    parser_.readFile(path.c_str());
    Write("[Global]\npins=3,4\n");
    // The argument is the parser's own file name, so readFile must not lose that text while it
    // replaces what it holds.
    parser_.readFile(parser_.fileName());
    EXPECT_EQ(std::string(parser_.fileName()), path);
    parser_.setSection("Global");
    EXPECT_EQ(SectionLines(), (Lines{{"pins", "3,4"}}));
}

TEST(SharedPropertyParser, IsOneObjectCountedByItsUsers)
{
    PropertyParser_1* first = GetPropertyParser();
    PropertyParser_1* second = GetPropertyParser();
    EXPECT_EQ(first, second);

    // While uses are counted, a pointer to any other parser is refused.
    PropertyParser_1 foreign;
    ExpectFailure([&] { ReleasePropertyParser(&foreign); }, Exception::eFAIL, "invalid property parser");

    QxTesting::TemporaryFolder folder;
    const std::string path = folder / "shared.props";
    QxTesting::WriteFile(path, "[Global]\n");
    first->readFile(path.c_str());
    // One of two uses ends here. The parser must keep its file, because the second user still
    // relies on it.
    ReleasePropertyParser(first);
    EXPECT_EQ(std::string(second->fileName()), path);
    ReleasePropertyParser(second);

    // No use is counted now: a release does nothing, even of a foreign parser.
    ReleasePropertyParser(&foreign);
    // After the last release the next user starts with a parser that holds no file. It is released
    // again below, so no use stays counted after this test.
    PropertyParser_1* fresh = GetPropertyParser();
    EXPECT_EQ(fresh->fileName(), nullptr);
    ReleasePropertyParser(fresh);
}

}  // namespace
