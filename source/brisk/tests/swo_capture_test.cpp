// A host's recording of the generic part's core over serial-wire output: the
// platform library qx_evxt_brisk loaded by name, its device of the generic
// part driven through the device interface alone, on the simulated path of
// swo_test_bench.h; the probe's serial port is a pseudo-terminal that the
// receiver finds in the listed ports. The port's settings are read with the
// system's stty, as another program sees them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

#include "EvxPropertyKit.h"
#include "attachable_property.h"
#include "device_platform.h"
#include "ip_testing/tpiu_model.h"
#include "property_tree_helpers.h"
#include "qx_testing/eventually.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/run_program.h"
#include "soc_testing/platform_devices.h"
#include "swo_test_bench.h"
#include "trace_route_platform.h"

namespace EvxTrace {
namespace Brisk {
namespace {

using IpTesting::TpiuModel;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using Testing::kClockText;
using Testing::kFirstSwoAtid;
using Testing::kItmTraceControl;
using Testing::kSwoCoreProcessor;
using Testing::kSwoReceiver;

using Bench = Testing::SwoBench<IDevicePlatform_t>;

// The generic part's device from the library, as the session takes it.
IDevicePlatform_t* LibraryDevice()
{
    std::string error;
    const SocTesting::GetDevice_t getDevice = SocTesting::BindGetDevice("qx_evxt_brisk", error);
    return getDevice != nullptr ? getDevice(Testing::GenericPartCells::kDeviceName, static_cast<int>(kBriskGenericDeviceId))
                                : nullptr;
}

// The words of `stty -a` on the port.
std::string PortSettings(const std::string& path)
{
    const QxTesting::ProgramRun run = QxTesting::RunProgram("stty -F '" + path + "' -a");
    return run.exitStatus == 0 ? run.output : "stty failed: " + run.errors;
}

bool HasSetting(const std::string& settings, const std::string& word)
{
    std::istringstream words(settings);
    for (std::string each; words >> each;) {
        if (each == word || each == word + ";") {
            return true;
        }
    }
    return false;
}

class SwoCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(bench.Ready());
    }

    IDevicePlatform_t& Device() { return bench.cells.Device(); }

    TraceRoutePlatform_t* Route()
    {
        std::string error;
        TraceRoutePlatform_t* route = Device().GetTraceRoute(kSwoCoreProcessor, kSwoReceiver, error);
        EXPECT_NE(route, nullptr) << error;
        return route;
    }

    TraceStatus_t Status()
    {
        TraceStatus_t record;
        if (TraceRoutePlatform_t* route = Route()) {
            route->GetStatus(record);
        }
        return record;
    }

    // Sets receiver options as the host does: the route builds the options
    // under the host's "Receiver" property, the host edits them and hands
    // them back.
    void SetOptions(std::initializer_list<std::pair<const char*, const char*>> options)
    {
        TraceRoutePlatform_t* route = Route();
        ASSERT_NE(route, nullptr);
        Held<IProperty> root{dynamic_cast<IProperty*>(MakePlainProperty("Receiver"))};
        ASSERT_TRUE(route->UpdateReceiverProperties(root.get()));
        for (const auto& [name, value] : options) {
            IProperty* property = FindProperty(root.get(), name);
            ASSERT_NE(property, nullptr) << name;
            Held<TargetOperations::IStringProperty>(CastIString(property))->SetValue(value);
        }
        route->UpdateReceiverProperties(root.get());
    }

    std::string Attribute(const char* name)
    {
        std::string value;
        std::string error;
        int32_t type = 0;
        EXPECT_TRUE(Device().GetTraceAttribute(kSwoCoreProcessor, kSwoReceiver, name, value, type, error)) << error;
        return value;
    }

    IDevicePlatform_t* device = LibraryDevice();
    Bench bench{device};
};

TEST_F(SwoCapture, RecordsThePortsBytesAndReadsThemBackAsSamples)
{
    const std::string original = PortSettings(bench.pty.SlavePath());
    ASSERT_EQ(original.rfind("stty failed", 0), std::string::npos) << original;
    std::string error;
    ASSERT_TRUE(Device().ConnectTrace(kSwoCoreProcessor, kSwoReceiver, error)) << error;
    EXPECT_EQ(Status().code, TraceStatusCode::Connected);
    const uint32_t itm = Bench::Word(kItmTraceControl);
    EXPECT_EQ((itm >> 16) & 0x7F, kFirstSwoAtid) << std::hex << itm;
    EXPECT_EQ(Attribute("Timing Clock Frequency"), "16000000");

    SetOptions({{"Prescalar", "Manual"}});
    SetOptions({{"", "7"}});
    ASSERT_TRUE(Device().StartTrace(kSwoCoreProcessor, kSwoReceiver, error)) << error;
    EXPECT_EQ(Status().code, TraceStatusCode::Recording);
    EXPECT_EQ(bench.unit->Word(TpiuModel::kAcpr), 7u);
    EXPECT_EQ(bench.unit->Word(TpiuModel::kFfcr) & 3u, 0u) << "formatter bypassed";
    EXPECT_EQ(Bench::Word(kItmTraceControl) & 1u, 1u) << "ITM enabled";

    // Raw 8N1 without flow control, as another program sees the port.
    const std::string recording = PortSettings(bench.pty.SlavePath());
    EXPECT_NE(recording, original);
    for (const char* setting : {"cs8", "-parenb", "-cstopb", "-crtscts", "-ixon", "-ixoff", "-icanon", "-echo",
                                "-opost", "-isig"}) {
        EXPECT_TRUE(HasSetting(recording, setting)) << setting << " in\n" << recording;
    }

    std::string sent(20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<char>(0xA0 + i);
    }
    bench.pty.Send(sent);
    EXPECT_TRUE(
        QxTesting::Eventually([&] { return Device().AvailableTraceData(kSwoCoreProcessor, kSwoReceiver, error) == 3; }));

    ASSERT_TRUE(Device().StopTrace(kSwoCoreProcessor, kSwoReceiver, error)) << error;
    const TraceStatus_t stopped = Status();
    EXPECT_EQ(stopped.code, TraceStatusCode::Stopped);
    EXPECT_EQ(stopped.subCode, 2);
    EXPECT_TRUE(stopped.dataAvailable);
    EXPECT_EQ(PortSettings(bench.pty.SlavePath()), original);

    uint64_t samples[3] = {};
    uint64_t read = 0;
    ASSERT_TRUE(Device().ReadTraceData(kSwoCoreProcessor, kSwoReceiver, 0, 3, samples, read, error)) << error;
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(std::memcmp(samples, sent.data(), sent.size()), 0);

    int32_t dataType = 0;
    int32_t dataFormat = 0;
    std::string decoder;
    EXPECT_TRUE(
        Device().GetDspStreamDecoderInfo(kSwoCoreProcessor, kSwoReceiver, dataType, dataFormat, decoder, error));
    EXPECT_EQ(dataType, 2);
    EXPECT_EQ(dataFormat, 5);
    EXPECT_EQ(decoder, "ItmStreamReader");

    ASSERT_TRUE(Device().ResetTrace(kSwoCoreProcessor, kSwoReceiver, false, error)) << error;
    EXPECT_EQ(Status().code, 11);
    ASSERT_TRUE(Device().DisconnectTrace(kSwoCoreProcessor, kSwoReceiver, error)) << error;
    EXPECT_EQ(Status().code, TraceStatusCode::Disconnected);
}

// A connect that fails on the clock gives the serial-wire unit's first ATB id
// back: the manual clock's connect takes it.
TEST_F(SwoCapture, AClockThatCannotBeFoundFailsTheConnectOnlyWhenAutomatic)
{
    Bench::UnknownClock();
    std::string error;
    EXPECT_FALSE(Device().ConnectTrace(kSwoCoreProcessor, kSwoReceiver, error));
    EXPECT_EQ(error, kClockText);
    ASSERT_NE(Route(), nullptr);
    EXPECT_FALSE(Route()->IsConnected());

    SetOptions({{"System Clock", "Manual"}, {"(Frequency in Hz)", "48000000"}});
    error.clear();
    ASSERT_TRUE(Device().ConnectTrace(kSwoCoreProcessor, kSwoReceiver, error)) << error;
    EXPECT_EQ((Bench::Word(kItmTraceControl) >> 16) & 0x7F, kFirstSwoAtid);
    EXPECT_EQ(Attribute("Timing Clock Frequency"), "48000000");
    EXPECT_TRUE(Device().DisconnectTrace(kSwoCoreProcessor, kSwoReceiver, error)) << error;
}

// A host that ends through exit() while it holds the device with the route
// connected and its status thread running: the statics of the library and
// of the simulation are destroyed with it, and the process must end with
// status 0.
TEST(SwoCaptureHost, AHostThatExitsHoldingAConnectedRouteEndsWithStatusZero)
{
    QxTesting::InFreshProcess([] {
        using QxTesting::ChildRequire;
        IDevicePlatform_t* device = LibraryDevice();
        ChildRequire(device != nullptr, "the library's device");
        // Kept until the process ends, as a host keeps it.
        static Bench& bench = *new Bench(device);
        ChildRequire(bench.Ready(), "the simulated path");
        std::string error;
        ChildRequire(bench.cells.Device().ConnectTrace(kSwoCoreProcessor, kSwoReceiver, error),
                     "the route connects: " + error);
    });
}

}  // namespace
}  // namespace Brisk
}  // namespace EvxTrace
