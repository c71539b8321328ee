// The user's road to a trace operation: the live session of the simulated
// vell2 board from the installation's target configuration, as user_road
// connects it, and CaptureOperationServer loaded by name for one of its
// cores, over the installed PipeFactory and receiver database. On the Arm
// core the operation sets up the on-chip buffer, which records the core's
// program as user_road records it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "EvxPropertyKitTesting.h"
#include "HostTarget.h"
#include "TargetOperationsHost.h"
#include "host_testing/arm_loop.h"
#include "channel_server.h"
#include "cpu_descriptor.h"
#include "etb_options.h"
#include "fmtr_in.h"
#include "host_testing/host_rows.h"
#include "host_testing/installation.h"
#include "host_testing/test_target.h"
#include "lumenToolsError.h"
#include "pipe_factory.h"
#include "platform/held_library.h"
#include "property_tree_helpers.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_names.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "session_testing/session_library.h"
#include "session_testing/trace_header_writer.h"

namespace {

using ReferenceCounting::Held;
using TargetOperations::IOperationServer;
using Texts = std::vector<std::string>;

// The session, the channel server and the test target all take this one name. The settings files
// spell it in two ways: as it stands in TraceCntrl.ini ("vell2/Armv8a_0=None"), and with "-" for
// "/" in the options file's name.
constexpr const char* kCore = "vell2/Armv8a_0";

// GoogleTest owns and deletes the registered environment, so this pointer must never be deleted
// here; it is kept because the tests read the installation's home folder through it.
auto* const kInstallation = static_cast<HostTesting::Installation*>(::testing::AddGlobalTestEnvironment(
    new HostTesting::Installation(QX_BIN_DIR, {{"WKB_CONNECTION_FILE", QX_BIN_DIR "/targets/vell2.xml"}},
                                  {"TRACE_FORCE_TOS_CPU"})));

using GetCaptureOperationServerFunction = IOperationServer* (*)(IOperationServer**, TargetOperations::IHostTarget*,
                                                                void (*)(IOperationServer*));

// The property at the path of names from the tree's root down, a level at a
// time; null when a level has no match. Borrowed from the tree.
TargetOperations::IProperty* PropertyAt(TargetOperations::IProperty* root, const Texts& path)
{
    // An empty path gives the root itself.
    TargetOperations::IProperty* found = root;
    for (const std::string& name : path) {
        TargetOperations::IProperty* next = nullptr;
        // The loop's holders drop their references when it ends, so the pointer kept in next stays
        // good only through the tree's own hold on the child. The first child of a name wins;
        // later ones of the same name are passed over.
        for (const Held<TargetOperations::IProperty>& child : EvxTrace::SubPropertiesOf(*found)) {
            if (next == nullptr && name == child->GetName()) {
                next = child.get();
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        found = next;
    }
    return found;
}

// A property's value as an options file holds it: "1" or "0", or the text.
std::string FileText(TargetOperations::IProperty* property)
{
    // The order of the casts decides the form: a flag that is false gives "0", never its text. A
    // property of neither kind gives "(no value)", so a comparison with the file fails with
    // something readable.
    if (const Held<TargetOperations::IBooleanProperty> flag{CastIBoolean(property)}) {
        return flag->GetValue() ? "1" : "0";
    }
    if (const Held<TargetOperations::IStringProperty> text{CastIString(property)}) {
        return text->GetValue();
    }
    return "(no value)";
}

// The host's edit of the operation's tree, handed back.
void Edit(TargetOperations::IOperation& operation, const std::function<void(TargetOperations::IProperty*)>& edit)
{
    TargetOperations::IProperty* tree = nullptr;
    operation.GetProperties(&tree);
    // Held before the edit runs, so the tree's reference is released on each way out.
    const Held<TargetOperations::IProperty> held(tree);
    // An ASSERT that fails inside the edit returns from the edit alone: the tree is still handed
    // back below, and the test goes on with the failure recorded.
    edit(tree);
    operation.SetProperties(&tree, 1);
}

// The receivers the installed channel server lists, in its order.
Texts InstalledReceivers()
{
    // Declared first so that the library outlasts the factory and the channel server made from its
    // code.
    const Platform::HeldLibrary library(Qx::Kel::Trace::kPipeFactoryLibrary, "PipeFactory");
    Qx::Kel::Trace::CPipeFactory* factory =
        library.Bind<Qx::Kel::Trace::CreatePipeFactoryFunction>(Qx::Kel::Trace::kCreatePipeFactory)();
    Texts receivers;
    Qx::Kel::Trace::CChannelServer* server = nullptr;
    factory->CreateChannelServer(&server, true);
    // A server that was not created leaves the list empty instead of crashing; the caller notices,
    // as it requires the ETB receiver to be listed.
    for (int index = 0; server != nullptr && index < server->GetNumRcvrs(); ++index) {
        std::string name;
        std::string second;
        std::vector<std::string> cpus;
        server->GetRcvrInfo(index, name, second, cpus);
        receivers.push_back(name);
    }
    // The channel server goes back to the factory that made it, so this must come before the
    // factory itself is destroyed.
    if (server != nullptr) {
        factory->DestroyChannelServer(server, false);
    }
    library.Bind<Qx::Kel::Trace::DestroyPipeFactoryFunction>(Qx::Kel::Trace::kDestroyPipeFactory)(factory);
    return receivers;
}

// The live session of the board, with the core registered for trace as the
// debugger registers it when it attaches to the core.
class CaptureServerRoad : public ::testing::Test {
protected:
    // Each step needs the one before it, and a failed ASSERT here keeps the test body from
    // running. There is no TearDown: the tests disconnect the session themselves, once their
    // operation server is gone, because they also check what remains live afterwards.
    void SetUp() override
    {
        manager_ = SessionTesting::BindSessionManager();
        ASSERT_NE(manager_, nullptr);
        std::string error;
        live_ = manager_->ConnectToSession(error);
        ASSERT_NE(live_, nullptr) << error;
        // The cast gives null both when the core has no device and when its device is not of the
        // session kind, so the one check below covers both.
        device_ = dynamic_cast<EvxTrace::IDeviceSession_t*>(live_->GetDeviceForCpu(kCore, error));
        ASSERT_NE(device_, nullptr) << error;
        device_->GetChannelServer()->RegisterCPUForTrace(kCore);
    }

    EvxTrace::ISessionManager_t* manager_ = nullptr;
    EvxTrace::ISession_t* live_ = nullptr;
    EvxTrace::IDeviceSession_t* device_ = nullptr;
};

TEST_F(CaptureServerRoad, ATraceOperationOfAVell2Core)
{
    // Declared ahead of the server and the operation, whose code lives in this library, so it is
    // let go after them.
    const Platform::HeldLibrary library("CaptureOperationServer", "CaptureOperationServer");
    const auto getServer = library.Bind<GetCaptureOperationServerFunction>("GetCaptureOperationServer");
    HostTesting::TestTarget target{std::string(kCore)};
    IOperationServer* out = nullptr;
    Held<IOperationServer> server(getServer(&out, &target, nullptr));
    ASSERT_TRUE(server);
    {
        // This scope ends the holds on the operation, its tree and the receiver property before
        // the server is reset below.
        Texts expected;
        // Two receivers are left out of the expected choices; the others keep the channel server's
        // order, which the comparison below checks too.
        for (const std::string& receiver : InstalledReceivers()) {
            if (receiver != EvxTrace::Trace::kNoReceiverName && receiver != EvxTrace::Trace::kTracePodReceiverName) {
                expected.push_back(receiver);
            }
        }
        // Without this, an empty receiver list would equal an empty list of choices and the
        // comparison would prove nothing.
        ASSERT_NE(std::find(expected.begin(), expected.end(), EvxTrace::Trace::kEtbReceiverName), expected.end());

        const Held<TargetOperations::IOperation> operation(server->CreateOperation());
        ASSERT_TRUE(operation);
        TargetOperations::IProperty* tree = nullptr;
        operation->GetProperties(&tree);
        const Held<TargetOperations::IProperty> held(tree);
        const Held<TargetOperations::IStringProperty> receiver{CastIString(EvxTrace::FindProperty(tree, "Receiver"))};
        ASSERT_TRUE(receiver);
        // The property fills an array the caller has sized, so the count is asked for first.
        // Turning the pointers into strings makes the comparison one of text, not of addresses.
        std::vector<const char*> choices(receiver->GetNumAllowedValues());
        receiver->GetAllowedValues(choices.data());
        EXPECT_EQ(Texts(choices.begin(), choices.end()), expected);
        EXPECT_STREQ(receiver->GetValue(), "None") << "nothing saved for the core yet";

        EXPECT_TRUE(operation->Enable(true)) << operation->GetLastError();
        EXPECT_EQ(server->GetNumOperations(), 1u);
        const Texts lines =
            QxTesting::ReadLines(kInstallation->Home().Path() / ".QX-trace" / "settings" / "TraceCntrl.ini");
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(kCore) + "=None"), lines.end())
            << ::testing::PrintToString(lines);
        EXPECT_TRUE(operation->Enable(false)) << operation->GetLastError();
    }
    // The server gives its channel server back with its last release.
    server.reset();
    // Comes after the server's release: the check that follows expects nobody to be holding the
    // live session any longer.
    manager_->DisconnectSession(live_);
    EXPECT_FALSE(manager_->HasLiveSession());
}

// The options of the Arm core the tree shows, by key, where it shows them.
const struct {
    // The key of the option in the settings file, by which the test looks it up whatever the
    // file's order.
    const char* key;
    // Starts below the "Receiver" property, not at the tree's root.
    Texts path;
} kArmCoreOptions[] = {
    {"ETBTYPE", {"ETB Selection", "ETB Type"}},
    {"ENABLETARGETSYNCHRONIZATION", {"Sample Configuration", "Synchronize with target"}},
    {"CIRCULARBUFFER", {"Sample Configuration", "Buffer Type"}},
    {"ARM_TRACECOLLECTION", {"Advanced", "Trigger Position", "Trace collection wrt Trigger"}},
    {"ARM_STALLCPU", {"Advanced", "Tracing Options", "Stall CPU"}},
    {"ARM_MONITORCPRT", {"Advanced", "Tracing Options", "Monitor CPRT"}},
    {"ARM_NODATATRACEONFIFOFULL", {"Advanced", "Tracing Options", "Suppress Data Trace on FIFO Full"}},
    {"ARM_CYCLEACCURATETRACE", {"Advanced", "Tracing Options", "Cycle Accurate Tracing"}},
    {"ARM_EXPORTFRAMESIZE", {"Advanced", "Trace Export Options", "Trace export frame size"}},
};

TEST_F(CaptureServerRoad, TheOnChipBufferOfAVell2ArmCoreThroughATraceOperation)
{
    const auto started = std::chrono::steady_clock::now();
    // Taken before the operation makes any property, so the count after the scope below must come
    // back to exactly this number.
    const unsigned liveBefore = EvxPropertyKitTest_LiveObjects();
    // Outlives both halves of the test, since the trace file saved in the first is read again in
    // the second.
    const QxTesting::TemporaryFolder folder;
    const std::string programFile = folder / "loop.bin";
    const std::string tdf = folder / "vell2_Armv8a_0.tdf";
    Qx::Kel::Trace::CChannelServer* channels = device_->GetChannelServer();
    HostTesting::LoadA32Loop(kCore, programFile);
    device_->SetProgramFile(kCore, programFile);

    const auto createPipeFactory = HostTesting::Bound<Qx::Kel::Trace::CreatePipeFactoryFunction>(
        Qx::Kel::Trace::kPipeFactoryLibrary, Qx::Kel::Trace::kCreatePipeFactory);
    const auto destroyPipeFactory = HostTesting::Bound<Qx::Kel::Trace::DestroyPipeFactoryFunction>(
        Qx::Kel::Trace::kPipeFactoryLibrary, Qx::Kel::Trace::kDestroyPipeFactory);
    ASSERT_TRUE(createPipeFactory != nullptr && destroyPipeFactory != nullptr);
    // Made outside the scope of the operation server because it serves twice: for the live
    // channel, and for the saved file after the disconnect.
    Qx::Kel::Trace::CPipeFactory* factory = createPipeFactory();
    ASSERT_NE(factory, nullptr);
    std::vector<std::string> liveRows;
    // Filled from the live channel and used again to decode the saved file, when that channel is
    // no longer asked.
    Qx::Kel::Trace::CpuDescriptor cpu;
    {
        const Platform::HeldLibrary library("CaptureOperationServer", "CaptureOperationServer");
        HostTesting::TestTarget target{std::string(kCore)};
        Held<IOperationServer> server(
            library.Bind<GetCaptureOperationServerFunction>("GetCaptureOperationServer")(nullptr, &target, nullptr));
        ASSERT_TRUE(server);
        const Held<TargetOperations::IOperation> operation(server->CreateOperation());
        ASSERT_TRUE(operation);
        Edit(*operation, [](TargetOperations::IProperty* tree) {
            const Held<TargetOperations::IStringProperty> receiver{
                CastIString(EvxTrace::FindProperty(tree, "Receiver"))};
            ASSERT_TRUE(receiver);
            receiver->SetValue(EvxTrace::Trace::kEtbReceiverName);
        });
        // A second edit, not part of the first: it fetches the tree again after the operation has
        // taken the ETB receiver, below which this option is found.
        Edit(*operation, [](TargetOperations::IProperty* tree) {
            ASSERT_TRUE(EvxTrace::SetBooleanValue(EvxTrace::FindProperty(tree, "Synchronize with target"), false));
        });
        ASSERT_TRUE(operation->Enable(true)) << operation->GetLastError();
        EXPECT_EQ(server->GetNumOperations(), 1u);

        // The file the receiver was configured from holds what the tree shows.
        const std::string settings =
            (kInstallation->Home().Path() / ".QX-trace" / "settings" / "TraceCntrl-vell2-Armv8a_0-ETB.xml").string();
        Qx::Kel::Trace::ChannelOptionsHandler handler;
        const Qx::Kel::Trace::ChannelOptionList written = handler.Load(settings);
        // The table checks nine of these 20 options; the exact count catches an option that is
        // added or dropped outside the table.
        ASSERT_EQ(written.size(), 20u);
        TargetOperations::IProperty* tree = nullptr;
        operation->GetProperties(&tree);
        const Held<TargetOperations::IProperty> held(tree);
        TargetOperations::IProperty* options = PropertyAt(tree, {"Receiver"});
        ASSERT_NE(options, nullptr);
        for (const auto& shown : kArmCoreOptions) {
            SCOPED_TRACE(shown.key);
            const auto option =
                std::find_if(written.begin(), written.end(),
                             [&](const Qx::Kel::Trace::ChannelOption& entry) { return entry.key == shown.key; });
            ASSERT_NE(option, written.end());
            TargetOperations::IProperty* property = PropertyAt(options, shown.path);
            ASSERT_NE(property, nullptr);
            EXPECT_EQ(option->value, FileText(property));
        }
        // The loop proves only that file and tree agree, which they would also do had the edit
        // been lost; this pins the value to the one set.
        EXPECT_EQ(FileText(PropertyAt(options, {"Sample Configuration", "Synchronize with target"})), "0")
            << "the host's change";

        // The configured channel records from the enable on, while the core
        // runs its program; the host stops it.
        Qx::Kel::Trace::CChannelDriver* driver = nullptr;
        // A thrown error becomes a test failure here, so the operation is still disabled and the
        // session disconnected below.
        try {
            channels->GetChannelDriver(kCore, &driver);
            ASSERT_NE(driver, nullptr);
            // Stopped before the samples are counted and decoded, so that both see a finished
            // recording.
            driver->StopRecording();
            EXPECT_GT(driver->GetNumSamples(), 0u);
            channels->GetTracingCpuInfo(kCore, &cpu);
            // Set after the call that fills the descriptor, so the name holds whatever that call
            // wrote.
            cpu.name = kCore;
            Qx::Kel::Trace::CFmtrIn* decoder = nullptr;
            factory->CreateDecoder2(driver, EvxTrace::Trace::kEtbReceiverName, &cpu, nullptr, &decoder, nullptr);
            liveRows = HostTesting::DecodedRows(*decoder);
            // The header is written first, and the decoder then saves into the file that already
            // has it; in the other order this write would come on top of the saved trace.
            QxTesting::WriteFile(tdf, SessionTesting::TraceDataFileWithHeader(SessionTesting::CaptureHeader(
                                          cpu, kCore, EvxTrace::Trace::kEtbReceiverName, programFile)));
            decoder->SaveFile(tdf, Qx::Kel::Trace::kTraceFileFormattedCompressed);
            // The decoder reads from the operation's channel, so it goes before the operation is
            // disabled.
            factory->DestroyDecoder(decoder);
        } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
            ADD_FAILURE() << "recording: " << failure.GetErrorText();
        }

        EXPECT_TRUE(operation->Enable(false)) << operation->GetLastError();
        EXPECT_EQ(server->GetNumOperations(), 0u);
    }
    // Checked only after the scope has closed, when the operation, the server and each held tree
    // have been released.
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), liveBefore) << "every property given back";
    manager_->DisconnectSession(live_);

    // The saved file, through the factory's file channel driver.
    try {
        Qx::Kel::Trace::CChannelDriver* fileDriver = nullptr;
        factory->CreateFileChannelDriver(&fileDriver);
        ASSERT_NE(fileDriver, nullptr);
        fileDriver->LoadFile(tdf, 0, Qx::Kel::Trace::kTraceFileFormattedCompressed);
        Qx::Kel::Trace::CFmtrIn* decoder = nullptr;
        // Unlike the live decoder, this one is given the file's path, and both the driver and the
        // decoder load the file before any row is read.
        factory->CreateDecoder2(fileDriver, EvxTrace::Trace::kEtbReceiverName, &cpu, nullptr, &decoder, tdf.c_str());
        decoder->LoadFile(tdf, 0, Qx::Kel::Trace::kTraceFileFormattedCompressed);
        const std::vector<std::string> saved = HostTesting::DecodedRows(*decoder);
        factory->DestroyDecoder(decoder);
        factory->DestroyFileChannelDriver(fileDriver);
        // Both checks are needed: if recording had failed, liveRows would be empty and could equal
        // an empty result, while this one compares with the run the loop program is known to make.
        EXPECT_EQ(HostTesting::ProgramAddresses(saved), HostTesting::kA32LoopRun);
        EXPECT_EQ(saved, liveRows) << "the saved file gives the rows it was saved with";
    } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
        ADD_FAILURE() << "saved: " << failure.GetErrorText();
    }
    // The factory's decoder of the live channel held the live session too.
    destroyPipeFactory(factory);
    // Asked only now, not right after the disconnect, because the factory had to go first.
    EXPECT_FALSE(manager_->HasLiveSession());
    // Bounds the whole test, recording and reading back; the steady clock keeps changes of the
    // system time out of the measure.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
