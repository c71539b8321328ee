/*
 * Drives the parser through its C exports on XML files written to a temporary folder, and checks
 * the texts, messages and files that come back. Failure and Name turn the interface's exception
 * handles and text buffers into strings that can be compared. The fixture frees the setup and the
 * board handles it gave out in TearDown; the tests free their other handles themselves. The
 * destructor of the fixture's base then reports any handle still alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfgtree_loader.h"
#include "cfgtree_testing.h"
#include "qx_testing/file_size_limit.h"
#include "qx_testing/temporary_folder.h"

namespace {

using QxTesting::ReadFile;
using QxTesting::TemporaryFolder;
using QxTesting::WriteFile;

// The message of a failed call, its handle freed; "" on success.
std::string Failure(SysExceptionHandle exception)
{
    if (exception == nullptr) {
        return std::string();
    }
    // Copied before the free, because the message text belongs to the exception handle.
    std::string message = SysSetupExceptionGetMessage(exception);
    SysFreeSetupException(exception);
    return message;
}

// Runs any of the text getters that share this signature and expects success. The texts read this
// way fit well within the 256 bytes, so the buffer holds them whole.
std::string Name(SysExceptionHandle (*getter)(SysHandle, char*, int32_t, int32_t*), SysHandle handle)
{
    char buffer[256];
    int32_t length = 0;
    EXPECT_EQ(Failure(getter(handle, buffer, sizeof(buffer), &length)), "");
    return buffer;
}

class CfgTreeLoader : public CfgTreeTesting::HandleCheck {
protected:
    // Loads the configuration text; the setup handle is freed after the test.
    SysHandle Load(const std::string& xml)
    {
        const std::string path = folder_ / "configuration.xml";
        WriteFile(path, xml);
        // setup_ has room for one setup: a second Load in the same test would overwrite the first
        // handle, which TearDown could then no longer free.
        EXPECT_EQ(Failure(SysSetupLoadConfig(path.c_str(), 0, 0, &setup_)), "");
        return setup_;
    }
    std::string LoadFailure(const std::string& xml)
    {
        const std::string path = folder_ / "configuration.xml";
        WriteFile(path, xml);
        // A local handle, so a refused load cannot disturb the setup_ of an earlier Load. It must
        // still be null afterwards: a failed load hands out nothing that would need a free.
        SysHandle setup = nullptr;
        const std::string message = Failure(SysSetupLoadConfig(path.c_str(), 0, 0, &setup));
        EXPECT_EQ(setup, nullptr);
        // An empty result means the load succeeded, since Failure gives "" for a null exception.
        return message;
    }
    // Board index of the loaded configuration, freed after the test.
    SysHandle Board(int32_t index)
    {
        // The list handle is needed just to reach the board and is freed at once; the board handle
        // stays usable without it. Each call makes a new handle, even for the same index, and
        // boards_ keeps every one for TearDown.
        SysHandle boards = nullptr;
        SysHandle board = nullptr;
        EXPECT_EQ(Failure(SysGetBoards(setup_, &boards)), "");
        EXPECT_EQ(Failure(SysGetBoard(boards, index, &board)), "");
        SysFreeBoards(boards);
        boards_.push_back(board);
        return board;
    }
    void TearDown() override
    {
        // Must happen here and not in a destructor of the base: HandleCheck counts the live
        // handles in its own destructor, after this class's members are gone. setup_ is still null
        // in a test that calls LoadFailure alone.
        for (SysHandle board : boards_) {
            SysFreeProperties(board);
        }
        SysFreeSetup(setup_);
    }

    TemporaryFolder folder_;
    SysHandle setup_ = nullptr;
    std::vector<SysHandle> boards_;
};

TEST_F(CfgTreeLoader, ReadsBoardsAndTheirProcessorTree)
{
    // The processors are listed child first, so "cpu" names the parent "tap" before that element
    // has been read. Parents can therefore be resolved only after the processors of the board are
    // known. The ids mix hexadecimal and decimal.
    Load(R"(<configuration>
  <board name="soc" datafile="soc.dat">
    <processor name="cpu" id="0x04000000" parent="tap" datafile="/abs/cpu.dat">
      <property name="TraceDeviceId" value="5"/>
      <property name="Address" value="0xFFFFFFF0"/>
    </processor>
    <processor name="tap" id="0x3C000000" parent="root"/>
    <processor name="root" id="12582912"/>
  </board>
</configuration>)");
    SysHandle board = Board(0);
    EXPECT_EQ(Name(SysGetBoardName, board), "soc");
    EXPECT_EQ(Name(SysGetBoardDataFileLocation, board), folder_ / "soc.dat") << "relative to the configuration";
    EXPECT_EQ(Failure(SysSetBoardDataFileLocation(board, "/other.dat")), "");
    // A path given through the setter comes back as it was set, while the one from the file was
    // joined to the configuration's folder.
    EXPECT_EQ(Name(SysGetBoardDataFileLocation, board), "/other.dat");

    SysHandle processors = nullptr;
    SysHandle cpu = nullptr;
    int32_t count = 0;
    ASSERT_EQ(Failure(SysGetProcessors(board, &processors)), "");
    EXPECT_EQ(Failure(SysGetProcessorCount(processors, &count)), "");
    EXPECT_EQ(count, 3);
    ASSERT_EQ(Failure(SysGetProcessor(processors, 0, &cpu)), "");
    // Freed while cpu is still in use, which shows that a processor handle does not depend on the
    // list it came from.
    SysFreeProcessors(processors);

    EXPECT_EQ(Name(SysGetProcessorDataFileLocation, cpu), "/abs/cpu.dat");
    int32_t value = 0;
    EXPECT_EQ(Failure(SysPropertiesGetPropertyInteger(cpu, "Address", &value, 0)), "");
    // 0xFFFFFFF0 does not fit a positive int32_t, so the getter hands it over as -16; the cast
    // back to unsigned restores the 32 bits for the comparison.
    EXPECT_EQ(static_cast<uint32_t>(value), 0xFFFFFFF0u);
    EXPECT_EQ(Failure(SysPropertiesGetPropertyInteger(cpu, "Speed", &value, 0)),
              "no integer property \"Speed\" on processor \"cpu\"");

    // Up the tree: each parent is a new handle, null above the top.
    std::vector<std::string> chain;
    // The clone outlives the handle it was made from, which is freed on the next line. From here
    // on current is the one handle the loop owns.
    SysHandle current = SysCloneProcessor(cpu);
    SysFreeProcessor(cpu);
    while (current != nullptr) {
        chain.push_back(Name(SysGetProcessorName, current));
        SysHandle parent = nullptr;
        EXPECT_EQ(Failure(GetProcessorParent(current, &parent)), "");
        // The parent is fetched before the child is freed, since the child's handle is the
        // argument of that call. At "root" the parent comes back null, which ends the loop with
        // nothing left to free.
        SysFreeProcessor(current);
        current = parent;
    }
    EXPECT_EQ(chain, (std::vector<std::string>{"cpu", "tap", "root"}));
}

TEST_F(CfgTreeLoader, WritesTheBoardDataFileFromTheProbeEntries)
{
    Load(R"(<configuration>
  <board name="soc">
    <probe section="swd" name="swd_usage" value="enabled"/>
    <probe section="scanlib" name="ecom_drvr" value="pylhv2.out"/>
    <probe section="scanlib" name="ecom_port" value="1"/>
  </board>
</configuration>)");
    const std::string path = folder_ / "board.dat";
    EXPECT_EQ(Failure(SysBoardGenerateBoardDatFile(Board(0), path.c_str(), 2)), "");
    // The sections come out in a fixed order, not in that of the entries: swd is given first but
    // written last. The entries of one section keep their order, and the sections brdk and dot7
    // are written although they hold nothing.
    EXPECT_EQ(ReadFile(path),
              "# Board data file of board \"soc\"\n"
              "# Written by CFGTREE_LOADER from the target configuration; changes are lost.\n"
              "\n$scanlib\necom_drvr=pylhv2.out\necom_port=1\n"
              "\n$brdk\n"
              "\n$dot7\n"
              "\n$swd\nswd_usage=enabled\n");
    EXPECT_EQ(Failure(SysBoardGenerateBoardDatFile(Board(0), path.c_str(), 3)), "unknown board data file format 3");
    // The folder "missing" does not exist, so the file cannot be created; the message carries the
    // path and the system's error text.
    EXPECT_EQ(Failure(SysBoardGenerateBoardDatFile(Board(0), (folder_ / "missing/board.dat").c_str(), 2)),
              "cannot write the board data file \"" + (folder_ / "missing/board.dat") + "\": No such file or directory");
}

TEST_F(CfgTreeLoader, AFailedWriteLeavesTheBoardDataFileWrittenBefore)
{
    Load(R"(<configuration>
  <board name="soc">
    <probe section="scanlib" name="ecom_drvr" value="pylhv2.out"/>
  </board>
</configuration>)");
    const std::string path = folder_ / "board.dat";
    ASSERT_EQ(Failure(SysBoardGenerateBoardDatFile(Board(0), path.c_str(), 2)), "");
    // Kept as the reference: the second write below produces the same board's file, so comparing
    // with the full text reveals a truncated or half-written one.
    const std::string written = ReadFile(path);
    {
        // Lets a file grow to half the size the board data needs, so the write fails part of the
        // way and not at the opening. The limit ends with this block, before the file is read
        // back.
        const QxTesting::FileSizeLimit deviceFull(written.size() / 2);
        EXPECT_EQ(Failure(SysBoardGenerateBoardDatFile(Board(0), path.c_str(), 2)),
                  "cannot write the board data file \"" + path + "\": File too large");
    }
    EXPECT_EQ(ReadFile(path), written);
}

TEST_F(CfgTreeLoader, InjectsTheFaultsTheConfigurationAsksFor)
{
    // The first fault is tied to board b2, lets one call pass and then fails two. The second names
    // neither board nor counts nor message, so it hits the call on any board and uses the default
    // text.
    Load(R"(<configuration>
  <fault call="SysGetBoardName" board="b2" after="1" count="2" message="name lost"/>
  <fault call="SysBoardGenerateBoardDatFile"/>
  <board name="b1"/>
  <board name="b2"/>
</configuration>)");
    char buffer[16];
    int32_t length = 0;
    std::vector<std::string> results;
    for (int call = 0; call < 4; ++call) {
        // Each round asks through a new handle to b2, so the fault counts calls by board and not
        // by handle. With after 1 and count 2, call 1 passes, calls 2 and 3 fail and call 4 passes
        // again.
        results.push_back(Failure(SysGetBoardName(Board(1), buffer, sizeof(buffer), &length)));
    }
    EXPECT_EQ(results, (std::vector<std::string>{"", "name lost", "name lost", ""}));
    EXPECT_EQ(Failure(SysGetBoardName(Board(0), buffer, sizeof(buffer), &length)), "") << "another board";
    EXPECT_EQ(Failure(SysBoardGenerateBoardDatFile(Board(0), (folder_ / "b.dat").c_str(), 2)),
              "injected failure of SysBoardGenerateBoardDatFile");

    // The fault stands in the very file being loaded, so it can strike only once the file has been
    // read; the load then fails like any other and leaves no setup.
    EXPECT_EQ(LoadFailure(R"(<configuration><fault call="SysSetupLoadConfig" message="locked"/></configuration>)"),
              "locked");
}

TEST_F(CfgTreeLoader, RefusesConfigurationsItCannotUse)
{
    // The target of the external entity in the last case. Its text must not turn up in any
    // message.
    const std::string secret = folder_ / "secret.txt";
    WriteFile(secret, "top secret");
    // Each message is a fragment that the full text must contain. The numeric cases probe both
    // limits of an integer: "12z" has a trailing letter, and 0x100000000 is 4294967296, one above
    // the largest value allowed. The reference &#10; puts a real line break into the probe value,
    // which would otherwise start a new "$swd" section in the written file. The cases with line
    // breaks check that the message names the line of the offending element.
    const struct {
        std::string xml;
        std::string message;
    } cases[] = {
        {"<configuration><board name='b'>", "line 1: "},
        {"<setup/>", "line 1: <setup> is not expected as the root"},
        {"<configuration><processor name='p' id='1'/></configuration>",
         "<processor> is not expected inside <configuration>"},
        {"<configuration><board/></configuration>", "<board> needs the attribute \"name\""},
        {"<configuration><board name='b' colour='red'/></configuration>",
         "<board> has an unknown attribute \"colour\""},
        {"<configuration><board name='b'><processor name='p' id='12z'/></board></configuration>",
         "\"id\" is not an integer from -2147483648 to 4294967295: \"12z\""},
        {"<configuration><board name='b'><processor name='p' id='0x100000000'/></board></configuration>",
         "\"id\" is not an integer"},
        {"<configuration><board name='b'><probe section='jtag' name='a' value='b'/></board></configuration>",
         "unknown probe section \"jtag\""},
        {"<configuration><board name='b'><probe section='brdk' name='a' value='x&#10;$swd'/></board></configuration>",
         "a probe setting may not hold a line break"},
        {"<configuration><board name='b'><processor name='p' id='1' parent='q'/></board></configuration>",
         "processor \"p\" of board \"b\" names an unknown parent \"q\""},
        {"<configuration><board name='b'><processor name='p' id='1' parent='q'/>"
         "<processor name='q' id='1' parent='p'/></board></configuration>",
         "the processors of board \"b\" form a cycle"},
        {"<configuration>\n<board name='b' soc='vell9'/></configuration>",
         "line 2: board \"b\" names an unknown SoC \"vell9\""},
        {"<configuration><board name='b' soc='vell2'>\n\n<processor name='Q5x_7' id='0x01400400'/></board>"
         "</configuration>",
         "line 3: processor \"Q5x_7\" of board \"b\" is not a processor of vell2"},
        {"<configuration><board name='b' soc='vell1'><processor name='Q5x_0' id='0x01400400'/></board>"
         "</configuration>",
         "processor \"Q5x_0\" of board \"b\" is not a processor of vell1"},
        {"<configuration><board name='b' soc='vell2'><processor name='Q9x_0' id='0x01400400'/></board>"
         "</configuration>",
         "processor \"Q9x_0\" of board \"b\" has the id 0x01400400, but vell2's Q9x_0 is 0x01400800"},
        {"<!DOCTYPE configuration [<!ENTITY leak SYSTEM 'file://" + secret +
             "'>]>\n<configuration><board name='b'>&leak;</board></configuration>",
         "unable to open external entity"},
    };
    for (const auto& refused : cases) {
        const std::string message = LoadFailure(refused.xml);
        // rfind with start position 0 can match at the beginning alone, so this tests that the
        // message starts with the configuration's path.
        EXPECT_EQ(message.rfind("configuration \"" + (folder_ / "configuration.xml") + "\": ", 0), 0u) << message;
        EXPECT_NE(message.find(refused.message), std::string::npos) << refused.xml << "\n gave: " << message;
        EXPECT_EQ(message.find("top secret"), std::string::npos);
    }

    SysHandle setup = nullptr;
    const std::string missing = folder_ / "missing.xml";
    // With no file to open, the error comes from the XML parser's own text, so a fragment is
    // compared and not the whole message.
    EXPECT_NE(Failure(SysSetupLoadConfig(missing.c_str(), 0, 0, &setup)).find("unable to open primary document entity"),
              std::string::npos);
    // The same missing path now gives a different message: the reserved arguments are checked
    // before the file is opened.
    EXPECT_EQ(Failure(SysSetupLoadConfig(missing.c_str(), 1, 0, &setup)), "the reserved arguments must be 0");
}

TEST_F(CfgTreeLoader, NeverReadsAnExternalDtd)
{
    // The DTD named here does not exist, so an attempt to read it would fail the load. Load itself
    // expects success.
    Load("<!DOCTYPE configuration SYSTEM '" + (folder_ / "absent.dtd") + "'>\n<configuration/>");
    EXPECT_NE(setup_, nullptr);
}

TEST_F(CfgTreeLoader, RefusesHandlesItDidNotHandOut)
{
    Load("<configuration><board name='board'/></configuration>");
    int32_t count = 0;
    int32_t length = 0;
    char buffer[4];
    // The address of a local variable: not null, but never given out by the parser. It must be
    // refused by its value, without being read as an object.
    SysHandle forged = reinterpret_cast<SysHandle>(&count);
    EXPECT_EQ(Failure(SysGetBoardCount(forged, &count)), "invalid boards list handle");
    // A live handle of the wrong kind is refused like a forged one, and the message names the kind
    // the call wanted.
    EXPECT_EQ(Failure(SysGetBoardName(setup_, buffer, sizeof(buffer), &length)), "invalid board handle");
    EXPECT_EQ(SysCloneProcessor(Board(0)), nullptr);
    EXPECT_STREQ(SysSetupExceptionGetMessage(reinterpret_cast<SysExceptionHandle>(&count)), "");

    // Taken with the setup and one board handle alive. The Board(0) two lines below adds one more,
    // and the three frees each get a wrong kind or a forged value, so exactly one more handle than
    // now must be alive afterwards.
    const int32_t live = CfgTreeTestLiveHandles();
    SysFreeProperties(setup_);
    SysFreeProcessor(Board(0));
    SysFreeBoards(forged);
    EXPECT_EQ(CfgTreeTestLiveHandles(), live + 1) << "a free of the wrong kind releases nothing";

    SysHandle boards = nullptr;
    SysHandle board = nullptr;
    ASSERT_EQ(Failure(SysGetBoards(setup_, &boards)), "");
    // Indexes start at 0, so with one board the index 1 is the first one out of range.
    EXPECT_EQ(Failure(SysGetBoard(boards, 1, &board)), "board index 1 is out of range (count 1)");
    EXPECT_EQ(Failure(SysGetBoardCount(boards, nullptr)), "null argument \"count\"");
    SysFreeBoards(boards);

    // A short buffer gets the cut text and the full length.
    EXPECT_EQ(Failure(SysGetBoardName(Board(0), buffer, sizeof(buffer), &length)), "");
    // Four bytes hold three characters and the terminating zero. The length of 5 tells the caller
    // that the text was cut, because it is not below the capacity.
    EXPECT_STREQ(buffer, "boa");
    EXPECT_EQ(length, 5);
}

}  // namespace
