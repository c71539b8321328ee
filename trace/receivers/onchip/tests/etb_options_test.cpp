// The channel options file: the defaults, the fixtures of tests/data as one
// table of what each loads or the error it gives, and a save read back.
#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <string>
#include <vector>

#include "etb_options.h"
#include "lumenToolsError.h"
#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"

namespace {

using Qx::Kel::Lumen::lumenToolsErrorIF;
using Qx::Kel::Trace::ChannelOption;
using Qx::Kel::Trace::ChannelOptionList;
using Qx::Kel::Trace::ChannelOptionsHandler;

const std::string kData = ONCHIP_TEST_DATA;

// A load that succeeds leaves both fields alone, so severity -1 with an empty text stands for no
// error.
struct Failure {
    std::string text;
    int severity = -1;
};

// The records as "KEY=value", or the failure of the load.
std::vector<std::string> Loaded(const std::string& path, Failure& failure)
{
    // Load returns the whole list before the first push_back, so a load that throws yields an
    // empty vector and not part of the records.
    std::vector<std::string> records;
    try {
        ChannelOptionsHandler handler;
        for (const ChannelOption& option : handler.Load(path)) {
            records.push_back(option.key + "=" + option.value);
        }
    } catch (const lumenToolsErrorIF& error) {
        failure.text = error.GetErrorText();
        failure.severity = error.GetSeverity();
    }
    return records;
}

// Row and id are different numbers: the list is in table order, and MEMETB_ADDRESS sits in row 3
// with id 18. A change to the table's order or size touches the literal rows and ids below as well
// as the list.
TEST(EtbOptions, EmptyPathGivesTheTwentyDefaultsInTableOrder)
{
    Failure failure;
    EXPECT_EQ(Loaded("", failure),
              (std::vector<std::string>{"ETBTYPE=Auto", "ENABLETARGETSYNCHRONIZATION=1",
                                        "CIRCULARBUFFER=Circular buffer",
                                        "MEMETB_ADDRESS=auto or hex address or x.x.x.x",
                                        "MEMETB_SIZE=auto or buffer size or CPU id", "DSP_STALLCPU=0",
                                        "DSP_DBGMHPISTALLS=0", "DSP_ENABLEPC=1", "DSP_ENABLEREAD=1", "DSP_ENABLETIME=1",
                                        "DSP_ENABLEWRITE=1", "DSP_TRACERTI=0", "DSP_TRACEEMUHALTS=0",
                                        "DSP_EXPORTFRAMESIZE=Low", "ARM_TRACECOLLECTION=Before", "ARM_STALLCPU=0",
                                        "ARM_MONITORCPRT=0", "ARM_NODATATRACEONFIFOFULL=0",
                                        "ARM_CYCLEACCURATETRACE=1", "ARM_EXPORTFRAMESIZE=Low"}));
    EXPECT_EQ(failure.severity, -1);

    ChannelOptionsHandler handler;
    const ChannelOptionList defaults = handler.Load("");
    ASSERT_EQ(defaults.size(), 20u);
    EXPECT_EQ(defaults[3].choices, std::vector<std::string>{"auto or hex address or x.x.x.x"});
    // Row 6 is DSP_DBGMHPISTALLS, a child of the stall option in row 5; parentId holds an id, not
    // a row.
    EXPECT_EQ(defaults[6].parentId, Qx::Kel::Trace::eETB_DSP_STALLCPU);
    EXPECT_EQ(defaults[6].displayName, "Stall during code protected by DBGM and HPI service");
    EXPECT_EQ(ChannelOptionsHandler::OptionIdFromKey("ARM_STALLCPU"), 13u);
    // The lookup is exact about letter case. A key it does not find gives 20, one past the last
    // id, rather than a negative number.
    EXPECT_EQ(ChannelOptionsHandler::OptionIdFromKey("arm_stallcpu"), 20u);
    EXPECT_EQ(ChannelOptionsHandler::FindOptionIndex(18), 3);
    // Id 20 maps to row 20, one past the end, while 21 gives -1, so a caller that indexes the
    // table must rule out both results.
    EXPECT_EQ(ChannelOptionsHandler::FindOptionIndex(20), 20);
    EXPECT_EQ(ChannelOptionsHandler::FindOptionIndex(21), -1);
}

// Two rows of the table below fail with this same text. It is compared character by character, so
// it has to follow the loader's wording exactly.
constexpr const char* kMissingTags =
    "RCVRNAME xml tag not found in this xml file.\nIf this file was created with Trace V1.0, then please recreate\n"
    "the file using Trace V1.1 software by setting the same options\nand saving to the same file name.\n"
    "It is also possible this file is corrupted. Saving the file again\nas desribed above will resolve this problem.";

struct LoadCase {
    const char* file;
    std::vector<std::string> records;
    // Must not be null, because the severity check reads its first character.
    const char* failure;  // "" when the load succeeds
};

// Records are compared in the order Load gives them. A key that occurs twice keeps both records:
// ETBTYPE=Remote-Memory is followed by ETBTYPE=Auto instead of being replaced by it. An empty
// receiver name passes, while a different one is refused.
TEST(EtbOptions, FixturesLoadTheirRecordsOrFailWithTheirTexts)
{
    const LoadCase cases[] = {
        {"options_one.xml", {"CIRCULARBUFFER=Stop on buffer full"}, ""},
        {"options_out_of_order.xml", {"ETBTYPE=Remote-Memory", "MEMETB_SIZE=0x8000"}, ""},
        {"options_key_twice.xml", {"ETBTYPE=Remote-Memory", "ETBTYPE=Auto", "CIRCULARBUFFER=Circular buffer"}, ""},
        {"options_receiver_other.xml", {}, "Invalid RCVRNAME tag value in xml file: 'SWO Trace'."},
        {"options_receiver_empty.xml", {"ETBTYPE=Auto"}, ""},
        {"options_version_short.xml",
         {},
         "Invalid version attribute in VERSION tag of xml file: '1.1'.\nVersion attribute format should be "
         "<Major>.<Minor>.<BugFix>.<Patch>'\nWhere Major, Minor, BugFix and Patch are unsigned decimal values."},
        {"options_version_bare.xml", {}, "VERSION tag in xml file is missing version and copyright attributes."},
        {"options_no_version.xml", {}, kMissingTags},
        {"options_no_receiver.xml", {}, kMissingTags},
        // The root's name is not checked; names that are no key, in any
        // letter case, are passed over.
        {"options_unknown_element.xml", {"DSP_ENABLEPC=0"}, ""},
        {"options_empty_option.xml", {"DSP_STALLCPU=", "ARM_TRACECOLLECTION="}, ""},
        // The parser hands the text over in pieces around the entities.
        {"options_split_text.xml", {"MEMETB_ADDRESS=10 & 20 <30>"}, ""},
        {"options_malformed.xml", {}, "Undefined exception occurred while parsing emulation setup file"},
        // Neither the DTD nor the entities' file and URL is read.
        {"options_external_entity.xml", {"ETBTYPE=", "MEMETB_ADDRESS=before  after", "MEMETB_SIZE="}, ""},
        {"no_such_options.xml", {}, "Undefined exception occurred while parsing emulation setup file"},
    };
    for (const LoadCase& row : cases) {
        SCOPED_TRACE(row.file);
        Failure failure;
        EXPECT_EQ(Loaded(kData + "/" + row.file, failure), row.records);
        EXPECT_EQ(failure.text, row.failure);
        // The expected severity is derived from the text: "" gives -1, a message gives Error.
        EXPECT_EQ(failure.severity, *row.failure != '\0' ? lumenToolsErrorIF::Error : -1);
        // Every load, failed or not, gives the parser platform back.
        EXPECT_EQ(xercesc::XMLPlatformUtils::fgMemoryManager, nullptr);
    }
}

TEST(EtbOptions, RecordsWithoutTextOrInPiecesAreFilledFromTheTableOnce)
{
    ChannelOptionsHandler handler;
    const ChannelOptionList empty = handler.Load(kData + "/options_empty_option.xml");
    ASSERT_EQ(empty.size(), 2u);
    // The table supplies what the file does not carry, such as label, group and choices. The value
    // is not filled in: DSP_STALLCPU stays empty and does not fall back to its default 0.
    EXPECT_EQ(empty[0].id, Qx::Kel::Trace::eETB_DSP_STALLCPU);
    EXPECT_EQ(empty[0].displayName, "Stall CPU");
    EXPECT_EQ(empty[0].group, "Options to Minimize Trace Data Loss");
    EXPECT_EQ(empty[0].stallOrHalt, 1);
    EXPECT_EQ(empty[1].choices, (std::vector<std::string>{"Before", "After", "About"}));

    const ChannelOptionList split = handler.Load(kData + "/options_split_text.xml");
    ASSERT_EQ(split.size(), 1u);
    // The text arrives in pieces but the record is filled once; a fill for each piece would list
    // this single choice several times.
    EXPECT_EQ(split[0].choices, std::vector<std::string>{"auto or hex address or x.x.x.x"});
}

TEST(EtbOptions, SavedFileIsWellFormedAndLoadsTheSameValues)
{
    QxTesting::TemporaryFolder folder;
    const std::string path = folder / "options.xml";
    ChannelOptionsHandler handler;
    ChannelOptionList options = handler.BuildDefaultOptions();
    // Saved in any order, read back by id.
    std::swap(options[0], options[19]);
    for (ChannelOption& option : options) {
        if (option.key == "MEMETB_ADDRESS") {
            // The value already holds the characters &amp; and its ampersand must be escaped
            // again, to &amp;amp; in the file, or the load would give back a bare ampersand.
            option.value = "a&b <c> d&amp;";
        } else if (option.key == "MEMETB_SIZE") {
            option.value = "x > y & z";
        }
    }
    handler.Save(options, path);

    const std::string text = QxTesting::ReadFile(path);
    // With position 0, rfind can match only at the very start, so a result of 0 means the text
    // begins with this header. ARM_EXPORTFRAMESIZE is the first option because the swap put row 19
    // in front and Save writes in the order it is given.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- This file defines how ETB Trace Control "
                         "is available for a given configuration. -->\n<CHANNEL-SETUP>\n\t<VERSION version=\"1.1.0.0\" "
                         "Copyright=\"Copyright QX trace\"></VERSION>\n\t<RCVRNAME>ETB</RCVRNAME>\n"
                         "\t<ARM_EXPORTFRAMESIZE>Low</ARM_EXPORTFRAMESIZE>\n",
                         0),
              0u);
    EXPECT_NE(text.find("\t<MEMETB_ADDRESS>a&amp;b &lt;c&gt; d&amp;amp;</MEMETB_ADDRESS>\n"), std::string::npos);
    // 17 is the 16 characters of the closing tag plus the newline.
    EXPECT_EQ(text.substr(text.size() - 17), "</CHANNEL-SETUP>\n");

    // A second parser checks the file, so an error shared by Save and Load would still show. The
    // single quotes allow spaces in the path, but not a quote.
    const QxTesting::ProgramRun lint = QxTesting::RunProgram(std::string(XMLLINT) + " --noout --nonet '" + path + "'");
    EXPECT_EQ(lint.exitStatus, 0) << lint.errors;

    ChannelOptionList expected = handler.BuildDefaultOptions();
    expected[3].value = "a&b <c> d&amp;";
    expected[4].value = "x > y & z";
    const ChannelOptionList loaded = handler.Load(path);
    ASSERT_EQ(loaded.size(), 20u);
    for (int id = 0; id < 20; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(loaded[id].id, id);
        // Load sorts by id while the defaults are in table order, so the id is translated to a row
        // first: loaded[18] is compared with expected[3], the edited address.
        const int row = ChannelOptionsHandler::FindOptionIndex(id);
        EXPECT_EQ(loaded[id].value, expected[row].value);
        EXPECT_EQ(loaded[id].choices, expected[row].choices);
    }
}

TEST(EtbOptions, SaveRefusesNothingToSaveNoPathAndAFolderItCannotWrite)
{
    QxTesting::TemporaryFolder folder;
    ChannelOptionsHandler handler;
    const ChannelOptionList defaults = handler.BuildDefaultOptions();
    // Each row breaks one thing: the empty list comes with a usable path, and the full list with
    // no path or with one in a folder that does not exist, which Save does not create.
    const struct {
        ChannelOptionList options;
        std::string path;
        const char* failure;
    } cases[] = {
        {{}, folder / "options.xml", "Invalid options to save."},
        {defaults, "", "No XML file specified to save options."},
        {defaults, folder / "missing/options.xml", "Cannot open file for writing."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.failure);
        try {
            handler.Save(row.options, row.path);
            // Reached only when Save returns; without it, a save that succeeds here would pass
            // unnoticed.
            ADD_FAILURE() << "saved";
        } catch (const lumenToolsErrorIF& error) {
            EXPECT_STREQ(error.GetErrorText(), row.failure);
            EXPECT_EQ(error.GetSeverity(), lumenToolsErrorIF::Error);
        }
    }
}

}  // namespace
