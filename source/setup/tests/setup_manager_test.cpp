#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cfgtree_testing.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "setup_manager_lib.h"
#include "setup_manager_testing.h"

namespace {

using SetupManagerTesting::Describe;
using SetupManagerTesting::Keys;
using Strings = std::vector<std::string>;

const std::string kLoadFailure = "Setup Manager: Failure to load connection info: ";

std::string Fixture(const std::string& name)
{
    return std::string(QX_SETUP_TEST_DATA) + "/" + name;
}

class SetupManager : public CfgTreeTesting::HandleCheck {
protected:
    SetupManager() { environment_.Set("QX_TRACE_DATA_DIR", dataFolder_.Path().string()); }

    // Reads the configuration file; the error text, "" on success.
    std::string Read(const std::string& path)
    {
        environment_.Set("WKB_CONNECTION_FILE", path);
        std::string error;
        const bool read = manager_.initialize(error);
        EXPECT_EQ(read, error.empty()) << error;
        return error;
    }

    QxTesting::ScopedEnvironment environment_;
    QxTesting::TemporaryFolder dataFolder_;
    EvxTrace::SetupManagerImpl_t manager_;
};

TEST_F(SetupManager, AConfigurationWithoutBoardsGivesEmptyTables)
{
    ASSERT_EQ(Read(Fixture("no_boards.xml")), "");
    EXPECT_EQ(Keys(manager_, true), Strings{});
    EXPECT_EQ(Keys(manager_, false), Strings{});
    EXPECT_EQ(manager_.GetProcessorName(0), nullptr);
    EXPECT_EQ(manager_.GetDeviceName(1), nullptr);
}

TEST_F(SetupManager, LooksRecordsUpByExactKey)
{
    ASSERT_EQ(Read(Fixture("two_boards.xml")), "");
    EXPECT_EQ(Keys(manager_, true), (Strings{"evm_aux/dsp", "evm_main/cortex_r5", "evm_main/dap"}));
    EXPECT_EQ(Keys(manager_, false), (Strings{"evm_aux", "evm_main"}));
    ASSERT_NE(manager_.GetProcessor("evm_main/dap"), nullptr);
    EXPECT_EQ(manager_.GetProcessor("evm_main/dap")->name, "evm_main/dap");
    EXPECT_EQ(manager_.GetProcessor("EVM_MAIN/dap"), nullptr);
    EXPECT_EQ(manager_.GetProcessor("evm_main/"), nullptr);
    ASSERT_NE(manager_.GetDevice("evm_aux"), nullptr);
    EXPECT_EQ(manager_.GetDevice("evm_aux")->name, "evm_aux");
    EXPECT_EQ(manager_.GetDevice("Evm_aux"), nullptr);
}

TEST_F(SetupManager, BoardsNamedAlikeKeepTheLowerBoardIndex)
{
    ASSERT_EQ(Read(Fixture("same_board_names.xml")), "");
    EXPECT_EQ(Describe(manager_.GetDevice("twin")),
              "twin taps=[] file=" + (dataFolder_ / "temp0.dat") + " driver=pylnxx probe=PYLN port=0 mode=JTAG");
    EXPECT_EQ(Keys(manager_, true), Strings{"twin/cpu"});
    EXPECT_EQ(manager_.GetProcessor("twin/cpu")->trace_device_id, 1);
}

TEST_F(SetupManager, FindsTapsAndRoutersUpTheProcessorTree)
{
    ASSERT_EQ(Read(Fixture("processor_tree.xml")), "");
    const Strings expected = {
        "soc/bridge device=soc parent= tap= router= id=0x32000000 trace=0x0 address=0x0 instance=0",
        "soc/bus device=soc parent= tap= router= id=0x38000800 trace=0x0 address=0x0 instance=0",
        "soc/cpu0 device=soc parent= tap=soc/dap router=soc/router1 id=0x04000000 trace=0x21 address=0xfffffff0 "
        "instance=0",
        "soc/cpu1 device=soc parent= tap=soc/dap router=soc/router0 id=0x04000000 trace=0x23 address=0x8000 "
        "instance=1",
        "soc/dap device=soc parent= tap= router= id=0x3c001400 trace=0x0 address=0x0 instance=0",
        "soc/dsp0 device=soc parent= tap=soc/jtagrouter router=soc/jtagrouter id=0x04400000 trace=0x22 "
        "address=0x4000 instance=0",
        "soc/dsp1 device=soc parent= tap= router= id=0x04400000 trace=0x25 address=0x10000 instance=1",
        "soc/jtagrouter device=soc parent= tap= router= id=0x38000000 trace=0x0 address=0x0 instance=1",
        "soc/lonely device=soc parent= tap= router= id=0x04000000 trace=0x26 address=0x14000 instance=2",
        "soc/m4 device=soc parent= tap= router= id=0x04800000 trace=0x24 address=0xc000 instance=0",
        "soc/root device=soc parent= tap= router= id=0x00c00000 trace=0x0 address=0x0 instance=0",
        "soc/router0 device=soc parent= tap=soc/dap router= id=0x38000000 trace=0x0 address=0x0 instance=0",
        "soc/router1 device=soc parent= tap=soc/dap router=soc/router0 id=0x38000400 trace=0x0 address=0x0 "
        "instance=0",
    };
    Strings described;
    for (const std::string& key : Keys(manager_, true)) {
        described.push_back(Describe(manager_.GetProcessor(key)));
    }
    EXPECT_EQ(described, expected);
    // router0, router1, cpu0 | dsp0 | cpu1: runs reduced, not every repeat.
    EXPECT_EQ(manager_.GetDevice("soc")->taps, (Strings{"soc/dap", "soc/jtagrouter", "soc/dap"}));
}

TEST_F(SetupManager, CountsInstancesOfAnIdPerBoard)
{
    ASSERT_EQ(Read(Fixture("repeated_processor_ids.xml")), "");
    Strings instances;
    for (const std::string& key : Keys(manager_, true)) {
        instances.push_back(key + "=" + std::to_string(manager_.GetProcessor(key)->instance));
    }
    EXPECT_EQ(instances, (Strings{"b0/p0=0", "b0/p1=1", "b0/p2=2", "b0/q=0", "b1/p3=0"}));
}

TEST_F(SetupManager, ReadsTheDataFileABoardNames)
{
    ASSERT_EQ(Read(Fixture("named_data_file.xml")), "");
    EXPECT_EQ(Describe(manager_.GetDevice("named")), "named taps=[] file=" + Fixture("board_named_swd.dat") +
                                                         " driver=pyl_serdes_io probe=PYLM port=usb0 mode=SWD");
    EXPECT_TRUE(std::filesystem::is_empty(dataFolder_.Path())) << "nothing generated";
}

TEST_F(SetupManager, RetriesAFailedGenerationUnderANewName)
{
    const struct {
        const char* fixture;
        const char* board;
        const char* file;
    } cases[] = {
        {"generation_fails_once.xml", "b2", "temp2_1.dat"},
        {"generation_fails_once.xml", "b1", "temp1.dat"},
        {"generation_fails_five_times.xml", "b0", "temp0_5.dat"},
    };
    for (const auto& row : cases) {
        ASSERT_EQ(Read(Fixture(row.fixture)), "");
        ASSERT_NE(manager_.GetDevice(row.board), nullptr) << row.fixture;
        EXPECT_EQ(manager_.GetDevice(row.board)->data_file, dataFolder_ / row.file);
        EXPECT_TRUE(std::filesystem::exists(dataFolder_ / row.file)) << row.file;
    }
}

TEST_F(SetupManager, ReportsWhyTheConfigurationCannotBeRead)
{
    QxTesting::WriteFile(dataFolder_ / "unparsable.xml", "<configuration><board name='b'>");
    const struct {
        std::string path;  // empty: WKB_CONNECTION_FILE unset
        std::string error;
        bool whole;  // else the error's beginning
    } cases[] = {
        {"", "Setup Manager : WKB_CONNECTION_FILE is not defined", true},
        {Fixture("absent.xml"),
         kLoadFailure + "configuration \"" + Fixture("absent.xml") + "\": unable to open primary document entity",
         false},
        {dataFolder_ / "unparsable.xml",
         kLoadFailure + "configuration \"" + (dataFolder_ / "unparsable.xml") + "\": line 1: ", false},
        {Fixture("missing_property.xml"), kLoadFailure + "no integer property \"Address\" on processor \"cpu\"", true},
        {Fixture("generation_fails_six_times.xml"), kLoadFailure + "injected failure of SysBoardGenerateBoardDatFile",
         true},
        {Fixture("clone_fails.xml"), kLoadFailure + "Wrapper object not connected to a DLL object", true},
    };
    for (const auto& row : cases) {
        if (row.path.empty()) {
            environment_.Unset("WKB_CONNECTION_FILE");
        }
        std::string error;
        if (row.path.empty()) {
            EXPECT_FALSE(manager_.initialize(error));
        } else {
            error = Read(row.path);
        }
        EXPECT_EQ(row.whole ? error : error.substr(0, row.error.size()), row.error);
    }
    environment_.Set("WKB_CONNECTION_FILE", "");
    std::string error;
    EXPECT_FALSE(manager_.initialize(error));
    EXPECT_EQ(error, "Setup Manager : WKB_CONNECTION_FILE is not defined");
}

TEST_F(SetupManager, AFailedResetKeepsWhatWasReadBeforeTheFailure)
{
    ASSERT_EQ(Read(Fixture("two_boards.xml")), "");
    environment_.Set("WKB_CONNECTION_FILE", Fixture("fails_on_second_board.xml"));
    manager_.Reset();
    EXPECT_EQ(Keys(manager_, false), Strings{"second"});
    EXPECT_EQ(Keys(manager_, true), (Strings{"first/f0", "second/s0", "second/s1"}));
}

TEST_F(SetupManager, GeneratesIntoTheTraceDataFolderWhenNoneIsPublished)
{
    QxTesting::TemporaryFolder home;
    environment_.Unset("QX_TRACE_DATA_DIR");
    environment_.Unset("USERPROFILE");
    environment_.Set("HOME", home.Path().string());
    ASSERT_EQ(Read(Fixture("two_boards.xml")), "");
    const std::string generated = home / ".QX-trace/data/temp0.dat";
    EXPECT_EQ(manager_.GetDevice("evm_main")->data_file, generated);
    EXPECT_TRUE(std::filesystem::exists(generated));

    // Without any profile folder there is nowhere to put it.
    environment_.Unset("HOME");
    EXPECT_EQ(Read(Fixture("two_boards.xml")),
              kLoadFailure + "failed to read environment variable \"USERPROFILE\"");
}

}  // namespace
