// The setup manager as the session manager uses it: loaded by base name,
// asked for its object, reset, then read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfgtree_testing.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "setup_manager_testing.h"

namespace {

using SetupManagerTesting::Describe;
using SetupManagerTesting::Keys;
using Strings = std::vector<std::string>;

class SetupManagerDemo : public CfgTreeTesting::HandleCheck {};

TEST_F(SetupManagerDemo, ReadsBothTablesOfATwoBoardConfiguration)
{
    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder data;
    environment.Set("WKB_CONNECTION_FILE", QX_SETUP_TEST_DATA "/two_boards.xml");
    environment.Set("QX_TRACE_DATA_DIR", data.Path().string());

    const auto getSetupManager = SetupManagerTesting::BindSetupManagerExport();
    ASSERT_NE(getSetupManager, nullptr);
    EvxTrace::SetupManager_t* manager = getSetupManager();
    ASSERT_NE(manager, nullptr);
    manager->Reset();
    EXPECT_EQ(getSetupManager(), manager) << "one object per process";

    EXPECT_EQ(Keys(*manager, false), (Strings{"evm_aux", "evm_main"}));
    EXPECT_EQ(Describe(manager->GetDevice("evm_aux")),
              "evm_aux taps=[] file=" + (data / "temp1.dat") + " driver=pyll_io probe=PYLL port=1 mode=cJTAG-4pin");
    EXPECT_EQ(Describe(manager->GetDevice("evm_main")), "evm_main taps=[evm_main/dap] file=" + (data / "temp0.dat") +
                                                            " driver=pylhv2 probe=PYLHV2 port=2 mode=JTAG");

    Strings processors;
    for (const std::string& key : Keys(*manager, true)) {
        processors.push_back(Describe(manager->GetProcessor(key)));
    }
    EXPECT_EQ(processors,
              (Strings{
                  "evm_aux/dsp device=evm_aux parent= tap= router= id=0x04400000 trace=0x7 address=0x1000 instance=0",
                  "evm_main/cortex_r5 device=evm_main parent= tap=evm_main/dap router= id=0x04000000 trace=0x11 "
                  "address=0x80030000 instance=0",
                  "evm_main/dap device=evm_main parent= tap= router= id=0x3c000000 trace=0x0 address=0x0 instance=0",
              }));
}

}  // namespace
