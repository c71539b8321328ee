#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "cfgtree_testing.h"
#include "qx_testing/temporary_folder.h"
#include "sys_setup_wrappers.h"

namespace {

using CfgTreeTesting::CallCounter;
using EvxTrace::SysBoard;
using EvxTrace::SysBoards;
using EvxTrace::SysProcessor;
using EvxTrace::SysProcessors;
using EvxTrace::SysSetup;
using EvxTrace::SysSetupException;

const char kNotConnected[] = "Wrapper object not connected to a DLL object";

// The message of the SysSetupException the action throws, which it owns.
std::string Thrown(const std::function<void()>& action)
{
    try {
        action();
    } catch (SysSetupException* thrown) {
        const std::unique_ptr<SysSetupException> failure(thrown);
        return failure->GetMessage();
    }
    return "nothing thrown";
}

class SysSetupWrappers : public CfgTreeTesting::HandleCheck {
protected:
    // Loads a configuration and takes the board of that index.
    void LoadBoard(const std::string& path, int32_t index, SysBoard& board)
    {
        setup_.LoadConfig(path);
        SysBoards boards;
        setup_.GetBoards(boards);
        boards.GetBoard(index, board);
    }
    // The processor of that index on the processor tree fixture's board.
    void TreeProcessor(int32_t index, SysProcessor& processor)
    {
        SysBoard board;
        LoadBoard(QX_SETUP_TEST_DATA "/processor_tree.xml", 0, board);
        SysProcessors processors;
        board.GetProcessors(processors);
        processors.GetProcessor(index, processor);
    }

    SysSetup setup_;
};

TEST_F(SysSetupWrappers, TextGettersGrowTheirBufferUpToALimit)
{
    const struct {
        std::size_t length;
        int32_t calls;
    } cases[] = {{0, 1}, {79, 1}, {80, 2}, {200, 3}, {655359, 14}};
    QxTesting::TemporaryFolder folder;
    for (const auto& row : cases) {
        const std::string name(row.length, 'n');
        QxTesting::WriteFile(folder / "long.xml", "<configuration><board name='" + name + "'/></configuration>");
        SysBoard board;
        LoadBoard(folder / "long.xml", 0, board);
        std::string read;
        const CallCounter getter("SysGetBoardName");
        board.GetName(read);
        EXPECT_EQ(read, name);
        EXPECT_EQ(getter.Calls(), row.calls) << "name of " << row.length;
    }

    // A name the capped buffer cannot hold.
    QxTesting::WriteFile(folder / "long.xml",
                         "<configuration><board name='" + std::string(655360, 'n') + "'/></configuration>");
    SysBoard board;
    LoadBoard(folder / "long.xml", 0, board);
    const CallCounter getter("SysGetBoardName");
    std::string read = "kept";
    EXPECT_EQ(Thrown([&] { board.GetName(read); }), "name too long");
    EXPECT_EQ(getter.Calls(), 14);
    EXPECT_EQ(read, "kept");
}

TEST_F(SysSetupWrappers, WrappersWithoutHandleThrowWithoutCallingTheParser)
{
    SysSetup setup;
    SysBoards boards;
    SysBoard board;
    SysProcessors processors;
    SysProcessor processor;
    std::string text;
    const std::function<void()> actions[] = {
        [&] { setup.GetBoards(boards); },
        [&] { boards.GetCount(); },
        [&] { boards.GetBoard(0, board); },
        [&] { board.GetName(text); },
        [&] { board.GetDataFileLocation(text); },
        [&] { board.SetDataFileLocation("board.dat"); },
        [&] { board.GenerateBoardDatFile("board.dat"); },
        [&] { board.GetProcessors(processors); },
        [&] { board.GetPropertyInteger("Address"); },
        [&] { processors.GetCount(); },
        [&] { processors.GetProcessor(0, processor); },
        [&] { processor.GetName(text); },
        [&] { processor.GetDataFileLocation(text); },
        [&] { processor.SetDataFileLocation("cpu.dat"); },
        [&] { processor.GetProcessorID(); },
        [&] { processor.GetParent(processor); },
    };
    for (const auto& action : actions) {
        EXPECT_EQ(Thrown(action), kNotConnected);
    }
    EXPECT_EQ(CfgTreeTestLiveHandles(), 0);
}

TEST_F(SysSetupWrappers, ParserFailuresCarryTheParserMessage)
{
    EXPECT_NE(Thrown([&] { setup_.LoadConfig(QX_SETUP_TEST_DATA "/absent.xml"); }).find("absent.xml"),
              std::string::npos);

    SysProcessor cpu;
    TreeProcessor(4, cpu);
    EXPECT_EQ(Thrown([&] { cpu.GetPropertyInteger("Speed"); }), "no integer property \"Speed\" on processor \"cpu0\"");
    EXPECT_EQ(cpu.GetPropertyInteger("TraceDeviceId"), 0x21);
    EXPECT_EQ(static_cast<uint32_t>(cpu.GetPropertyInteger("Address")), 0xFFFFFFF0u);
    EXPECT_EQ(static_cast<uint32_t>(cpu.GetProcessorID()), 0x04000000u);

    SysBoards boards;
    setup_.GetBoards(boards);
    EXPECT_EQ(boards.GetCount(), 1);
    SysBoard board;
    EXPECT_EQ(Thrown([&] { boards.GetBoard(1, board); }), "board index 1 is out of range (count 1)");
}

TEST_F(SysSetupWrappers, GetParentMovesUpAndStopsAtTheTop)
{
    SysProcessor processor;
    TreeProcessor(3, processor);  // router1, below router0, dap and root
    SysProcessor parent;
    std::string name;
    ASSERT_TRUE(processor.GetParent(parent));
    parent.GetName(name);
    EXPECT_EQ(name, "router0");

    const int32_t live = CfgTreeTestLiveHandles();
    const CallCounter freed("SysFreeProcessor");
    ASSERT_TRUE(parent.GetParent(parent));
    EXPECT_EQ(freed.Calls(), 1) << "the target frees the handle it held";
    EXPECT_EQ(CfgTreeTestLiveHandles(), live);

    SysProcessor top;
    TreeProcessor(0, top);  // root
    EXPECT_FALSE(top.GetParent(parent));
    parent.GetName(name);
    EXPECT_EQ(name, "dap") << "the target keeps its handle";
}

TEST_F(SysSetupWrappers, ProcessorCopiesHoldTheirOwnHandle)
{
    SysProcessor original;
    TreeProcessor(4, original);
    const int32_t live = CfgTreeTestLiveHandles();
    std::string name;
    {
        SysProcessor copy(original);
        EXPECT_EQ(CfgTreeTestLiveHandles(), live + 1);
        copy.GetName(name);
        EXPECT_EQ(name, "cpu0");

        SysProcessor assigned;
        TreeProcessor(0, assigned);
        const CallCounter freed("SysFreeProcessor");
        assigned = copy;
        EXPECT_EQ(freed.Calls(), 1);
        assigned = assigned;
        assigned.GetName(name);
        EXPECT_EQ(name, "cpu0") << "self-assignment keeps the handle";

        const SysProcessor empty;
        assigned = empty;
        EXPECT_EQ(Thrown([&] { assigned.GetName(name); }), kNotConnected);
    }
    EXPECT_EQ(CfgTreeTestLiveHandles(), live);
}

TEST_F(SysSetupWrappers, DestroyingEmptyWrappersFreesNothing)
{
    const char* const releases[] = {"SysFreeSetup", "SysFreeBoards", "SysFreeProcessors", "SysFreeProcessor",
                                    "SysFreeProperties"};
    std::vector<std::unique_ptr<CallCounter>> counters;
    for (const char* release : releases) {
        counters.push_back(std::make_unique<CallCounter>(release));
    }
    {
        SysSetup setup;
        SysBoards boards;
        SysBoard board;
        SysProcessors processors;
        SysProcessor processor;
        const SysProcessor copy(processor);
    }
    for (std::size_t index = 0; index < counters.size(); ++index) {
        EXPECT_EQ(counters[index]->Calls(), 0) << releases[index];
    }
}

TEST_F(SysSetupWrappers, ReloadingFreesTheSetupHeld)
{
    const CallCounter freed("SysFreeSetup");
    setup_.LoadConfig(QX_SETUP_TEST_DATA "/no_boards.xml");
    setup_.LoadConfig(QX_SETUP_TEST_DATA "/two_boards.xml");
    EXPECT_EQ(freed.Calls(), 1);
    EXPECT_EQ(CfgTreeTestLiveHandles(), 1);

    // A failed load leaves the wrapper without a handle.
    EXPECT_NE(Thrown([&] { setup_.LoadConfig(QX_SETUP_TEST_DATA "/absent.xml"); }), "nothing thrown");
    SysBoards boards;
    EXPECT_EQ(Thrown([&] { setup_.GetBoards(boards); }), kNotConnected);
}

TEST_F(SysSetupWrappers, DataFileLocationsCanBeReadAndSet)
{
    SysBoard board;
    LoadBoard(QX_SETUP_TEST_DATA "/named_data_file.xml", 0, board);
    std::string path;
    board.GetDataFileLocation(path);
    EXPECT_EQ(path, QX_SETUP_TEST_DATA "/board_named_swd.dat");
    board.SetDataFileLocation("/elsewhere/board.dat");
    board.GetDataFileLocation(path);
    EXPECT_EQ(path, "/elsewhere/board.dat");

    SysProcessor processor;
    TreeProcessor(4, processor);
    processor.SetDataFileLocation("/elsewhere/" + std::string(200, 'c') + ".dat");
    processor.GetDataFileLocation(path);
    EXPECT_EQ(path, "/elsewhere/" + std::string(200, 'c') + ".dat");
}

}  // namespace
