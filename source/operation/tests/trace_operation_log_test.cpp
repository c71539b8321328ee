// What the trace operation and its server write into the platform log: the
// failures the host does not see, and the dumps of the tree. The platform
// log is set up once per process, so each case runs in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qx_testing/in_child_process.h"
#include "qx_testing/platform_log_capture.h"
#include "trace_operation_fixture.h"

namespace EvxTrace {
namespace TestSoc {
namespace {

using namespace TargetOperations;
using QxTesting::ChildRequire;
using QxTesting::InFreshProcessWithPlatformLog;
using QxTesting::PlatformLogRecords;
using Records = std::vector<std::string>;

// The test SoC with the capture server of "ArmCore_0", in the child.
struct Scene {
    // The members are built in this order because the initializers use what stands above them: the
    // platform and the device take the call log, the device takes the platform, and the server is
    // asked of the device.
    std::shared_ptr<CallLog> calls = std::make_shared<CallLog>();
    TestSocPlatform_t platform{calls};
    TestSocDevice_t* device = new TestSocDevice_t("TestSoc", &platform, 0x0B81A02F, calls);
    std::unique_ptr<CaptureOperationServerBase_t> server{[this] {
        std::string error;
        return dynamic_cast<CaptureOperationServerBase_t*>(device->GetCaptureOperationServer("ArmCore_0", error));
    }()};

    // Members are destroyed only after this body has run, so without the reset the server would
    // still be alive when the device it came from is released. The device is given back through
    // Release, not deleted.
    ~Scene()
    {
        server.reset();
        device->Release();
    }
};

// Compares whole records, not parts of them: an expected text has to carry the level, the function
// name, the bar and the message exactly as logged, spaces included.
bool Holds(const Records& records, const std::string& record)
{
    return std::find(records.begin(), records.end(), record) != records.end();
}

TEST(TraceOperationLog, AnImportThatNeverSettlesIsReportedAsABug)
{
    InFreshProcessWithPlatformLog([](const std::string& logFile) {
        Scene scene;
        scene.device->RouteScript().neverConverges = true;
        std::unique_ptr<OperationDevice_t> operation(scene.server->CreateOperation());
        ChildRequire(operation != nullptr, "operation");
        ReferenceCounting::Held<IProperty> tree = EvxFrameworkTesting::AdoptProperty(
            Property::Construct(NameAndDescription("Receiver Settings", "")));
        // AddText hands back the new "Receiver", so "Buffer Size" can be put below it, where the
        // operation keeps a receiver's options.
        IProperty* receiver = EvxFrameworkTesting::AddText(tree.get(), "Receiver", "ETB");
        EvxFrameworkTesting::AddInteger(receiver, "Buffer Size", 8192);
        IProperty* list[] = {tree.get()};
        operation->SetProperties(list, 1);

        const Records errors = PlatformLogRecords(logFile, {"E"});
        const Records expected = {
            "E SetProperties|Bug detected in \"ImportProperties()\" and/or \"RefreshPropTree()\".  Updated values are "
            "not converging..",
        };
        // The whole list is compared, so giving up has to be reported once for the import, not
        // once per pass, and no other error may appear beside it.
        ChildRequire(errors == expected, "error records:\n" + ::testing::PrintToString(errors));
        const Records exits = PlatformLogRecords(logFile, {"FX"});
        ChildRequire(std::count(exits.begin(), exits.end(), "FX ImportProperties|Values Changed.") == 26,
                     "26 passes that changed values:\n" + ::testing::PrintToString(exits));
    });
}

TEST(TraceOperationLog, TreeConstructionFailuresAreLogged)
{
    InFreshProcessWithPlatformLog([](const std::string& logFile) {
        Scene scene;
        // A missing root stops the construction at once and leaves two records; a missing receiver
        // also fails the cast to a string property and leaves three. With the two for the unknown
        // route below, that makes the seven expected records, in the order of the calls.
        for (const auto refusal : {RefusingServer::kNoRoot, RefusingServer::kNoReceiver}) {
            RefusingServer refusing(scene.device, refusal);
            ChildRequire(refusing.CreateOperation() == nullptr, "no operation");
        }
        std::string error;
        // The failure is logged twice, first by GetTraceRoute with a prefix of its own and then by
        // CreateRoute with the bare reason.
        ChildRequire(scene.server->CreateRoute("Tape", error) == nullptr, "no such route");

        const Records errors = PlatformLogRecords(logFile, {"E"});
        const Records expected = {
            "E ConstructRootProperty|Failed to create property Receiver Settings.",
            // An operation without a tree leaves no reason to log.
            "E CreateOperation|.",
            "E ConstructRootProperty|Failed to create property Receiver.",
            "E ConstructRootProperty|Could not cast property Receiver to string property.",
            "E CreateOperation|.",
            "E GetTraceRoute|Trace not created: Trace Route not supported.",
            "E CreateRoute|Trace Route not supported.",
        };
        ChildRequire(errors == expected, "error records:\n" + ::testing::PrintToString(errors));
    });
}

// Destruction disconnects an enabled operation's route itself: the log shows
// no Enable, which only the host calls.
TEST(TraceOperationLog, DestroyingAnEnabledOperationDisconnectsWithoutEnable)
{
    InFreshProcessWithPlatformLog([](const std::string& logFile) {
        Scene scene;
        std::unique_ptr<OperationDevice_t> operation(scene.server->CreateOperation());
        ChildRequire(operation != nullptr, "operation");
        ReferenceCounting::Held<IProperty> tree = EvxFrameworkTesting::AdoptProperty(
            Property::Construct(NameAndDescription("Receiver Settings", "")));
        EvxFrameworkTesting::AddText(tree.get(), "Receiver", "ETB");
        IProperty* list[] = {tree.get()};
        operation->SetProperties(list, 1);
        ChildRequire(operation->Enable(true), "enabled");
        // Forgets the calls of the selection and the enable, so the count below covers the
        // destruction alone.
        scene.calls->Clear();
        // The log file keeps its earlier records, so their number is remembered and the
        // destruction's records are taken from that position on.
        const std::size_t before = PlatformLogRecords(logFile, {"FE", "MP"}).size();
        operation.reset();

        ChildRequire(scene.calls->Count("route ArmCore_0/ETB Disconnect") == 1, "the route is disconnected");
        const Records records = PlatformLogRecords(logFile, {"FE", "MP"});
        const Records destruction(records.begin() + static_cast<std::ptrdiff_t>(before), records.end());
        // Exactly one record may follow: an entry of Enable or a dump of the tree during the
        // destruction would make the lists differ.
        ChildRequire(destruction == Records{"FE ~OperationTrace_t|"},
                     "records:\n" + ::testing::PrintToString(destruction));
    });
}

TEST(TraceOperationLog, TheOperationDumpsItsTreeAndReportsItsErrors)
{
    InFreshProcessWithPlatformLog([](const std::string& logFile) {
        Scene scene;
        std::unique_ptr<OperationDevice_t> operation(scene.server->CreateOperation());
        ChildRequire(operation != nullptr, "operation");
        // Fails on purpose, as no receiver is selected. The result is ignored because the test
        // wants the records this leaves: the dump, the error and the exit.
        operation->Enable(true);
        operation->IsCounter();

        const Records records = PlatformLogRecords(logFile, {"MP", "E", "FX"});
        // The dump indents by depth: the root has no extra spaces, its child "Receiver" two, and
        // the child's value and choices six. The value shows as empty brackets because nothing is
        // selected.
        ChildRequire(Holds(records, "MP DumpPropTree|Trace Operation: Receiver Settings"), "root name");
        ChildRequire(Holds(records, "MP DumpPropTree|Trace Operation:   Receiver"), "receiver name");
        ChildRequire(Holds(records, "MP DumpPropValue|Trace Operation:       []"), "receiver value");
        ChildRequire(Holds(records, "MP DumpPropAllowedValues|Trace Operation:       <ETB>"), "a choice");
        // The first full stop belongs to the error text and the second is added by the log line,
        // which is also why an empty reason is logged as a lone full stop.
        ChildRequire(Holds(records, "E SetError|Trace Operation Error: No receiver selected.."), "the error");
        ChildRequire(Holds(records, "FX Enable|Returns Error."), "enable's exit");
        ChildRequire(Holds(records, "FX IsCounter|Not implemented."), "a fixed reply");
        // The records compared above do not show the source file, so its name is looked up in the
        // raw log.
        ChildRequire(QxTesting::ReadFile(logFile).find("trace_operation.cpp") != std::string::npos, "source file");
    });
}

}  // namespace
}  // namespace TestSoc
}  // namespace EvxTrace
