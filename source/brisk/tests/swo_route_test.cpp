// The core's ITM-over-SWO route of the generic part built in the test
// program, on the simulated path of swo_test_bench.h, recording from a
// pseudo-terminal that stands for the probe's serial port.
#include "trace_route_armv7m4_itm_swo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "EvxPropertyKit.h"
#include "attachable_property.h"
#include "ip_testing/tpiu_model.h"
#include "property_tree_helpers.h"
#include "qx_testing/eventually.h"
#include "swo_receiver.h"
#include "swo_test_bench.h"
#include "target_swo.h"

namespace EvxTrace {
namespace Brisk {
namespace {

using IpTesting::TpiuModel;
using ReferenceCounting::Held;
using TargetOperations::IProperty;

using Testing::kClockText;
using Testing::kFirstSwoAtid;
using Testing::kItmTraceControl;
using Testing::kSwoCore;
using Testing::kSwoReceiver;

// Runs the route and its receiver against the bench's simulated registers and pseudo-terminal. The
// receiver pointer is borrowed from the device and must not be deleted here.
class SwoRoute : public ::testing::Test {
protected:
    // The set-up is done here and not in a constructor because a failed ASSERT in SetUp keeps the
    // test body from running with a null route or receiver.
    void SetUp() override
    {
        ASSERT_TRUE(bench.Ready());
        std::string error;
        route.reset(TraceRouteArmv7mItmSwo_t::Construct(&bench.cells.Device(), kSwoCore, error));
        ASSERT_NE(route, nullptr) << error;
        receiver = dynamic_cast<Trace::SwoReceiver_t*>(bench.cells.Device().GetReceiver(kSwoReceiver, kSwoCore, error));
        ASSERT_NE(receiver, nullptr) << error;
    }

    // Sets receiver options as the host does.
    void SetOptions(std::initializer_list<std::pair<const char*, const char*>> options)
    {
        // The tree is built anew on each call, so only rows shown at that moment can be set. A
        // missing row returns before the refresh, and then none of the call's values take effect.
        Held<IProperty> root{dynamic_cast<IProperty*>(MakePlainProperty("Receiver"))};
        receiver->AddTraceProperties(root.get());
        for (const auto& [name, value] : options) {
            IProperty* property = FindProperty(root.get(), name);
            ASSERT_NE(property, nullptr) << name;
            Held<TargetOperations::IStringProperty>(CastIString(property))->SetValue(value);
        }
        receiver->RefreshTraceProperties(root.get());
    }

    TraceStatus_t Status()
    {
        TraceStatus_t record;
        route->GetStatus(record);
        return record;
    }

    // The bench comes first because the two references below bind to its members, and because the
    // route, declared later, is then destroyed before the device it works on.
    Testing::SwoBench<BriskDevice_t> bench{Testing::MakeDevice(kBriskGenericDeviceId).release()};
    std::unique_ptr<TpiuModel>& unit = bench.unit;
    QxTesting::PtyPair& pty = bench.pty;
    std::unique_ptr<TraceRouteArmv7mItmSwo_t> route;
    Trace::SwoReceiver_t* receiver = nullptr;
};

TEST_F(SwoRoute, RecordsWhatThePortDeliversAndReadsItBackAsSamples)
{
    std::string error;
    ASSERT_TRUE(route->Connect(error)) << error;
    EXPECT_EQ(Status().code, TraceStatusCode::Connected);
    std::string value;
    int32_t type = 0;
    ASSERT_TRUE(route->GetTraceAttribute("Timing Clock Frequency", value, type, error));
    // The value comes from the bench's clock registers, which are set up for 16 MHz; nothing was
    // entered by hand.
    EXPECT_EQ(value, "16000000");

    // Two calls are needed: the prescaler's own row exists only in a tree built after the
    // prescaler has been made manual.
    SetOptions({{"Prescalar", "Manual"}});
    SetOptions({{"", "7"}});
    // Taken before Enable changes the port, to be compared with the settings after Disable.
    const termios original = pty.SlaveSettings();
    ASSERT_TRUE(route->Enable(false, error)) << error;
    TraceStatus_t record = Status();
    EXPECT_EQ(record.code, TraceStatusCode::Recording);
    EXPECT_TRUE(record.canStop);
    // The unit holds the prescaler as entered, so the line runs at 16 MHz / (7 + 1) = 2 MHz.
    EXPECT_EQ(unit->Word(TpiuModel::kAcpr), 7u);
    EXPECT_EQ(unit->Word(TpiuModel::kFfcr) & 3u, 0u) << "formatter bypassed";
    const uint32_t itm = bench.Word(kItmTraceControl);
    // The trace id sits in bits 22:16, so the shift and the 7-bit mask must give 48, the unit's
    // first id.
    EXPECT_EQ((itm >> 16) & 0x7F, kFirstSwoAtid) << std::hex << itm;
    EXPECT_EQ(itm & 1u, 1u) << "ITM enabled";
    const termios recording = pty.SlaveSettings();
    // Eight data bits, no parity, one stop bit and no hardware flow control. Software flow control
    // must be off as well, or the bytes 0x11 and 0x13 in the trace would be taken as control
    // characters.
    EXPECT_EQ(recording.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(recording.c_iflag & (IXON | IXOFF), 0u);

    // Twenty bytes, 0xA0 to 0xB3, fill two samples and half of a third.
    std::string sent(20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<char>(0xA0 + i);
    }
    pty.Send(sent);
    // The bytes reach the file some time after they are sent, so the count is polled. It already
    // includes the half-filled sample: 20 bytes count as 3.
    EXPECT_TRUE(QxTesting::Eventually([&] { return route->DataAvailable() == 3; }));

    ASSERT_TRUE(route->Disable(error)) << error;
    record = Status();
    EXPECT_EQ(record.code, TraceStatusCode::Stopped);
    EXPECT_EQ(record.subCode, 2);
    EXPECT_TRUE(record.dataAvailable);
    EXPECT_EQ(pty.SlaveSettings().c_lflag, original.c_lflag);
    EXPECT_EQ(pty.SlaveSettings().c_cflag, original.c_cflag);

    uint64_t samples[3] = {};
    uint64_t read = 0;
    // Read after Disable, because during a recording the receiver leaves out the newest sample,
    // here the half-filled one. Only the 20 bytes sent are compared.
    ASSERT_TRUE(route->ReadData(0, 3, samples, read, error)) << error;
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(std::memcmp(samples, sent.data(), sent.size()), 0);

    int32_t dataType = 0;
    int32_t dataFormat = 0;
    std::string decoder;
    EXPECT_TRUE(route->GetDspStreamDecoderInfo(dataType, dataFormat, decoder, error));
    EXPECT_EQ(dataType, 2);
    EXPECT_EQ(dataFormat, 5);
    EXPECT_EQ(decoder, "ItmStreamReader");

    ASSERT_TRUE(route->Reset(false, error)) << error;
    EXPECT_EQ(Status().code, 11);
    route->Disconnect();
    EXPECT_EQ(Status().code, TraceStatusCode::Disconnected);
}

TEST_F(SwoRoute, AClockThatCannotBeFoundFailsTheConnectOnlyWhenAutomatic)
{
    // The clock is determined during Connect, so the register has to be changed before it.
    bench.UnknownClock();
    std::string error;
    EXPECT_FALSE(route->Connect(error));
    EXPECT_EQ(error, kClockText);
    EXPECT_FALSE(route->IsConnected());
    // The path was given back: the unit's first ATB id is free again.
    auto* swo = bench.cells.Get<TargetSwo_t>("Swo_0");
    uint32_t atid = 0;
    // Had the failed Connect kept its id, this would not return 48. The id is released again at
    // once so that the Connect below finds the path free.
    ASSERT_TRUE(swo->AllocateAtid(atid, error));
    EXPECT_EQ(atid, kFirstSwoAtid);
    swo->ReleaseAtid(atid);

    // The clock register still names the unknown oscillator, so the Connect that follows can
    // succeed only because the frequency is given by hand.
    SetOptions({{"System Clock", "Manual"}, {"(Frequency in Hz)", "48000000"}});
    error.clear();
    ASSERT_TRUE(route->Connect(error)) << error;
    std::string value;
    int32_t type = 0;
    ASSERT_TRUE(route->GetTraceAttribute("Timing Clock Frequency", value, type, error));
    EXPECT_EQ(value, "48000000");
    ASSERT_TRUE(route->GetTraceAttribute("TargetEndianity", value, type, error));
    EXPECT_EQ(value, "1");
    EXPECT_FALSE(route->GetTraceAttribute("No Such", value, type, error));
    EXPECT_EQ(error, "Unknown attribute");
    route->Disconnect();
}

TEST_F(SwoRoute, AFailedStartLeavesNothingRecording)
{
    std::string error;
    ASSERT_TRUE(route->Connect(error)) << error;
    // The bench lists COM3 only, so port 4 cannot be opened. Connect has already succeeded and the
    // failure shows first at Enable.
    SetOptions({{"COM Port", "4"}});
    EXPECT_FALSE(route->Enable(false, error));
    EXPECT_EQ(Status().code, TraceStatusCode::Error);
    // The receiver's error text is passed on in the route's status, not only in the error
    // argument.
    EXPECT_EQ(Status().text, "Failed to start SWO Trace.");
    route->Disconnect();
}

}  // namespace
}  // namespace Brisk
}  // namespace EvxTrace
