// The SigprocDeviceConfigManager library loaded by its base name, as the
// platform libraries and the operation servers bind it.
#include <gtest/gtest.h>

#include <string>

#include "config_manager_testing/test_profile.h"
#include "device_config_manager.h"
#include "qx_testing/temporary_folder.h"
#include "uDll.h"
#include "uEnvironment.h"

namespace {

using namespace Qx::Kel::Trace;

TEST(SigprocLibrary, ManagersThroughTheExports)
{
    ConfigManagerTesting::TestProfile();
    QX_KEL::uDll library;
    ASSERT_TRUE(library.FindAndLoad("SigprocDeviceConfigManager")) << library.GetErrorText();
    const auto create = reinterpret_cast<CreateDeviceConfigManagerFunction>(library.GetSymbol(kCreateDeviceConfigManager));
    const auto destroy =
        reinterpret_cast<DestroyDeviceConfigManagerFunction>(library.GetSymbol(kDestroyDeviceConfigManager));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    EXPECT_EQ(create(nullptr, nullptr), nullptr);
    destroy(nullptr);

    const char* cpuName = "Core 1/DSP";
    CDeviceConfigManager* writer = create(&cpuName, nullptr);
    ASSERT_NE(writer, nullptr);
    TracePropertyValue value;
    value.number = 3;
    EXPECT_TRUE(writer->SetTraceProperty("Trace Mode", value));
    EXPECT_TRUE(writer->SaveConfiguration("Core 1/DSP-TCfg.txt", kFormattedUncompressed));
    destroy(writer);
    // The library published its settings folder, below the user's profile.
    const std::string folder = QX_KEL::uEnvironment::GetVariable("QX_TRACE_SETTINGS_DIR");
    EXPECT_EQ(folder, (ConfigManagerTesting::TestProfile() / ".QX-trace" / "settings").string());
    EXPECT_EQ(QxTesting::ReadLines(folder + "/Core_1-DSP-TCfg.txt")[0], "Trace Mode = 3");

    CDeviceConfigManager* reader = create(&cpuName, nullptr);
    ASSERT_NE(reader, nullptr);
    value = TracePropertyValue{};
    EXPECT_TRUE(reader->GetProperty("Trace Mode", value));
    EXPECT_EQ(value.number, 3u);
    destroy(reader);
}

}  // namespace
