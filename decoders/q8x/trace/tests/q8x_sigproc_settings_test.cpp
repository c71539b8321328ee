// The vector-DSP sample manager over the DSP configuration manager the
// platform binds by name: a trace mode set through it reaches the manager.
#include <gtest/gtest.h>

#include "config_manager_testing/test_profile.h"
#include "cpu_info.h"
#include "decoder_testing/scripted_data_source.h"
#include "device_config_manager.h"
#include "q8x_sample_manager.h"
#include "uDll.h"

namespace {

using namespace Qx::Kel::Trace;

TEST(Q8xSigprocSettings, TraceModeThreeSetThroughTheManagerIsProtocolModeTwo)
{
    ConfigManagerTesting::TestProfile();
    // Declared before the objects made from it, and so still loaded when destroy is called at the
    // end of the test.
    QX_KEL::uDll library;
    ASSERT_TRUE(library.FindAndLoad("SigprocDeviceConfigManager")) << library.GetErrorText();
    const auto create = library.GetFunction<CreateDeviceConfigManagerFunction>(kCreateDeviceConfigManager);
    const auto destroy =
        library.GetFunction<DestroyDeviceConfigManagerFunction>(kDestroyDeviceConfigManager);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    const char* cpuName = "Q8x_0";
    CDeviceConfigManager* config = create(&cpuName, nullptr);
    ASSERT_NE(config, nullptr);
    // Set before the manager receives the configuration. Trace mode 3 is used because its protocol
    // mode, 2, differs both from the number set and from the 0 that a missing trace mode gives.
    EXPECT_TRUE(config->SetTraceProperty("Trace Mode", TracePropertyValue{TracePropertyValue::kNumber, "", 3}));

    DecoderTesting::ScriptedDataSource source;
    CpuInfo cpu;
    cpu.cpuName = cpuName;
    Q8xSampleManager manager;
    manager.Init(nullptr, nullptr, &source, nullptr, nullptr, &cpu, 0);
    manager.SetDeviceConfigManager(config);
    EXPECT_EQ(manager.ProtocolMode(), 2);
    // The object was made inside the library, so it goes back through the library's own destroy
    // function instead of a delete here.
    destroy(config);
}

}  // namespace
