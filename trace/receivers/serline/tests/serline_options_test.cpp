// The receiver options file: the defaults per probe kind, the fixtures of
// tests/data as one table of what each gives or the error it ends with, and
// a saved file read back.
#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "lumenToolsError.h"
#include "qx_testing/run_program.h"
#include "qx_testing/serial_ports.h"
#include "qx_testing/temporary_folder.h"
#include "serline_channel_options.h"

namespace {

using Qx::Kel::Lumen::lumenToolsErrorIF;
using namespace Qx::Kel::Trace::SerlineRcvr;

// The folder of the XML fixtures, a macro that the build must define.
const std::string kData = SERLINE_TEST_DATA;

// Two ports of each probe family and one of no probe, listed out of order.
class ProbePorts : public ::testing::Test {
protected:
    // The description decides which probe kind a port belongs to: the PYLNxx ports go to kind 0,
    // the PYLL port to kind 1, and COM3 to neither. Port 12 stands before port 7, so a list of
    // "7", "12" shows that the ports are sorted by number.
    QxTesting::ScopedSerialPortList ports{{
        {12, "PYLNxx User CDC Serial Port (COM12)", "sim:"},
        {7, "PYLNxx Serial Port (COM7)", "sim:"},
        {21, "PYLL Class Auxiliary Data Port (COM21)", "sim:"},
        {3, "Communications Port (COM3)", "sim:"},
    }};
};

// The severity stays at -1 when nothing was thrown, which tells a read without failure from one
// that failed.
struct Failure {
    std::string text;
    int severity = -1;
};

// The records as "KEY=value", or the failure of the read.
std::vector<std::string> Read(const std::string& path, Failure& failure, uint32_t probeKind = 0)
{
    // The options come back as one list or not at all, so a failed read leaves this empty.
    std::vector<std::string> records;
    try {
        ChannelOptionsHandler handler;
        for (const ChannelOptions& option : handler.GetOptions(path, probeKind)) {
            records.push_back(option.key + "=" + option.value);
        }
    } catch (const lumenToolsErrorIF& error) {
        failure.text = error.GetErrorText();
        failure.severity = error.GetSeverity();
    }
    return records;
}

// Without a file the options are the eight rows of the table, each at the index equal to its id.
// Only the port depends on the probe kind: its choices are the ports of that kind, and its value
// is the first of them.
TEST_F(ProbePorts, WithoutAFileTheEightDefaultsInIdOrderListThePortsOfTheProbeKind)
{
    // Kind 3 has no ports in the list. Its choices are then one empty text rather than an empty
    // list, so taking the front is valid.
    const struct {
        uint32_t probeKind;
        std::vector<std::string> ports;
    } cases[] = {
        {0, {"7", "12"}},
        {1, {"21"}},
        {3, {""}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.probeKind);
        ChannelOptionsHandler handler;
        const ChannelOptionsList options = handler.GetOptions("", row.probeKind);
        std::vector<std::string> records;
        for (const ChannelOptions& option : options) {
            records.push_back(option.key + "=" + option.value);
            EXPECT_EQ(option.probeKind, row.probeKind);
        }
        EXPECT_EQ(records, (std::vector<std::string>{"RCVRFWVER=", "ENCTYPE=UART", "PRESCALAR=Auto",
                                                     "PRESCALARVAL=Prescalar value", "CLKFREQ=Auto",
                                                     "CLKFREQVAL=Frequency in Hz", "COMPORT=" + row.ports.front(),
                                                     "TSPRESCALAR=4"}));
        // An assertion that stops the test, because the lines below index up to 7.
        ASSERT_EQ(options.size(), 8u);
        for (uint32_t id = 0; id < 8; ++id) {
            EXPECT_EQ(options[id].id, id);
        }
        // Id 6 is the port. The choices hold all ports of the kind, while the value above holds
        // only the first.
        EXPECT_EQ(options[6].values, row.ports);
        EXPECT_EQ(options[0].values, std::vector<std::string>{""});
        EXPECT_EQ(options[7].values, (std::vector<std::string>{"1", "4", "16", "64"}));
        EXPECT_EQ(options[4].label, "Target Clk Frequency");
        EXPECT_EQ(options[4].group, "UART Options");
        EXPECT_EQ(options[4].kindCode, 1u);
        EXPECT_EQ(options[5].displayKind, 5u);
        EXPECT_EQ(options[1].extraFlag2, 1);
        // The reader writes the kind into every row of the module's table.
        for (const SwoOptionRow& row2 : SwoOptionTable) {
            // The table is shared by all handlers, so it holds the kind of the latest read. The
            // records returned carry their own copy of the kind.
            EXPECT_EQ(row2.probeKind, row.probeKind);
        }
    }
}

// Keys are compared with case. An unknown or empty key gives 8, one past the last option, and 8
// still has a row of its own; only an id beyond it gives -1.
TEST(SwoOptionKeys, KeysAndRowsByTheirIds)
{
    EXPECT_EQ(OptionIdFromKey("COMPORT"), 6u);
    EXPECT_EQ(OptionIdFromKey("comport"), 8u);
    EXPECT_EQ(OptionIdFromKey(""), 8u);
    EXPECT_EQ(FindOptionRow(7), 7);
    EXPECT_EQ(FindOptionRow(8), 8);
    EXPECT_EQ(FindOptionRow(9), -1);
}

// Compared as a whole, so a change of wording or line breaks in the handler has to be made here
// too.
constexpr const char* kMissingTags =
    "RCVRNAME xml tag not found in this xml file.\nIf this file was created with Trace V1.0, then please recreate\n"
    "the file using Trace V1.1 software by setting the same options\nand saving to the same file name.\n"
    "It is also possible this file is corrupted. Saving the file again\nas desribed above will resolve this problem.";
// The one text for everything that goes wrong while parsing, a file that does not exist included.
constexpr const char* kUndefined = "Undefined exception occurred while parsing emulation setup file";

TEST_F(ProbePorts, FixturesGiveTheirRecordsOrFailWithTheirTexts)
{
    // A file without the version or the receiver name gets the advice to save it again, while one
    // that has them with unusable content ends with the general text. Unknown elements and extra
    // attributes are passed over. Records come in id order, and a key given twice keeps both
    // records in the order 23, 11.
    const struct {
        const char* file;
        std::vector<std::string> records;
        const char* failure;  // "" when the read succeeds
    } cases[] = {
        {"options_out_of_order.xml",
         {"RCVRFWVER=Firmware 1.0.0.5", "ENCTYPE=UART", "COMPORT=7", "TSPRESCALAR=16"},
         ""},
        {"options_no_version.xml", {}, kMissingTags},
        {"options_no_receiver.xml", {}, kMissingTags},
        {"options_receiver_blank.xml", {}, kUndefined},
        {"options_version_bare.xml", {}, kUndefined},
        {"options_version_short.xml", {}, kUndefined},
        {"options_version_extra_attribute.xml", {"PRESCALAR=Auto"}, ""},
        {"options_unknown_element.xml", {"CLKFREQ=Manual"}, ""},
        {"options_key_twice.xml", {"PRESCALAR=Manual", "PRESCALARVAL=23", "PRESCALARVAL=11"}, ""},
        {"options_manual.xml", {"PRESCALAR=Manual", "COMPORT=99"}, ""},
        {"options_empty_element.xml", {"RCVRFWVER=", "CLKFREQVAL="}, ""},
        {"options_malformed.xml", {}, kUndefined},
        {"no_such_options.xml", {}, kUndefined},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        Failure failure;
        EXPECT_EQ(Read(kData + "/" + row.file, failure), row.records);
        EXPECT_EQ(failure.text, row.failure);
        // The failing rows must carry the severity Error; the others keep the -1 that no exception
        // has changed.
        EXPECT_EQ(failure.severity, *row.failure != '\0' ? lumenToolsErrorIF::Error : -1);
        // Every read, failed or not, ends its session of the XML library.
        EXPECT_EQ(xercesc::XMLPlatformUtils::fgMemoryManager, nullptr);
    }
}

// The file supplies only keys and values. Label, group and choices come from the table, and the
// probe kind comes from the call.
TEST_F(ProbePorts, RecordsReadKeepTheTableFieldsAndTheirValue)
{
    ChannelOptionsHandler handler;
    const ChannelOptionsList manual = handler.GetOptions(kData + "/options_manual.xml", 0);
    ASSERT_EQ(manual.size(), 2u);
    EXPECT_EQ(manual[0].values, (std::vector<std::string>{"Auto", "Manual"}));
    EXPECT_EQ(manual[0].label, "Prescalar");
    // The port is kept although nobody lists it; the values are the ports of
    // today.
    EXPECT_EQ(manual[1].values, (std::vector<std::string>{"7", "12"}));
    EXPECT_EQ(manual[1].probeKind, 0u);

    // Kind 1 this time, to see it in the records. An empty element gives an empty value, but the
    // choices still hold the prompt from the table.
    const ChannelOptionsList empty = handler.GetOptions(kData + "/options_empty_element.xml", 1);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].id, eSWO_RCVRFWVER);
    EXPECT_EQ(empty[0].group, "SWO Selection");
    EXPECT_EQ(empty[1].id, eSWO_CLKFREQVAL);
    EXPECT_EQ(empty[1].values, std::vector<std::string>{"Frequency in Hz"});
    EXPECT_EQ(empty[1].probeKind, 1u);
}

// Neither the external DTD nor the entity's file is read: the reference to
// an entity that is not resolved ends the parse.
TEST(SerlineOptions, AnExternalEntityIsNeverRead)
{
    Failure failure;
    // The failure is that of any broken file, and no record read before the reference is handed
    // out.
    EXPECT_EQ(Read(kData + "/options_external_entity.xml", failure), std::vector<std::string>{});
    EXPECT_EQ(failure.text, kUndefined);
}

// Saves options in a mixed order with characters that XML reserves, checks the text and its form
// with a second parser, and reads it back through the handler.
TEST_F(ProbePorts, ASavedFileIsWellFormedAndReadsBackTheSameValuesInIdOrder)
{
    QxTesting::TemporaryFolder folder;
    const std::string path = folder / "options.xml";
    ChannelOptionsHandler handler;
    ChannelOptionsList options = handler.GetOptions("", 0);
    // Saved in any order, read back by id.
    std::swap(options[0], options[7]);
    // One value holds all three of <, > and &. The other holds the literal text "&amp;", which
    // must come back as these five characters, so its ampersand has to be escaped once more on
    // saving.
    for (ChannelOptions& option : options) {
        if (option.id == eSWO_RCVRFWVER) {
            option.value = "PYL <1.0.0.5> & more";
        } else if (option.id == eSWO_CLKFREQVAL) {
            option.value = "48000000 > 0 &amp;";
        }
    }
    handler.SaveOptions(options, path);

    const std::string text = QxTesting::ReadFile(path);
    // Searching backwards from position 0 can match only at the start, so this checks the head of
    // the file.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!-- This file defines how SWO Trace Control is available for a given configuration. -->\n"
                         "<CHANNEL-SETUP>\n"
                         "\t<VERSION version=\"1.1.0.0\" Copyright=\"Serial-wire receiver options\"></VERSION>\n"
                         "\t<RCVRNAME>SWO Trace</RCVRNAME>\n"
                         "\t<TSPRESCALAR>4</TSPRESCALAR>\n",
                         0),
              0u);
    EXPECT_NE(text.find("\t<RCVRFWVER>PYL &lt;1.0.0.5&gt; &amp; more</RCVRFWVER>\n"), std::string::npos);
    // The closing tag has 16 characters and the line feed is the 17th; nothing may follow it.
    EXPECT_EQ(text.substr(text.size() - 17), "</CHANNEL-SETUP>\n");

    // xmllint judges the form independently of Xerces, which the handler itself reads with. It
    // neither prints the document nor uses the network.
    const QxTesting::ProgramRun lint = QxTesting::RunProgram(std::string(XMLLINT) + " --noout --nonet '" + path + "'");
    EXPECT_EQ(lint.exitStatus, 0) << lint.errors;

    const ChannelOptionsList loaded = handler.GetOptions(path, 0);
    ASSERT_EQ(loaded.size(), 8u);
    for (uint32_t id = 0; id < 8; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(loaded[id].id, id);
        // The saved list is out of order, so the partner of each record is looked up by its id.
        for (const ChannelOptions& saved : options) {
            if (saved.id == id) {
                EXPECT_EQ(loaded[id].key, saved.key);
                EXPECT_EQ(loaded[id].value, saved.value);
                EXPECT_EQ(loaded[id].values, saved.values);
            }
        }
    }
}

TEST(SerlineOptions, SaveRefusesNothingToSaveNoNameAFileItCannotOpenOrWrite)
{
    QxTesting::TemporaryFolder folder;
    ChannelOptionsHandler handler;
    // No port belongs to kind 3 in these tests, so the defaults do not change with the serial
    // ports of the machine.
    const ChannelOptionsList defaults = handler.GetOptions("", 3);
    // The first two rows fail on their arguments, the third on opening. The last one opens
    // /dev/full, which accepts the open and refuses the written data for lack of space, so the
    // failure shows only if the result of writing is checked.
    const struct {
        ChannelOptionsList options;
        std::string path;
        const char* failure;
    } cases[] = {
        {{}, folder / "options.xml", "Invalid options to save."},
        {defaults, "", "No XML file specified to save options."},
        {defaults, folder / "missing/options.xml", "Cannot open file for writing."},
        // A file cut short is not reported as saved.
        {defaults, "/dev/full", "Cannot write the options file."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.failure);
        try {
            handler.SaveOptions(row.options, row.path);
            // Reached only when the save did not throw.
            ADD_FAILURE() << "saved";
        } catch (const lumenToolsErrorIF& error) {
            EXPECT_STREQ(error.GetErrorText(), row.failure);
            EXPECT_EQ(error.GetSeverity(), lumenToolsErrorIF::Error);
        }
    }
    // The refusals before the open touch no file.
    EXPECT_FALSE(std::filesystem::exists(folder / "options.xml"));
}

}  // namespace
