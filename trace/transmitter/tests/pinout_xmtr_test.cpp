// The transmitter library as its callers see it: bound by base name, the
// factory pair, and the trace-log set-up its first CreateXmtr makes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "ip_testing/tpiu_model.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "transmitter_testing/recording_export.h"
#include "uDll.h"
#include "xmtr_base.h"

namespace {

using namespace Qx::Kel::Trace;
using QxTesting::ChildRequire;
using QxTesting::InFreshProcess;
using QxTesting::TemporaryFolder;

// Pinout_xmtr loaded by base name and its factory pair bound; both null when
// the library or an export is missing.
struct PinoutXmtr {
    // A failed load leaves both pointers null, and a missing export leaves its own pointer null,
    // so the constructor reports nothing itself.
    PinoutXmtr()
    {
        if (library.FindAndLoad("Pinout_xmtr")) {
            create = library.GetFunction<CreateXmtrFunction>(kCreateXmtrExport);
            destroy = library.GetFunction<DestroyXmtrFunction>(kDestroyXmtrExport);
        }
    }
    // Has to be true before create or destroy is called; each test checks it first and prints the
    // library's error text when it fails.
    bool Bound() const { return create != nullptr && destroy != nullptr; }

    // The two pointers below lead into this library, so transmitters are destroyed through it
    // before the struct goes out of scope.
    QX_KEL::uDll library;
    CreateXmtrFunction create = nullptr;
    DestroyXmtrFunction destroy = nullptr;
};

// Gives an unset variable a visible text, so that it differs from an empty one and reads well in a
// failure message.
std::string Variable(const char* name)
{
    return Platform::GetEnvironmentVariable(name).value_or("(unset)");
}

// Every test runs with a temporary profile folder and without trace logging;
// the variables the set-up publishes are put back afterwards.
class PinoutXmtrTest : public ::testing::Test {
protected:
    // HOME leads to the temporary folder and USERPROFILE is removed, so the profile folder of the
    // user running the tests is not touched. The trace variables are cleared so that values from
    // outside cannot pass for published ones.
    void SetUp() override
    {
        environment_.Set("HOME", home_.Path().string());
        for (const char* name : {"USERPROFILE", "QX_TRACE_LOGGING", "QX_TRACE_DEBUGCLIENT_PID", "QX_TRACE_LOGGING_DIR",
                                 "QX_TRACE_DATA_DIR", "QX_TRACE_SETTINGS_DIR", Platform::kFixedClockVariable}) {
            environment_.Unset(name);
        }
    }

    // Declared before environment_ and so destroyed after it: the variables are put back first,
    // and HOME does not point to a folder already removed.
    TemporaryFolder home_;
    QxTesting::ScopedEnvironment environment_;
};

TEST_F(PinoutXmtrTest, TypeZeroGivesAnEmptyDispatcherWhateverTheMode)
{
    PinoutXmtr library;
    ASSERT_TRUE(library.Bound()) << library.library.GetErrorText();
    for (int mode : {0, 1, 7}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        CXmtrBase* transmitter = library.create(0, mode);
        ASSERT_NE(transmitter, nullptr);
        // With no exports added there is nothing to answer RemoveExports, yet EnablePort succeeds
        // on the same empty dispatcher.
        EXPECT_EQ(transmitter->RemoveExports(1), XMTR_NOT_PROVIDED);
        EXPECT_EQ(transmitter->EnablePort(1), XMTR_OK);
        library.destroy(transmitter);
    }
    // Destroying null has to be accepted; the check is simply that the call returns.
    library.destroy(nullptr);
}

// One export is added to two channels, then one channel is programmed. The export must be called
// once for that channel and deleted once in all, not once per channel it was added to.
TEST_F(PinoutXmtrTest, ExportsAddedThroughTheLibraryAreDrivenAndDestroyedOnce)
{
    PinoutXmtr library;
    ASSERT_TRUE(library.Bound()) << library.library.GetErrorText();
    std::vector<std::string> calls;
    // The export writes to calls and destroyed through pointers, so both must outlive the
    // transmitter.
    int destroyed = 0;
    CXmtrBase* transmitter = library.create(0, 0);
    ASSERT_NE(transmitter, nullptr);
    // Created with new and not deleted here, because the transmitter deletes it when it is
    // destroyed.
    auto recording = new QxTesting::RecordingExport("a", &calls, &destroyed);
    EXPECT_EQ(transmitter->AddExport(1, recording), XMTR_OK);
    EXPECT_EQ(transmitter->AddExport(2, recording), XMTR_OK);
    EXPECT_EQ(transmitter->ProgramChannel(1), XMTR_OK);
    EXPECT_EQ(calls, std::vector<std::string>{"a:ProgramChannel()"});
    library.destroy(transmitter);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(PinoutXmtrTest, OtherTypesGiveTheTpiuTransmittersByMode)
{
    PinoutXmtr library;
    ASSERT_TRUE(library.Bound()) << library.library.GetErrorText();
    // Type 2 gives the SWO transmitter in either mode. For types 1 and 3 a nonzero mode gives the
    // full one, and type 1 with mode 0 gives the light one.
    const struct {
        int type;
        int mode;
        _eTraceType traceType;
    } rows[] = {{1, 1, TRACE_TYPE_TPIU}, {3, 7, TRACE_TYPE_TPIU}, {1, 0, TRACE_TYPE_TPIU_LITE},
                {2, 0, TRACE_TYPE_TPIU_SWO},  {2, 1, TRACE_TYPE_TPIU_SWO}};
    for (const auto& row : rows) {
        SCOPED_TRACE("type " + std::to_string(row.type) + " mode " + std::to_string(row.mode));
        CXmtrBase* transmitter = library.create(row.type, row.mode);
        ASSERT_NE(transmitter, nullptr);
        // Starts as unknown so that a call which reports success without writing the type still
        // fails the comparison.
        _eTraceType traceType = TRACE_TYPE_UNKNOWN;
        EXPECT_EQ(transmitter->GetTraceType(1, &traceType), XMTR_OK);
        EXPECT_EQ(traceType, row.traceType);
        // Never initialised: every access of its destruction fails, quietly.
        library.destroy(transmitter);
    }
}

// A receiver's programming of a full TPIU transmitter, through the library,
// on the TPIU model and the pin multiplexer of device DRM_DAP.
TEST_F(PinoutXmtrTest, AFullTransmitterProgramsThePortInTheReceiversOrder)
{
    constexpr const char* kTarget = "PINOUT_TARGET";
    constexpr uint32_t kPinMux = 0x4A002000;
    constexpr int kChannel = 1;
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kTarget, false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kTarget));
    // The name is set after Reset, which puts the target's name back to its default. The
    // transmitter uses the name to find the device in the database below.
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kTarget, 0, 0, "DRM_DAP"));
    environment_.Set("CHIPIDLOOKUP_DATABASE", std::string(QX_TPIU_TEST_DATA) + "/tpiu_devices.txt");
    IpTesting::TpiuModel model(kTarget, 1, 0xE0040000);
    // Reads the function registers straight from target memory, four bytes per pin: pin 4 is at
    // 0x4A002000 + 0x80 + 16 = 0x4A002090. A failed read shows up as 0.
    const auto pins = [kTarget, kPinMux](unsigned first, unsigned last) {
        std::vector<uint32_t> functions;
        for (unsigned pin = first; pin <= last; ++pin) {
            uint32_t function = 0;
            EmuTgtLinkTesting::Peek(kTarget, 1, kPinMux + 0x80 + 4 * pin, &function);
            functions.push_back(function);
        }
        return functions;
    };

    PinoutXmtr library;
    ASSERT_TRUE(library.Bound()) << library.library.GetErrorText();
    CXmtrBase* transmitter = library.create(1, 1);
    ASSERT_NE(transmitter, nullptr);
    ASSERT_EQ(transmitter->Initialize(EmuTgtLinkTesting::Adapter(kTarget)), XMTR_OK);
    const int pinList[] = {4, 5, 6, 7, 8};  // the clock, then four data pins
    for (int pin : pinList) {
        EXPECT_EQ(transmitter->ReleasePin(kChannel, pin, RECEIVER_TYPE_HIGH_SPEED), XMTR_OK);
    }
    EXPECT_EQ(transmitter->AllocatePin(kChannel, PIN_USAGE_TPIU_CLOCK, 0, pinList[0], RECEIVER_TYPE_HIGH_SPEED), XMTR_OK);
    // Data pins are taken from the highest bit down: index 4 puts bit 3 on pin 8, and index 1 puts
    // bit 0 on pin 5.
    for (int index = 4; index >= 1; --index) {
        EXPECT_EQ(transmitter->AllocatePin(kChannel, PIN_USAGE_TPIU_DATA, index - 1, pinList[index],
                                           RECEIVER_TYPE_HIGH_SPEED),
                  XMTR_OK);
    }
    EXPECT_EQ(transmitter->SetPortWidth(kChannel, 4), XMTR_OK);
    EXPECT_EQ(transmitter->SetFunctionMode(kChannel, TRACE_MODE_NONE), XMTR_OK);
    EXPECT_EQ(transmitter->ProgramChannel(kChannel), XMTR_OK);
    EXPECT_EQ(transmitter->EnablePort(kChannel), XMTR_OK);
    EXPECT_EQ(transmitter->EnablePins(kChannel), XMTR_OK);
    // The port size register has one bit per width, bit (width - 1), so a width of 4 reads as 0x8.
    EXPECT_EQ(model.Word(IpTesting::TpiuModel::kCurrentPortSize), 0x8u);
    EXPECT_TRUE(model.Running());
    // The registers do not line up with the pin numbers allocated above: registers 2 to 7 hold a
    // function, while register 8 reads 0.
    EXPECT_EQ(pins(0, 8), (std::vector<uint32_t>{0, 0, 10, 9, 7, 7, 7, 7, 0}));

    // A flush must leave the port running; it is ShutdownPort that stops it.
    EXPECT_EQ(transmitter->FlushBuffer(kChannel), XMTR_OK);
    EXPECT_TRUE(model.Running());
    EXPECT_EQ(transmitter->ShutdownPort(kChannel), XMTR_OK);
    EXPECT_FALSE(model.Running());
    library.destroy(transmitter);
    // Destroying the transmitter gives the pins back, so all nine registers read 0 again. The
    // model outlives the transmitter, which is why its registers can still be checked.
    EXPECT_EQ(pins(0, 8), std::vector<uint32_t>(9, 0));
    EXPECT_EQ(model.Word(IpTesting::TpiuModel::kFfcr) & 0x3, 0u);  // formatting off
}

// The rest runs in fresh processes: the set-up is made once per loaded
// library.

TEST_F(PinoutXmtrTest, FirstCreateXmtrPublishesTheTraceFoldersOnce)
{
    // The child makes its own home folder and sets HOME before the first create, since that call
    // is the one that reads it.
    InFreshProcess([] {
        TemporaryFolder home;
        Platform::SetEnvironmentVariable("HOME", home.Path().string());
        PinoutXmtr library;
        ChildRequire(library.Bound(), "the library binds: " + library.library.GetErrorText());
        CXmtrBase* first = library.create(0, 0);
        ChildRequire(first != nullptr, "the first transmitter");

        const std::filesystem::path traceFolder = home.Path() / ".QX-trace";
        const struct {
            const char* variable;
            std::filesystem::path folder;
        } published[] = {{"QX_TRACE_LOGGING_DIR", traceFolder},
                         {"QX_TRACE_DATA_DIR", traceFolder / "data"},
                         {"QX_TRACE_SETTINGS_DIR", traceFolder / "settings"}};
        // Both halves matter: the folder has to exist on disk and the variable has to hold exactly
        // its path.
        for (const auto& row : published) {
            ChildRequire(std::filesystem::is_directory(row.folder), row.folder.string() + " exists");
            ChildRequire(Variable(row.variable) == row.folder.string(),
                         std::string(row.variable) + " is " + Variable(row.variable));
        }
        // The library is loaded in the child itself, so the process id expected is the child's.
        ChildRequire(Variable("QX_TRACE_DEBUGCLIENT_PID") == std::to_string(::getpid()), "the debug client is us");

        // A value the set-up would not choose: if the second create published again, it would
        // overwrite this path and the check below would fail.
        const std::string moved = (home.Path() / "moved").string();
        Platform::SetEnvironmentVariable("QX_TRACE_DATA_DIR", moved);
        CXmtrBase* second = library.create(0, 1);
        ChildRequire(second != nullptr, "the second transmitter");
        ChildRequire(Variable("QX_TRACE_DATA_DIR") == moved, "the second call leaves the variable as it was set");
        library.destroy(first);
        library.destroy(second);
    });
}

TEST_F(PinoutXmtrTest, WithoutAProfileFolderATransmitterIsStillMade)
{
    // With both variables gone there is no place for the trace folder. Creation must go on without
    // it, and no logging folder may be published.
    InFreshProcess([] {
        Platform::UnsetEnvironmentVariable("HOME");
        Platform::UnsetEnvironmentVariable("USERPROFILE");
        PinoutXmtr library;
        ChildRequire(library.Bound(), "the library binds: " + library.library.GetErrorText());
        CXmtrBase* transmitter = library.create(0, 0);
        ChildRequire(transmitter != nullptr, "a transmitter without a profile folder");
        ChildRequire(Variable("QX_TRACE_LOGGING_DIR") == "(unset)", "no trace folder published");
        library.destroy(transmitter);
    });
}

}  // namespace
