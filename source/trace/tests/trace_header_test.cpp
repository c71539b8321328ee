/*
 * Checks how a binary trace file's header is loaded, by writing header bytes to a temporary file
 * and comparing what QxTrace_t makes of them. The Load helper fills the outputs with marker texts
 * first, so the tests can tell a field that was read from one left alone. The cases cover the
 * fields present in each format version, the string length limit, the refusals with their texts,
 * and files without the leading identifier. Two further tests check the log record of a refusal
 * and the words for file type codes.
 */
#include "trace_header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device_numbers.h"
#include "qx_testing/platform_log_capture.h"
#include "qx_testing/temporary_folder.h"
#include "session_testing/trace_header_writer.h"

namespace {

using EvxTrace::ConfigFile::QxTrace_t;
using EvxTrace::ConfigFile::TraceHeader_t;
using QxTesting::TemporaryFolder;
using QxTesting::WriteFile;
using SessionTesting::TraceHeaderBytes::String;
using SessionTesting::TraceHeaderBytes::U32;
using SessionTesting::TraceHeaderContent;

struct LoadResult {
    bool loaded;
    TraceHeader_t header;
    std::string error;
};

LoadResult Load(const std::string& path, std::uint32_t fileType = EvxTrace::ConfigFile::kFormattedCompressed)
{
    // The markers survive unless the loader writes over them. A refusal must keep "(caller's)" in
    // the header, and one without a text of its own must keep "(untouched)" as well.
    LoadResult result{false, {}, "(untouched)"};
    result.header.cpuName = "(caller's)";
    result.loaded = QxTrace_t(path, fileType).Load(result.header, result.error);
    return result;
}

TraceHeaderContent SystemTrace(std::uint32_t version)
{
    TraceHeaderContent content;
    content.version = version;
    content.cpuFamily = EvxTrace::CPU_FAMILY_ARM;
    content.cpuSubfamily = EvxTrace::CPU_SUBFAMILY_SYSTRACE;
    // All eight bytes differ, so a swapped, shifted or half-read word cannot pass for the right
    // one.
    content.systemTraceWord = 0x1122334455667788;
    return content;
}

TEST(TraceHeader, ReadsEachVersionsFieldsInRecordOrder)
{
    const TemporaryFolder folder;
    const std::string path = folder / "capture.tdf";

    TraceHeaderContent current;
    WriteFile(path, SessionTesting::TraceDataFileWithHeader(current));
    LoadResult result = Load(path);
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.error, "(untouched)");
    const TraceHeader_t& header = result.header;
    EXPECT_EQ(header.receiverName, "Vanta Receiver");
    EXPECT_EQ(header.cpuName, "Q9x/CPU_1");
    // The seven values all differ, so two fields read in the wrong order fail the comparison.
    EXPECT_EQ(std::vector<std::uint32_t>({header.cpuId, header.cpuWord2, header.cpuFamily, header.cpuSubfamily,
                                          header.cpuRevision, header.cpuWord6, header.cpuWord7}),
              std::vector<std::uint32_t>({200, 21, 5, 2, 3, 26, 27}));
    EXPECT_EQ(header.programFile, "/images/app.out");
    EXPECT_EQ(header.headerText, "captured on board 7");
    EXPECT_EQ(header.systemTraceWord, 0u);

    // Version 3 has no receiver; version 1 no CPU block either, and gets the
    // default first-generation DSP.
    TraceHeaderContent three;
    three.version = 3;
    WriteFile(path, SessionTesting::TraceDataFileWithHeader(three));
    result = Load(path);
    ASSERT_TRUE(result.loaded);
    // An absent receiver loads as an empty name, and the CPU name after it still comes out right,
    // so no bytes were consumed for the missing field.
    EXPECT_EQ(result.header.receiverName, "");
    EXPECT_EQ(result.header.cpuName, "Q9x/CPU_1");

    TraceHeaderContent one;
    one.version = 1;
    WriteFile(path, SessionTesting::TraceDataFileWithHeader(one));
    result = Load(path);
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.header.receiverName, "");
    EXPECT_EQ(result.header.cpuName, "Q3xx PYLH Emulator/CPU_1");
    EXPECT_EQ(result.header.cpuId, EvxTrace::kDefaultFirstGenerationDspCpuId);
    // None of these come from the file, which has no CPU block in this version; the last word
    // defaults to 2, the others to 0.
    EXPECT_EQ(std::vector<std::uint32_t>({result.header.cpuWord2, result.header.cpuFamily, result.header.cpuSubfamily,
                                          result.header.cpuRevision, result.header.cpuWord6, result.header.cpuWord7}),
              std::vector<std::uint32_t>({0, 0, 0, 0, 0, 2}));
    // The program file is still found, so filling in the CPU defaults must not move the read
    // position.
    EXPECT_EQ(result.header.programFile, "/images/app.out");
}

TEST(TraceHeader, TheSystemTraceWordFollowsTheListsFromVersionThree)
{
    const TemporaryFolder folder;
    const std::string path = folder / "stm.tdf";
    // Versions 2 and 3 are the two sides of the limit, and 20 is the highest version accepted,
    // since 21 is refused below.
    const struct {
        std::uint32_t version;
        bool writeWord;
        std::uint64_t expected;
    } cases[] = {{2, false, 0}, {3, true, 0x1122334455667788}, {20, true, 0x1122334455667788}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.version);
        TraceHeaderContent content = SystemTrace(row.version);
        if (!row.writeWord) {
            // With no word in the file, a reader that wrongly expected one for version 2 would run
            // past the end and fail to load.
            content.systemTraceWord.reset();
        }
        WriteFile(path, SessionTesting::TraceDataFileWithHeader(content));
        const LoadResult result = Load(path);
        ASSERT_TRUE(result.loaded);
        EXPECT_EQ(result.header.systemTraceWord, row.expected);
    }
    // Another CPU reads no word: the bytes after the lists are ignored.
    TraceHeaderContent other = SystemTrace(3);
    // Just the subfamily changes and the family stays ARM, so the family alone must not be enough
    // to make the loader read the word.
    other.cpuSubfamily = 1;
    WriteFile(path, SessionTesting::TraceDataFileWithHeader(other));
    const LoadResult result = Load(path);
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.header.systemTraceWord, 0u);
}

TEST(TraceHeader, StringsAreShorterThan10240Bytes)
{
    const TemporaryFolder folder;
    const std::string path = folder / "long.tdf";
    TraceHeaderContent content;
    // 10239 characters is the longest text accepted; the one character added below makes 10240 and
    // is refused.
    content.headerText = std::string(10239, 'h');
    WriteFile(path, SessionTesting::TraceDataFileWithHeader(content));
    LoadResult result = Load(path);
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.header.headerText.size(), 10239u);

    content.headerText.push_back('h');
    WriteFile(path, SessionTesting::TraceDataFileWithHeader(content));
    result = Load(path);
    EXPECT_FALSE(result.loaded);
    // The refusal gives no text: the caller learns of it from the return value alone.
    EXPECT_EQ(result.error, "(untouched)");
    EXPECT_EQ(result.header.cpuName, "(caller's)");
}

TEST(TraceHeader, RefusalsNameTheirReasonAndLeaveTheRecord)
{
    const TemporaryFolder folder;
    TraceHeaderContent twentyOne;
    twentyOne.version = 21;
    const std::string section = SessionTesting::TraceHeaderSection(TraceHeaderContent());
    // The section without its size field, as a file without the identifier
    // continues after its first word.
    const std::string afterSize = section.substr(4);
    // The fields that follow the component name. With the identifier a file runs "TDF2", size,
    // version, component, data; without it the size comes first and a signature string stands
    // between version and component.
    const std::string data = SessionTesting::TraceHeaderData(TraceHeaderContent());
    // Each row gives a label, file name, content, file type and expected error. An expected
    // "(untouched)" means that loading fails without setting a text, as the truncated and empty
    // files do.
    const struct {
        const char* what;
        std::string name;
        std::string content;
        std::uint32_t fileType;
        std::string error;
    } cases[] = {
        {"settings kind", "a.tdf", SessionTesting::TraceDataFileWithHeader({}), 1, "File type not supported"},
        {"capital extension", "a.TDF", SessionTesting::TraceDataFileWithHeader({}), 0, "File extension is wrong"},
        {"no extension", "tdf", SessionTesting::TraceDataFileWithHeader({}), 0, "File extension is wrong"},
        {"missing file", "missing.tdf", "", 0, "Failure opening binary trace file: "},
        {"header size 0 without identifier", "a.tdf", U32(0) + afterSize, 0,
         "Display header size in binary trace file is invalid (zero)."},
        {"header size 0 after identifier", "a.tdf", "TDF2" + U32(0) + afterSize, 0,
         "Display header size in binary trace file is invalid (zero)."},
        {"version 21", "a.tdf", SessionTesting::TraceDataFileWithHeader(twentyOne), 0,
         "File type is correct, but this format version is not supported."},
        {"version 0", "a.tdf", "TDF2" + U32(100) + U32(0) + String("TraceQX") + data, 0,
         "File type is correct, but this format version is not supported."},
        {"signature", "a.tdf", U32(100) + U32(4) + String("TraceFile") + String("TraceQX") + data, 0,
         "File signature is incorrect."},
        {"component", "a.tdf", "TDF2" + U32(100) + U32(4) + String("DEVID") + data, 0, "Wrong component name."},
        {"truncated", "a.tdf", SessionTesting::TraceDataFileWithHeader({}).substr(0, 60), 0, "(untouched)"},
        {"truncated system-trace word", "a.tdf", SessionTesting::TraceDataFileWithHeader(SystemTrace(3)).substr(
                                                     0, SessionTesting::TraceDataFileWithHeader(SystemTrace(3)).size() - 1),
         0, "(untouched)"},
        {"empty file", "a.tdf", "", 0, "(untouched)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string path = folder / row.name;
        // This one name must stay unwritten for its row to reach the open failure. The rows named
        // "a.tdf" simply replace each other's file.
        if (row.name != "missing.tdf") {
            WriteFile(path, row.content);
        }
        const LoadResult result = Load(path, row.fileType);
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.error, row.error);
        // This matters most for the cut system-trace word: only its last byte is missing, so the
        // fields before it were readable, yet none of them may reach the caller's header.
        EXPECT_EQ(result.header.cpuName, "(caller's)");
    }
}

TEST(TraceHeader, AFileWithoutTheIdentifierIsRead)
{
    const TemporaryFolder folder;
    const std::string path = folder / "old.tdf";
    // The first word is the size rather than "TDF2", so the loader has to recognise this layout by
    // the missing identifier and then check the signature "TraceDataFile".
    WriteFile(path, U32(1000) + U32(4) + String("TraceDataFile") + String("TraceQX") +
                        SessionTesting::TraceHeaderData(TraceHeaderContent()));
    const LoadResult result = Load(path);
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.header.receiverName, "Vanta Receiver");
    EXPECT_EQ(result.header.headerText, "captured on board 7");
}

TEST(TraceHeaderLog, NamedRefusalsAreLoggedAsErrorsOfTheLoad)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        std::string error;
        TraceHeader_t header;
        // No such file is created: the extension is refused before anything is opened.
        EXPECT_FALSE(QxTrace_t("capture.TDF", 0).Load(header, error));
        // The logged text ends with a full stop, while the error text returned for the same
        // refusal has none. ElementsAre also demands that this is the single error record.
        EXPECT_THAT(QxTesting::PlatformLogRecords(logFile, {"E"}),
                    ::testing::ElementsAre("E EvxTrace::ConfigFile::QxTrace_t::Load|File extension is wrong."));
    });
}

TEST(TraceFileType, EachCodeHasItsLoggedWord)
{
    // The words are compared exactly, including that the two formatted kinds are written without a
    // space and the two unformatted kinds with one.
    const char* const words[] = {"FormattedCompressed", "FormattedUncompressed", "Unformatted Compressed",
                                 "Unformatted Uncompressed", "Config Settings", "DeviceDB"};
    for (std::uint32_t code = 0; code < 6; ++code) {
        EXPECT_STREQ(EvxTrace::ConfigFile::TraceFileTypeWord(code), words[code]);
    }
    // A code beyond the table gets the same word as code 5 instead of reading out of range.
    EXPECT_STREQ(EvxTrace::ConfigFile::TraceFileTypeWord(0xFFFFFFFF), "DeviceDB");
}

}  // namespace
