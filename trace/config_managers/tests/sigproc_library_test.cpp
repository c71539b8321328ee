// The SigprocDeviceConfigManager library loaded by its base name, as the
// platform libraries and the operation servers bind it.
#include <gtest/gtest.h>

#include <string>

#include "config_manager_testing/config_manager_library.h"
#include "config_manager_testing/test_profile.h"
#include "qx_testing/temporary_folder.h"
#include "uEnvironment.h"

namespace {

using namespace Qx::Kel::Trace;

TEST(SigprocLibrary, ManagersThroughTheExports)
{
    ConfigManagerTesting::TestProfile();
    const ConfigManagerTesting::ConfigManagerLibrary library("SigprocDeviceConfigManager");
    EXPECT_EQ(library.Create(nullptr), nullptr);
    library.Destroy(nullptr);

    const char* cpuName = "Core 1/DSP";
    CDeviceConfigManager* writer = library.Create(&cpuName);
    ASSERT_NE(writer, nullptr);
    TracePropertyValue value;
    value.number = 3;
    EXPECT_TRUE(writer->SetTraceProperty("Trace Mode", value));
    EXPECT_TRUE(writer->SaveConfiguration("Core 1/DSP-TCfg.txt", kFormattedUncompressed));
    library.Destroy(writer);
    // The library published its settings folder, below the user's profile.
    const std::string folder = QX_KEL::uEnvironment::GetVariable("QX_TRACE_SETTINGS_DIR");
    EXPECT_EQ(folder, (ConfigManagerTesting::TestProfile() / ".QX-trace" / "settings").string());
    EXPECT_EQ(QxTesting::ReadLines(folder + "/Core_1-DSP-TCfg.txt")[0], "Trace Mode = 3");

    CDeviceConfigManager* reader = library.Create(&cpuName);
    ASSERT_NE(reader, nullptr);
    value = TracePropertyValue{};
    EXPECT_TRUE(reader->GetProperty("Trace Mode", value));
    EXPECT_EQ(value.number, 3u);
    library.Destroy(reader);
}

}  // namespace
