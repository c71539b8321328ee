// The serial-wire receiver over listed simulated ports: the probe and its
// ports, the one instance, the options as properties, the attributes and
// the data file read back as samples.
#include "swo_receiver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "attachable_property.h"
#include "brisk_test_device.h"
#include "property_tree_helpers.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/serial_ports.h"
#include "qx_testing/temporary_folder.h"

namespace EvxTrace {
namespace Trace {
namespace {

using Brisk::Testing::MakeDevice;
using QxTesting::ListedPort;
using QxTesting::ScopedSerialPortList;
using ReferenceCounting::Held;
using TargetOperations::IProperty;

// The device is given one of these texts as its probe connection, and the family word inside it,
// pylnxx or pyll, decides which serial ports a receiver offers.
constexpr const char* kMidRangeProbe = "emu-pylnxx-usb";
constexpr const char* kLowCostProbe = "emu-pyll-usb";
constexpr const char* kCpu = "Armv7m4_0";

// Deleting the receiver is also what lets the process create another one, so a test that drops its
// pointer makes room for the next Construct.
struct ReceiverDeleter {
    void operator()(SwoReceiver_t* receiver) const { delete receiver; }
};
using ReceiverPtr = std::unique_ptr<SwoReceiver_t, ReceiverDeleter>;

class SwoReceiverTest : public ::testing::Test {
protected:
    // The probe text has to be on the device before Make is called, because Construct refuses a
    // probe it does not support. The data folder is created here so that tests can write data
    // files into it themselves.
    SwoReceiverTest()
    {
        environment.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
        std::filesystem::create_directories(folder.Path() / "data");
        device->SetProbeConnection(kMidRangeProbe, "");
    }

    // A refused construction leaves as a std::runtime_error and its text is dropped here, so tests
    // that check the text call Construct directly.
    ReceiverPtr Make(const std::string& cpu = kCpu)
    {
        std::string error;
        return ReceiverPtr(SwoReceiver_t::Construct(device.get(), cpu, error));
    }

    // With the default CPU this gives data/swotrace_Armv7m4_0.bin under the temporary folder. It
    // must match the name the receiver builds, since tests write to this path and read back
    // through the receiver.
    std::string DataFile(const std::string& cpu = kCpu) const
    {
        return (folder.Path() / "data" / ("swotrace_" + cpu + ".bin")).string();
    }

    // The receiver's options as the host sees them.
    static Held<IProperty> Properties(SwoReceiver_t& receiver)
    {
        // The tree is a snapshot of the options at the time of the call. Edits to it reach the
        // receiver only through RefreshTraceProperties, and a changed option or a newly shown row
        // is seen only in a tree built afterwards.
        Held<IProperty> root{dynamic_cast<IProperty*>(MakePlainProperty("Receiver"))};
        receiver.AddTraceProperties(root.get());
        return root;
    }

    static std::vector<std::string> AllowedValues(IProperty* property)
    {
        const Held<TargetOperations::IStringProperty> text{CastIString(property)};
        // The count sizes the array that the second call fills with pointers. They are copied into
        // strings while the held property is still alive, so the result does not depend on its
        // lifetime.
        std::vector<const char*> values(text->GetNumAllowedValues());
        text->GetAllowedValues(values.data());
        return std::vector<std::string>(values.begin(), values.end());
    }

    static void Set(IProperty* root, const char* name, const char* value)
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on. SetValue takes
        // text that is no number too; such text is sorted out later, at the refresh.
        IProperty* property = FindProperty(root, name);
        ASSERT_NE(property, nullptr) << name;
        ASSERT_TRUE(Held<TargetOperations::IStringProperty>(CastIString(property))->SetValue(value));
    }

    static std::string Attribute(SwoReceiver_t& receiver, const char* name)
    {
        std::string value, error;
        int32_t type = 0;
        EXPECT_TRUE(receiver.GetTraceAttribute(name, value, type, error)) << name;
        // Attributes come back as text even when they are numbers, such as "48000000", and each
        // one read through this helper must report the same type.
        EXPECT_EQ(type, 6);
        return value;
    }

    // Members are destroyed in reverse order, so the device, with any receiver it made, goes
    // before the environment is put back and the folder is removed.
    QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    SocTesting::DevicePtr<Brisk::BriskDevice_t> device = MakeDevice(Brisk::kBriskGenericDeviceId);
    // The mid-range ports are listed as 12, 3, 7 on purpose, so that a sorted result cannot come
    // from the listing order. The modem belongs to neither family and must not be offered.
    ScopedSerialPortList ports{{{12, "PYLNxx Serial Port (COM12)", "sim:"},
                                {3, "PYLNxx User CDC Serial Port (COM3)", "sim:"},
                                {7, "PYLNxx Serial Port (COM7)", "sim:"},
                                {9, "PYLL Class Auxiliary Data Port (COM9)", "sim:"},
                                {2, "Modem (COM2)", "sim:"}}};
};

TEST_F(SwoReceiverTest, TheProbeTextChoosesThePortsOfItsFamily)
{
    struct Case {
        const char* probe;
        std::vector<std::string> ports;
        const char* port;
    };
    // The ports are expected in numeric order, 3, 7, 12, where sorting as text would put 12 before
    // 3. The lowest number of the family is the one selected at the start.
    for (const Case& test : {Case{kMidRangeProbe, {"", "3", "7", "12"}, "3"},
                             // The mid-range word is looked for first.
                             Case{"pyll pylnxx", {"", "3", "7", "12"}, "3"},
                             Case{kLowCostProbe, {"", "9"}, "9"}}) {
        device->SetProbeConnection(test.probe, "");
        // The receiver lives for one pass of the loop only; were it kept, the next Make would be
        // refused because one already exists.
        ReceiverPtr receiver = Make();
        ASSERT_NE(receiver, nullptr);
        const Held<IProperty> root = Properties(*receiver);
        IProperty* comPort = FindProperty(root.get(), "COM Port");
        ASSERT_NE(comPort, nullptr);
        EXPECT_EQ(AllowedValues(comPort), test.ports) << test.probe;
        EXPECT_STREQ(GetStringProperty(root.get(), "COM Port"), test.port) << test.probe;
    }
}

TEST_F(SwoReceiverTest, CreationRefusals)
{
    struct Case {
        const char* probe;
        std::vector<ListedPort> ports;
        const char* cpu;
        const char* error;
    };
    // The first case lists no ports and still gets the probe's error, so the probe is checked
    // before the ports. The second lists a port, but of the other family, which counts as none.
    // The last two have a fitting probe and port, leaving the CPU name as the only reason to
    // refuse.
    for (const Case& test : {
             Case{"emu-other-usb",
                  {},
                  kCpu,
                  "Failed to create SWO Receiver: SWO trace is not supported by the Debug Probe. Please use an PYLL "
                  "or PYLNxx Debug Probe."},
             Case{kLowCostProbe,
                  {{3, "PYLNxx Serial Port (COM3)", "sim:"}},
                  kCpu,
                  "Failed to create SWO Receiver: SWO Receiver not found. No valid COM ports were detected."},
             Case{kMidRangeProbe, {{3, "PYLNxx Serial Port (COM3)", "sim:"}}, "",
                  "Failed to create SWO Receiver: invalid CPU name"},
             Case{kMidRangeProbe, {{3, "PYLNxx Serial Port (COM3)", "sim:"}}, "..",
                  "Failed to create SWO Receiver: invalid CPU name"},
         }) {
        // This listing stands in for the fixture's during one pass. The Make after the loop relies
        // on the fixture's ports being back and on the mid-range probe text left by the last case.
        ScopedSerialPortList list(test.ports);
        device->SetProbeConnection(test.probe, "");
        std::string error;
        EXPECT_THROW(SwoReceiver_t::Construct(device.get(), test.cpu, error), std::runtime_error);
        EXPECT_EQ(error, test.error);
    }
    // None of them was kept as the process's receiver.
    EXPECT_NE(Make(), nullptr);
}

TEST_F(SwoReceiverTest, OneReceiverPerProcessUntilItIsDeleted)
{
    ReceiverPtr first = Make();
    std::string error;
    EXPECT_THROW(SwoReceiver_t::Construct(device.get(), kCpu, error), std::runtime_error);
    EXPECT_EQ(error, "SWO Receiver already exists and another instance cannot be created.");
    // The first goes on working.
    EXPECT_EQ(Attribute(*first, "Timing Clock Frequency"), "0");
    // The old receiver has to be gone before the new one is constructed. Assigning Make() straight
    // to the pointer would construct first and delete afterwards, and so be refused.
    first.reset();
    EXPECT_NE(Make(), nullptr);
}

// The device deletes the receiver it made, so that the next device of the
// process makes its own.
TEST_F(SwoReceiverTest, TheReceiverGoesWithItsDevice)
{
    std::string error;
    // The device keeps ownership of this receiver, so it must not be put into a ReceiverPtr. Here
    // a refusal comes back as null with a text, not as an exception.
    ASSERT_NE(device->CreateReceiver("SWO Trace", kCpu, error), nullptr) << error;
    EXPECT_EQ(device->CreateReceiver("SWO Trace", kCpu, error), nullptr);
    EXPECT_EQ(error,
              "Exception when creating receiver: SWO Receiver already exists and another instance cannot be created.");
    // A receiver already exists at this point, yet the error is about the name, so the name is
    // checked before any construction is tried.
    EXPECT_EQ(device->CreateReceiver("ETB", kCpu, error), nullptr);
    EXPECT_EQ(error, "Receiver is not supported on this device");

    // The new device is made before the old one is dropped, which works because making a device
    // creates no receiver. It starts without the fixture's probe text, so that is set again.
    device = MakeDevice(Brisk::kBriskGenericDeviceId);
    device->SetProbeConnection(kMidRangeProbe, "");
    error.clear();
    EXPECT_NE(device->CreateReceiver("SWO Trace", kCpu, error), nullptr) << error;
}

TEST_F(SwoReceiverTest, OptionsAsPropertiesAndBack)
{
    ReceiverPtr receiver = Make();
    // While the clock is automatic, the frequency row shows this measured value.
    receiver->SetSWOSystemClockFrequency(16000000);
    Held<IProperty> root = Properties(*receiver);
    EXPECT_STREQ(GetStringProperty(root.get(), "Encoding Type"), "");
    EXPECT_STREQ(GetStringProperty(root.get(), "System Clock"), "Auto");
    EXPECT_STREQ(GetStringProperty(root.get(), "(Frequency in Hz)"), "16000000");
    EXPECT_STREQ(GetStringProperty(root.get(), "Prescalar"), "Auto");
    // The prescaler's own row is not shown while it is automatic.
    EXPECT_EQ(FindProperty(root.get(), ""), nullptr);
    EXPECT_EQ(AllowedValues(FindProperty(root.get(), "System Clock")), (std::vector<std::string>{"Auto", "Manual"}));

    Set(root.get(), "System Clock", "Manual");
    Set(root.get(), "(Frequency in Hz)", "48000000");
    Set(root.get(), "Prescalar", "Manual");
    Set(root.get(), "COM Port", "7");
    // Nothing set above has reached the receiver before this call.
    receiver->RefreshTraceProperties(root.get());
    EXPECT_FALSE(receiver->IsSystemClockAuto());
    EXPECT_EQ(Attribute(*receiver, "Timing Clock Frequency"), "48000000");

    // The prescaler's row appears only now, in a tree built after the switch to manual, and it
    // starts from 0.
    root = Properties(*receiver);
    EXPECT_STREQ(GetStringProperty(root.get(), "COM Port"), "7");
    EXPECT_STREQ(GetStringProperty(root.get(), ""), "0");
    Set(root.get(), "", "23");
    receiver->RefreshTraceProperties(root.get());
    uint32_t prescaler = 0;
    receiver->GetSWOSystemClockPrescalar(prescaler);
    EXPECT_EQ(prescaler, 23u);
    // The divider is the prescaler plus one: 48000000 / (23 + 1) = 2000000.
    EXPECT_EQ(Attribute(*receiver, "Trace Data Frequency"), "2000000.000000");

    // A text that is no number keeps each number option as it was.
    for (const char* name : {"", "(Frequency in Hz)", "COM Port"}) {
        Set(root.get(), name, "fast");
    }
    receiver->RefreshTraceProperties(root.get());
    receiver->GetSWOSystemClockPrescalar(prescaler);
    EXPECT_EQ(prescaler, 23u);
    EXPECT_EQ(Attribute(*receiver, "Timing Clock Frequency"), "48000000");
    // The old tree still holds the text "fast", so a new one is needed to see what the receiver
    // kept.
    root = Properties(*receiver);
    EXPECT_STREQ(GetStringProperty(root.get(), "COM Port"), "7");

    // A measured clock is kept apart from the one entered by hand.
    receiver->SetSWOSystemClockFrequency(8000000);
    EXPECT_EQ(Attribute(*receiver, "Timing Clock Frequency"), "48000000");

    std::string value, error;
    int32_t type = 0;
    // Reading an unknown name fails with a text, while writing one is accepted.
    EXPECT_FALSE(receiver->GetTraceAttribute("Buffer Size", value, type, error));
    EXPECT_EQ(error, "Unknown attribute");
    EXPECT_TRUE(receiver->SetTraceAttribute("Anything", "1", error));
}

TEST_F(SwoReceiverTest, TheDataFileReadsAsSamplesWithAShortLastOne)
{
    ReceiverPtr receiver = Make("Brisk/Armv7m4_0");
    // Seventeen bytes make two full samples of 8 bytes and a third with a single byte. The values
    // run from 0x10 to 0x20, all different, so a shifted byte would show.
    std::string bytes(17, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(0x10 + i);
    }
    // A path separator in the CPU name stays inside the data folder.
    QxTesting::WriteFile(DataFile("Brisk-Armv7m4_0"), bytes);

    uint64_t samples = 0;
    std::string error;
    ASSERT_TRUE(receiver->AvailableData(samples, error));
    // A partial sample counts as one: 17 bytes round up to 3.
    EXPECT_EQ(samples, 3u);
    uint64_t buffer[5];
    // The buffer starts out non-zero so that the zeros checked below must have been written by
    // ReadData.
    std::memset(buffer, 0xAA, sizeof buffer);
    uint64_t read = 0;
    // Asking for more samples than there are is no error; the count read says how many were
    // delivered.
    ASSERT_TRUE(receiver->ReadData(0, 5, buffer, read, error)) << error;
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(std::memcmp(buffer, bytes.data(), bytes.size()), 0);
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(buffer);
    // Bytes 17 to 23 pad the short third sample, and bytes 24 to 39 are the two samples asked for
    // but not there. Both parts must be zero.
    for (std::size_t i = bytes.size(); i < sizeof buffer; ++i) {
        EXPECT_EQ(raw[i], 0) << i;
    }

    // The start is counted in samples, not bytes, so sample 1 begins at byte 8.
    ASSERT_TRUE(receiver->ReadData(1, 1, buffer, read, error));
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 8, 8), 0);
    // With 3 samples the valid starts are 0 to 2; a start equal to the count is already out of
    // range.
    EXPECT_FALSE(receiver->ReadData(3, 1, buffer, read, error));
    EXPECT_EQ(error, "Read data start sample out of range.");
}

TEST_F(SwoReceiverTest, WhileRecordingTheNewestSampleIsLeftOut)
{
    ReceiverPtr receiver = Make();
    receiver->SetSWOSystemClockFrequency(48000000);
    std::string error;
    ASSERT_EQ(receiver->StartRecording(error), 0) << error;
    {
        // Append mode keeps whatever the recording has put in the file. The inner block closes the
        // stream, so all 24 bytes, three samples, are in the file before the first read.
        std::ofstream file(DataFile(), std::ios::binary | std::ios::app);
        file << std::string(24, 'x');
    }
    uint64_t buffer[2] = {};
    uint64_t read = 0;
    // Sample 2 is the newest of samples 0 to 2, so during the recording the readable count is 2
    // and this start is refused. The same read succeeds once the recording is stopped.
    EXPECT_FALSE(receiver->ReadData(2, 1, buffer, read, error));
    EXPECT_EQ(error, "Read data start sample out of range.");
    EXPECT_TRUE(receiver->ReadData(0, 2, buffer, read, error));
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(receiver->StopRecording(error), 0);
    EXPECT_TRUE(receiver->ReadData(2, 1, buffer, read, error)) << error;
}

TEST_F(SwoReceiverTest, StartFailuresLeaveTheReceiverIdle)
{
    ReceiverPtr receiver = Make();
    std::string error;
    // Nothing to stop.
    EXPECT_EQ(receiver->StopRecording(error), 0);

    Held<IProperty> root = Properties(*receiver);
    // No frequency has been entered or measured, so the manual clock stands at 0 Hz and the start
    // is refused.
    Set(root.get(), "System Clock", "Manual");
    receiver->RefreshTraceProperties(root.get());
    EXPECT_EQ(receiver->StartRecording(error), -1);
    EXPECT_EQ(error, "Failed to start SWO Trace. The System Clock was set to 0 Hz");

    Set(root.get(), "(Frequency in Hz)", "48000000");
    Set(root.get(), "COM Port", "5");
    receiver->RefreshTraceProperties(root.get());
    // The listing must be in place before the start, which uses the port. This port opens but
    // refuses its settings; the receiver reports only its general text, not the collector's more
    // exact one.
    ScopedSerialPortList failing({{5, "PYLNxx Serial Port (COM5)", "sim:fail=set"}});
    error.clear();
    EXPECT_EQ(receiver->StartRecording(error), -1);
    EXPECT_EQ(error, "Failed to start SWO Trace.");
    // The failed start left no recording behind, so stopping again has nothing to do and succeeds.
    EXPECT_EQ(receiver->StopRecording(error), 0);

    // A missing data file.
    uint64_t samples = 7;
    // The count was preset to 7 to show that it is set to 0 on failure too, not left as it was.
    EXPECT_FALSE(receiver->AvailableData(samples, error));
    EXPECT_EQ(error, "Could not open SWO binary file.");
    EXPECT_EQ(samples, 0u);
    uint64_t buffer[1];
    uint64_t read = 0;
    EXPECT_FALSE(receiver->ReadData(0, 1, buffer, read, error));
}

}  // namespace
}  // namespace Trace
}  // namespace EvxTrace
