// The first call of the export in a fresh process: a configuration that
// cannot be read leaves no object, and the next call tries again. Its own
// program, so that no other test has made the object first.
#include <gtest/gtest.h>

#include <filesystem>

#include "cfgtree_testing.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "setup_manager_testing.h"

namespace {

class SetupManagerFirstCall : public CfgTreeTesting::HandleCheck {};

TEST_F(SetupManagerFirstCall, AFailedInitializationLeavesNoObjectAndTheNextCallRetries)
{
    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder data;
    environment.Set("QX_TRACE_DATA_DIR", data.Path().string());
    const auto getSetupManager = SetupManagerTesting::BindSetupManagerExport();
    ASSERT_NE(getSetupManager, nullptr);

    environment.Unset("WKB_CONNECTION_FILE");
    EXPECT_EQ(getSetupManager(), nullptr);
    environment.Set("WKB_CONNECTION_FILE", "");
    EXPECT_EQ(getSetupManager(), nullptr);

    environment.Set("WKB_CONNECTION_FILE", QX_SETUP_TEST_DATA "/generation_fails_six_times.xml");
    const CfgTreeTesting::CallCounter generations("SysBoardGenerateBoardDatFile");
    EXPECT_EQ(getSetupManager(), nullptr);
    EXPECT_EQ(generations.Calls(), 6);
    EXPECT_TRUE(std::filesystem::is_empty(data.Path()));

    environment.Set("WKB_CONNECTION_FILE", QX_SETUP_TEST_DATA "/two_boards.xml");
    EvxTrace::SetupManager_t* manager = getSetupManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetDeviceCount(), 2);
    EXPECT_EQ(getSetupManager(), manager);
}

}  // namespace
