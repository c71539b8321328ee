// The device's receivers: "Vanta Trace" on the plug-in stand-in, any other
// name refused.
#include <gtest/gtest.h>

#include <string>

#include "VantaRcvrTesting.h"
#include "corvane3_test_device.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "trace_receiver_vanta.h"
#include "trace_testing/vanta_receiver_install.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

TEST(Corvane3Receiver, VantaTraceIsTheOnlyReceiver)
{
    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder libraryFolder;
    // The variable and the installed plug-in have to name the same folder, and both are in place
    // before the device is asked for a receiver.
    environment.Set("LUMEN_BIN", libraryFolder.Path().string());
    ASSERT_TRUE(TraceTesting::InstallVantaReceiver(libraryFolder.Path()));
    VantaRcvrTesting::Reset();

    const auto device = Testing::MakeDevice(kVell2DeviceId);
    std::string error;
    Trace::Receiver_t* receiver = device->GetReceiver("Vanta Trace", "Armv8a_0", error);
    ASSERT_NE(receiver, nullptr) << error;
    auto* vanta = dynamic_cast<Trace::VantaReceiver_t*>(receiver);
    ASSERT_NE(vanta, nullptr);
    EXPECT_EQ(vanta->GetOwningDevice(), device.get());
    EXPECT_NE(vanta->GetReceiverObject(), nullptr);
    EXPECT_EQ(VantaRcvrTesting::ReceiverCount(), 1u);
    // Another core gets the same pointer: the receiver belongs to the device and is shared by its
    // cores.
    EXPECT_EQ(device->GetReceiver("Vanta Trace", "Armv8a_1", error), receiver);

    // Emptied so that the text compared below can only come from the refused call.
    error.clear();
    EXPECT_EQ(device->GetReceiver("ETB", "Armv8a_0", error), nullptr);
    EXPECT_EQ(error, "Receiver is not supported on this device");
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
