// The test platform library driven as the session drives a platform library:
// bound by name, its device used only through the device interface.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "device_platform.h"
#include "qx_testing/in_child_process.h"
#include "recording_listener.h"
#include "test_soc_fixture.h"
#include "uDll.h"

namespace EvxTrace {
namespace TestSoc {
namespace {

using QxTesting::ChildRequire;

using GetDevice_t = IDevicePlatform_t* (*)(const std::string& deviceName, int deviceId);
using CallLog_t = const char* (*)();

constexpr const char* kCpu = "Board/Cortex-A53 #0";
constexpr const char* kReceiver = "Vanta Trace";

// The processors of the debug session: global name, processor id, instance,
// base address, trace id.
const struct {
    const char* name;
    uint32_t processorId;
    int32_t instance;
    uint64_t baseAddress;
    uint32_t traceId;
} kProcessors[] = {
    {kCpu, 0x41000400, 0, 0x80010000, 0x10},
    {"Board/Cortex-A53 #1", 0x41000400, 1, 0, 0},
    {"Board/DSP", (5u << 22) | (3u << 10), 0, 0, 0},
    {"Board/STM", 0x0E000000, 0, 0, 0},
};

TEST(TestSocLibrary, SessionDrivesTraceThroughTheDeviceInterface)
{
    InFreshProcessWithPlatformLog([](const std::string& logFile) {
        QX_KEL::uDll library;
        ChildRequire(library.FindAndLoad("qx_evxt_testsoc"), library.GetErrorText());
        const auto getDevice = library.GetFunction<GetDevice_t>("GetDevice");
        const auto callLog = library.GetFunction<CallLog_t>("TestSoc_CallLog");
        ChildRequire(getDevice != nullptr && callLog != nullptr, "the exports are bound");
        IDevicePlatform_t* device = getDevice("TestSoc", 0x0B81A02F);
        ChildRequire(device != nullptr, "a device");

        for (const auto& processor : kProcessors) {
            device->RegisterGlobalComponent(processor.name, processor.processorId, processor.instance,
                                            processor.baseAddress, processor.traceId);
        }
        ChildRequire(device->GetLocalName(kCpu) == "ArmCore_0" && device->GetLocalName("Board/DSP") == "Q5x_0" &&
                         device->GetLocalName("Board/STM") == "SystemStm",
                     "every processor is mapped");
        device->SetProbeConnection("pyl_probe", "USB0");
        device->SetJtagMode("SWD");
        RecordingListener_t listener;
        device->SetChannelServer(&listener);

        std::string error;
        ChildRequire(device->ConnectTrace(kCpu, kReceiver, error), "connect: " + error);
        ChildRequire(device->StartTrace(kCpu, kReceiver, error), "start: " + error);
        const uint64_t available = device->AvailableTraceData(kCpu, kReceiver, error);
        ChildRequire(available == 4, "four samples");
        uint64_t samples[4] = {};
        uint64_t samplesRead = 0;
        ChildRequire(device->ReadTraceData(kCpu, kReceiver, 0, available, samples, samplesRead, error) &&
                         samplesRead == 4 && samples[3] == 3,
                     "read: " + error);
        ChildRequire(device->StopTrace(kCpu, kReceiver, error), "stop: " + error);
        ChildRequire(device->DisconnectTrace(kCpu, kReceiver, error), "disconnect: " + error);
        device->SetChannelServer(nullptr);
        device->Release();

        std::string changes;
        for (const RecordingListener_t::Change& change : listener.Changes()) {
            ChildRequire(change.cpuName == kCpu && change.receiverName == kReceiver &&
                             change.thread != std::this_thread::get_id(),
                         "status under the global name, from the route's thread");
            changes += std::to_string(change.code) + " ";
        }
        ChildRequire(changes == "1 8 7 10 ", "connected, recording, stopped, disconnected: " + changes);

        const std::string calls = callLog();
        const std::string route = "route ArmCore_0/Vanta Trace ";
        for (const std::string& expected :
             {route + "Connect", route + "Enable 1", route + "DataAvailable", route + "ReadData 0 4",
              route + "Disable", route + "Disconnect", route + "destroyed", std::string("target ArmCore_0 destroyed")}) {
            ChildRequire(calls.find(expected + "\n") != std::string::npos, "the fakes saw " + expected);
        }
        ChildRequire(calls.find(route + "destroyed") < calls.find("target Q5x_0 destroyed"), "routes go first");

        for (const char* message :
             {"Mapping Board/Cortex-A53 #0 to local component", "Found a match using base address : ArmCore_0.",
              "Found a match using instance number : SystemStm.", "Found a match using family/subfamily : Q5x_0.",
              "Destroying device TestSoc"}) {
            ChildRequire(LogShows(logFile, message), std::string("the platform log shows ") + message);
        }
        ChildRequire(QxTesting::ReadFile(logFile).find("  Returning trace route 0x") != std::string::npos,
                     "the platform log shows the route");
    });
}

}  // namespace
}  // namespace TestSoc
}  // namespace EvxTrace
