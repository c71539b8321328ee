// The ProbeCaps4 stand-in through its exports, bound by name as its users
// bind it: the board file and name from the environment, the faults, the
// counts of adapters made and destroyed, and the variant without
// CreateSetupAdapter.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/dynamic_library.h"
#include "probe_caps4.h"
#include "probe_caps4_testing.h"
#include "qx_testing/scoped_environment.h"

namespace {

using namespace ProbeCaps4Testing;

class ProbeCaps4StandIn : public ::testing::Test {
protected:
    Controls controls_;
    QxTesting::ScopedEnvironment environment_;
};

TEST_F(ProbeCaps4StandIn, NamesTheBoardFileAndTheBoardTheEnvironmentGivesAtEachCall)
{
    const struct {
        std::optional<std::string> file;
        std::optional<std::string> name;
    } cases[] = {
        {"/data/board_swd.dat", "PYLL-2"},
        // A file that is not there is the caller's to find out.
        {"/no/such/board.dat", std::nullopt},
        {std::nullopt, "PYLNXX"},
        {std::nullopt, std::nullopt},
    };
    SetupAdapter* adapter = controls_.Create();
    ASSERT_NE(adapter, nullptr);
    std::string error = "untouched";
    EXPECT_TRUE(adapter->Initialize(error));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.value_or("(unset)") + " " + c.name.value_or("(unset)"));
        for (const auto& [variable, value] : {std::pair{"PROBECAPS4_BOARD_FILE", c.file},
                                              std::pair{"PROBECAPS4_BOARD_NAME", c.name}}) {
            if (value) {
                environment_.Set(variable, *value);
            } else {
                environment_.Unset(variable);
            }
        }
        for (const char* cpu : {"ArmCore_0", "DSP_1"}) {
            std::string path = "stale";
            adapter->GetBoardFile(cpu, path);
            EXPECT_EQ(path, c.file.value_or("")) << cpu;
        }
        EXPECT_EQ(adapter->GetBoardName(), c.name.value_or(""));
    }
    controls_.Destroy(adapter);
}

TEST_F(ProbeCaps4StandIn, EachFaultBreaksItsOwnCall)
{
    environment_.Set("PROBECAPS4_BOARD_FILE", "/data/board.dat");
    const struct {
        Fault fault;
        bool created;
        bool initialized;
        const char* error;
        bool boardFileThrows;
        bool boardNameThrows;
    } cases[] = {
        {kNoFault, true, true, "", false, false},
        {kCreateAnswersNull, false, false, "", false, false},
        {kInitializeFails, true, false, "probe not initialised", false, false},
        {kBoardFileThrows, true, true, "", true, false},
        {kBoardNameThrows, true, true, "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        controls_.SetFault(c.fault);
        const int made = controls_.Made();
        SetupAdapter* adapter = controls_.Create();
        EXPECT_EQ(adapter != nullptr, c.created);
        EXPECT_EQ(controls_.Made(), made + (c.created ? 1 : 0));
        if (adapter == nullptr) {
            continue;
        }
        std::string error;
        EXPECT_EQ(adapter->Initialize(error), c.initialized);
        EXPECT_EQ(error, c.error);
        std::string path;
        if (c.boardFileThrows) {
            EXPECT_THROW(adapter->GetBoardFile("ArmCore_0", path), std::runtime_error);
            EXPECT_EQ(path, "");
        } else {
            adapter->GetBoardFile("ArmCore_0", path);
            EXPECT_EQ(path, "/data/board.dat");
        }
        if (c.boardNameThrows) {
            EXPECT_THROW(adapter->GetBoardName(), std::runtime_error);
        } else {
            EXPECT_NO_THROW(adapter->GetBoardName());
        }
        controls_.Destroy(adapter);
    }
}

TEST_F(ProbeCaps4StandIn, CountsTheAdaptersOfCallersThatLoadAndUnloadTheLibrary)
{
    const int made = controls_.Made();
    const int destroyed = controls_.Destroyed();
    for (int query = 0; query < 3; ++query) {
        // A caller's query: the library loaded, an adapter made and given
        // back, the library released.
        const Platform::LibraryHandle library = Platform::OpenLibrary(kProbeCaps4Library);
        ASSERT_NE(library, nullptr) << Platform::LastLibraryErrorText();
        const auto create =
            reinterpret_cast<CreateSetupAdapterFunction>(Platform::FindSymbol(library, kCreateSetupAdapter));
        const auto destroy =
            reinterpret_cast<DestroySetupAdapterFunction>(Platform::FindSymbol(library, kDestroySetupAdapter));
        ASSERT_TRUE(create != nullptr && destroy != nullptr);
        SetupAdapter* adapter = create();
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(controls_.Destroyed(), destroyed + query) << "not yet destroyed";
        destroy(adapter);
        destroy(nullptr);
        Platform::CloseLibrary(library);
    }
    EXPECT_EQ(controls_.Made(), made + 3);
    EXPECT_EQ(controls_.Destroyed(), destroyed + 3);
}

TEST(ProbeCaps4WithoutFactory, LacksOnlyCreateSetupAdapter)
{
    const Platform::LibraryHandle library = Platform::OpenLibrary(QX_PROBECAPS4_WITHOUT_FACTORY_FILE);
    ASSERT_NE(library, nullptr) << Platform::LastLibraryErrorText();
    EXPECT_EQ(Platform::FindSymbol(library, kCreateSetupAdapter), nullptr);
    EXPECT_NE(Platform::FindSymbol(library, kDestroySetupAdapter), nullptr);
    EXPECT_NE(Platform::FindSymbol(library, "ProbeCaps4Test_Made"), nullptr);
    Platform::CloseLibrary(library);
}

}  // namespace
