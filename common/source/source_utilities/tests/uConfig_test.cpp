#include "uConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "qx_testing/file_size_limit.h"
#include "qx_testing/temporary_folder.h"
#include "uConfigReader.h"

namespace {

using QX_KEL::uConfig;
using QxTesting::ReadFile;
using QxTesting::TemporaryFolder;
using QxTesting::WriteFile;

const std::string kDataFolder = QX_SOURCE_UTILITIES_TEST_DATA;

// The model of both golden files.
void ChannelSettings(uConfig& config)
{
    config.SetVariable("top", "1");
    config.SetVariable("a", "1", "CHANNEL-SETUP");
    config.SetVariable("trail", "v ", "CHANNEL-SETUP");
    config.SetVariable("", "empty name", "CHANNEL-SETUP");
    config.SetVariable("path", "C:\\trace\\data", "OPTIONS");
}

// What a fresh object holds after reading the text, shown as Write gives it
// back in the same format (sections in order, the unnamed one without a
// section line).
std::string ModelAfterReading(int format, const std::string& text)
{
    TemporaryFolder folder;
    WriteFile(folder / "in", text);
    uConfig config(format);
    config.SetPath((folder / "in").c_str());
    config.Read();
    config.SetPath((folder / "out").c_str());
    config.Write();
    return ReadFile(folder / "out");
}

TEST(uConfigIni, ReadsEachEdgeCaseOfTheFormat)
{
    const struct {
        const char* text;
        const char* model;
    } cases[] = {
        {"x=1\n[s]\ny=2\n", "x=1\n[s]\ny=2\n"},
        {"[a]\n[b]\nx=1\n", "[b]\nx=1\n"},
        {"[a]\nx=1\n[a]\ny=2\n", "[a]\ny=2\n"},
        {"k = v\n", "k=v\n"},
        {"k=x=y\n", "k=x=y\n"},
        {"=v\n", ""},
        {";comment=1\n", ";comment=1\n"},
        {"#x=1\n", ""},
        {"[ spaced ]\nx=1\n", "[ spaced ]\nx=1\n"},
        {"  [a]  \n\t y = 2 \r\n", "[a]\ny=2\n"},
        {"]x[\nx=1\n", "x=1\n"},
        {"junk\n\n[a]\nx=1\nx=2\n", "[a]\nx=1\nx=2\n"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ModelAfterReading(uConfig::kIni, row.text), row.model) << row.text;
    }
}

TEST(uConfigXml, ReadsEachEdgeCaseOfTheFormat)
{
    const struct {
        const char* text;
        const char* model;
    } cases[] = {
        {"<s>\n<a> v </a>\n</s>\n", "<s>\n\t<a>v </a>\n</s>\n"},
        {"<s>\n<a>1</b>\n</s>\n", ""},
        {"<s>\n<a>x<y</a>\n</s>\n", ""},
        {"<s>\n<a>x>y</a>\n</s>\n", ""},
        {"<?xml version=\"1.0\"?>\n<!-- <s> -->\n<a>1</a>\n", "<a>1</a>\n"},
        {"</s>\n<a></a>\n", "<a></a>\n"},
        {"<s>\n<a>1</a>\n</s>\n<s>\n<b>2</b>\n</s>\n", "<s>\n\t<b>2</b>\n</s>\n"},
        {"<s>\n<a>1</a><b>2</b>\n</s>\n", ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ModelAfterReading(uConfig::kXml, row.text), row.model) << row.text;
    }
}

TEST(uConfig, WriteGivesTheGoldenBytesInBothFormats)
{
    const struct {
        int format;
        const char* header;
        const char* golden;
    } cases[] = {
        {uConfig::kIni, "# receiver settings", "settings_written.ini"},
        {uConfig::kXml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- receiver settings -->",
         "settings_written.xml"},
    };
    for (const auto& row : cases) {
        TemporaryFolder folder;
        uConfig config(row.format);
        ChannelSettings(config);
        config.SetPath((folder / "written").c_str());
        config.Write(row.header);
        const std::string golden = ReadFile(kDataFolder + "/" + row.golden);
        ASSERT_FALSE(golden.empty()) << row.golden;
        EXPECT_EQ(ReadFile(folder / "written"), golden) << row.golden;
    }
}

// A write that fails part-way (the device fills up) reports why and leaves
// the settings saved before as they were.
TEST(uConfig, AFailedWriteThrowsAndKeepsTheOldFile)
{
    TemporaryFolder folder;
    const std::string path = folder / "settings.ini";
    uConfig config;
    config.SetVariable("a", "1", "OPTIONS");
    config.SetPath(path.c_str());
    config.Write();
    const std::string saved = ReadFile(path);
    ASSERT_EQ(saved, "[OPTIONS]\na=1\n");

    config.SetVariable("long", std::string(200, 'x').c_str(), "OPTIONS");
    try {
        const QxTesting::FileSizeLimit deviceFull(saved.size() + 16);
        config.Write();
        ADD_FAILURE() << "no exception";
    } catch (const uConfig::error& e) {
        EXPECT_EQ(std::string(e.what()), "failed to write \"" + path + "\": File too large");
    }
    EXPECT_EQ(ReadFile(path), saved);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
              1)
        << "no new file is left beside it";

    uConfig full;
    full.SetPath("/dev/full");
    full.SetVariable("a", "1");
    try {
        full.Write();
        ADD_FAILURE() << "no exception";
    } catch (const uConfig::error& e) {
        EXPECT_EQ(std::string(e.what()), "failed to write \"/dev/full\": No space left on device");
    }
}

TEST(uConfig, GoldenFilesReadBackToTheModelAlsoWithCrLf)
{
    for (const char* golden : {"settings_written.ini", "settings_written.xml"}) {
        const int format = std::string(golden).find(".xml") != std::string::npos ? uConfig::kXml : uConfig::kIni;
        const std::string path = kDataFolder + "/" + golden;
        std::string crlf;
        for (const char character : ReadFile(path)) {
            crlf += character == '\n' ? std::string("\r\n") : std::string(1, character);
        }
        EXPECT_EQ(ModelAfterReading(format, crlf), ModelAfterReading(format, ReadFile(path))) << golden;

        uConfig config(format);
        config.SetPath(path.c_str());
        config.Read();
        EXPECT_EQ(config.GetVariable("top").value, "1") << golden;
        EXPECT_EQ(config.GetVariable("a", "CHANNEL-SETUP").value, "1") << golden;
        EXPECT_EQ(config.GetVariable("path", "OPTIONS").value, "C:\\trace\\data") << golden;
        // The whole line is trimmed before it is parsed, so the trailing blank
        // survives only inside an XML-like element.
        EXPECT_EQ(config.GetVariable("trail", "CHANNEL-SETUP").value, format == uConfig::kXml ? "v " : "v") << golden;
    }
}

TEST(uConfig, ReadReplacesSectionsOfTheSameNameAndKeepsTheOthers)
{
    TemporaryFolder folder;
    WriteFile(folder / "settings.ini", "[a]\ny=2\n");
    uConfig config(uConfig::kIni);
    config.SetVariable("x", "old", "a");
    config.SetVariable("k", "1", "keep");
    config.SetPath((folder / "settings.ini").c_str());
    config.Read();
    config.Write();
    EXPECT_EQ(ReadFile(folder / "settings.ini"), "[keep]\nk=1\n[a]\ny=2\n");
    EXPECT_THROW(config.GetVariable("x", "a"), uConfig::name_error);
}

TEST(uConfig, SetGetAndRemoveFollowSectionOrder)
{
    uConfig config;
    const uConfig::variable& unnamed = config.SetVariable("v", "1");
    EXPECT_EQ(unnamed.name, "v");
    config.SetVariable("v", "2", "s");
    config.SetVariable("w", "3", "t");
    EXPECT_EQ(config.SetVariable("v", "changed").value, "changed") << "the first v of any section";
    EXPECT_EQ(config.GetVariable("v", "s").value, "2");
    EXPECT_EQ(config.SetVariable("v", "4", "s").value, "4");
    EXPECT_EQ(config.GetVariable("v").value, "changed");

    std::vector<uConfig::variable> variables;
    config.GetVariables(variables, "s");
    config.GetVariables(variables);
    std::string listed;
    for (const uConfig::variable& item : variables) {
        listed += item.name + "=" + item.value + " ";
    }
    EXPECT_EQ(listed, "v=4 v=changed v=4 w=3 ");

    config.RemoveSection("s");
    config.RemoveSection("absent");
    config.RemoveSection(nullptr);
    variables.clear();
    config.GetVariables(variables);
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[1].name, "w");
}

TEST(uConfig, EveryErrorHasItsMessageAndType)
{
    TemporaryFolder folder;
    const std::string missing = folder / "missing.ini";
    const std::string unwritable = folder / "no_such_folder/settings.ini";
    uConfig config;
    config.SetVariable("x", "1", "S");
    const struct {
        std::function<void()> action;
        std::string message;
        bool isNameError;
    } cases[] = {
        {[&] { config.SetPath(nullptr); }, "failed to set null path for configuration file", false},
        {[&] { uConfig().Read(); }, "failed to open configuration file for reading because its path was never set",
         false},
        {[&] { uConfig().Write(); }, "failed to open configuration file for writing because its path was never set",
         false},
        {[&] {
             uConfig reader;
             reader.SetPath(missing.c_str());
             reader.Read();
         },
         "failed to open \"" + missing + "\" for reading", false},
        {[&] {
             uConfig writer;
             writer.SetPath(unwritable.c_str());
             writer.Write();
         },
         "failed to open \"" + unwritable + "\" for writing", false},
        {[&] { config.SetVariable(nullptr, "v"); }, "failed to add configuration variable for null name", false},
        {[&] { config.SetVariable("n", nullptr); }, "failed to add configuration variable for null value", false},
        {[&] { config.GetVariable(nullptr); }, "failed to retrieve configuration variable for null name", false},
        {[&] { config.GetVariable("y", "S"); }, "failed to retrieve configuration variable named \"S::y\"", true},
        {[&] { config.GetVariable("x", "T"); }, "failed to retrieve configuration variable named \"T::x\"", true},
        {[&] { config.GetVariable("y"); }, "failed to retrieve configuration variable named \"y\"", true},
    };
    for (const auto& row : cases) {
        try {
            row.action();
            ADD_FAILURE() << "no exception: " << row.message;
        } catch (const uConfig::name_error& e) {
            EXPECT_TRUE(row.isNameError) << row.message;
            EXPECT_EQ(e.what(), row.message);
        } catch (const QX_KEL::source_utilities_error& e) {
            EXPECT_FALSE(row.isNameError) << row.message;
            EXPECT_NE(dynamic_cast<const uConfig::error*>(&e), nullptr) << row.message;
            EXPECT_EQ(e.what(), row.message);
        }
    }
}

TEST(uConfig, StoreVariablesUpdatesTheFileInPlaceOrWritesItAfresh)
{
    TemporaryFolder folder;
    const std::string path = folder / "settings.ini";
    const std::vector<std::pair<const char*, std::string>> values = {{"b", "2"}, {"c", "3"}};
    uConfig::StoreVariables(path, uConfig::kIni, "S", values, "# header");
    EXPECT_EQ(ReadFile(path), "# header\n[S]\nb=2\nc=3\n");

    WriteFile(path, "top=0\n[S]\nc=old\nkept=1\n[T]\nb=other\n");
    uConfig::StoreVariables(path, uConfig::kIni, "S", values, nullptr);
    EXPECT_EQ(ReadFile(path), "top=0\n[S]\nc=3\nkept=1\nb=2\n[T]\nb=other\n");

    EXPECT_THROW(uConfig::StoreVariables(folder / "missing/settings.ini", uConfig::kIni, "S", values,
                                         nullptr),
                 uConfig::error);
}

TEST(uConfigReader, ReadsTypedValuesFromAnySection)
{
    uConfig config;
    config.SetVariable("FLAG", "True", "S");
    config.SetVariable("COUNT", "0x10", "T");
    config.SetVariable("RATIO", "2.5");
    config.SetVariable("LIST", "a,b");
    config.SetVariable("BAD", "yes");
    const QX_KEL::uConfigReader file(config);
    EXPECT_EQ(file.Text("COUNT"), "0x10");
    EXPECT_TRUE(file.Bool("FLAG"));
    EXPECT_EQ(file.Read<uint32_t>("COUNT"), 16u);
    EXPECT_EQ(file.Read<double>("RATIO"), 2.5);
    std::vector<std::string> entries = {"kept"};
    file.List("LIST", entries);
    EXPECT_EQ(entries, (std::vector<std::string>{"kept", "a", "b"}));
    EXPECT_THROW(file.Text("MISSING"), uConfig::name_error);
    EXPECT_THROW(file.Bool("MISSING"), uConfig::name_error);
    EXPECT_THROW(file.Bool("BAD"), QX_KEL::uString::error);
}

TEST(uConfigExternalCheck, XmlOutputInOneRootElementIsWellFormed)
{
    TemporaryFolder folder;
    uConfig config(uConfig::kXml);
    ChannelSettings(config);
    config.SetPath((folder / "settings.xml").c_str());
    config.Write();
    WriteFile(folder / "wrapped.xml", "<settings>\n" + ReadFile(folder / "settings.xml") + "</settings>\n");
    const std::string command = "xmllint --noout '" + folder / "wrapped.xml" + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(folder / "wrapped.xml");
}

}  // namespace
