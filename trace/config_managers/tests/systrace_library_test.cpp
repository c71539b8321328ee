// The SystraceDeviceConfigManager library loaded by its base name, as the
// operation servers and the pipe factory bind it, and used from another
// module through the system-trace interface.
#include <gtest/gtest.h>

#include <string>

#include "config_manager_testing/config_manager_library.h"
#include "config_manager_testing/test_profile.h"
#include "platform/dynamic_library.h"
#include "systrace_device_config_manager.h"

namespace {

using namespace Qx::Kel::Trace;

TEST(SystraceLibrary, AUseCaseAddedByAnotherModuleIsReadByANewManager)
{
    ConfigManagerTesting::TestProfile();
    const ConfigManagerTesting::ConfigManagerLibrary library("SystraceDeviceConfigManager");
    EXPECT_EQ(library.Create(nullptr), nullptr);
    library.Destroy(nullptr);

    const Platform::LibraryHandle writerModule = Platform::OpenLibrary("systrace_usecase_writer");
    ASSERT_NE(writerModule, nullptr) << Platform::LastLibraryErrorText();
    const auto addBusWatch = reinterpret_cast<bool (*)(CDeviceConfigManager*, const char*)>(
        Platform::FindSymbol(writerModule, "SystraceUsecaseWriter_AddBusWatch"));
    ASSERT_NE(addBusWatch, nullptr);

    const char* cpuName = "Board/CPU_7";
    CDeviceConfigManager* writer = library.Create(&cpuName);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(addBusWatch(writer, "ddr"));
    library.Destroy(writer);
    Platform::CloseLibrary(writerModule);

    CDeviceConfigManager* reader = library.Create(&cpuName);
    auto* systrace = dynamic_cast<SystraceDeviceConfigManager*>(reader);
    ASSERT_NE(systrace, nullptr);
    ASSERT_EQ(systrace->GetBusWatchUsecases()->GetCount(), 1u);
    EXPECT_STREQ(systrace->GetBusWatchUsecases()->Get(0)->GetName(), "ddr");
    EXPECT_EQ(systrace->GetBusWatchUsecases()->Get(0)->GetId(), 5);
    library.Destroy(reader);
    // The library published its settings folder, where the live file is.
    const std::string folder = (ConfigManagerTesting::TestProfile() / ".QX-trace" / "settings").string();
    EXPECT_TRUE(std::filesystem::exists(folder + "/Board-CPU_7-STMCfg.txt.dcm"));
}

}  // namespace
