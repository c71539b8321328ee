// The bridge's calls into Java, in a test program that embeds one VM as a
// host does: each call from a fresh thread, which the call attaches and
// detaches again, and from the VM's own thread, which stays attached; what
// the Java side heard, what the call answered, and no exception left behind.
#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <string>
#include <thread>

#include "web_java_interface.h"
#include "web_testing/json_text.h"
#include "web_testing/java_vm.h"

namespace {

using WebTesting::CallWebScopeString;
using WebTesting::CallWebScopeVoid;
using WebTesting::JavaVmEnvironment;
using WebTesting::ParsedJson;

// googletest takes ownership of the environment, so nothing here deletes it. Being a
// namespace-scope initializer, this registers it before the tests run.
const auto* const kVm = ::testing::AddGlobalTestEnvironment(new JavaVmEnvironment(QX_TEST_CLASS_PATH));

// A base folder without libraries: the device queries are not tested here.
constexpr const char* kBase = "/nonexistent/wkb_base/";
// Holds two-byte UTF-8 sequences and a four-byte one. Java keeps the latter as a surrogate pair,
// which JNI's modified UTF-8 would write as six bytes, so the comparison also checks that standard
// UTF-8 comes back.
constexpr const char* kJavaBase = "/host/base/\xC3\x86r\xC3\xB8/\xF0\x9D\x84\x9E";

// Joins the result code and the folder into one text. The starting value tells an empty answer
// from none: "0 " means the getter wrote an empty folder, "-1 untouched" that it left the argument
// alone.
std::string Folder(int (WebJavaInterface::*getter)(std::string&))
{
    std::string folder = "untouched";
    const int result = (WebJavaInterface::getInstance()->*getter)(folder);
    return std::to_string(result) + " " + folder;
}

// Works as Folder does, with two outputs: "-1 untouched -5" means that neither the file name nor
// the index was written.
std::string Dialog(const std::string& options)
{
    std::string fileName = "untouched";
    int index = -5;
    const int result = WebJavaInterface::getInstance()->FileDialog(ParsedJson(options), fileName, index);
    return std::to_string(result) + " " + fileName + " " + std::to_string(index);
}

// The rows below fix how the text is read: as hexadecimal with or without "0x", up to the first
// character that is no hex digit. "1000" is 4096, "1fg0" stops at the g and gives 31, and "zz"
// gives 0.
std::string Disassembly(const std::string& address)
{
    return std::to_string(WebJavaInterface::getInstance()->SetDisassemblyViewAddress(address));
}

std::string Editor(const std::string& fileName, int line)
{
    return std::to_string(WebJavaInterface::getInstance()->SetEditorViewLocation(fileName, line));
}

// The tests share one bridge, set up once for the suite, and one Java side. Whatever a test
// changes in either lasts into the next one unless it is put back.
class JniCallbacks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(JavaVmEnvironment::MainEnv(), nullptr);
        WebJavaInterface::getInstance()->initJavaInterface(JavaVmEnvironment::MainEnv(), kBase);
    }
    void TearDown() override
    {
        // The answer mode lives on the Java side and outlasts the test; the table's last row
        // leaves it at "THROW", which would fail the tests that expect a chosen file.
        CallWebScopeVoid("answerWith", "VALUE");
        const std::string output = JavaVmEnvironment::Output();
        EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
        EXPECT_EQ(output.find("FATAL ERROR"), std::string::npos) << output;
    }
};

// Runs each row twice, first on a new thread and then on the VM's own, and expects the same answer
// and the same Java call from both. A row sets the debug session and the answer mode first, so
// rows don't depend on their order.
TEST_F(JniCallbacks, EachCallAnswersFromAFreshThreadAndFromTheVmThread)
{
    const struct {
        const char* what;
        const char* answer;  // how Java answers: "VALUE", "NULL" or "THROW"
        bool debugSession;
        // Kept as a function rather than a result, because it has to run once on each thread.
        std::function<std::string()> call;
        std::string result;
        std::string javaCall;  // "" for none
    } cases[] = {
        {"base folder", "VALUE", false, [] { return Folder(&WebJavaInterface::GetBaseDir); },
         std::string("0 ") + kJavaBase, "getBaseDir()"},
        {"base folder null", "NULL", false, [] { return Folder(&WebJavaInterface::GetBaseDir); }, "0 ",
         "getBaseDir()"},
        {"base folder throws", "THROW", false, [] { return Folder(&WebJavaInterface::GetBaseDir); }, "-1 untouched",
         "getBaseDir()"},
        {"use-case folder", "VALUE", false, [] { return Folder(&WebJavaInterface::GetUsecaseDir); },
         "0 /host/usecases", "getUsecaseDir()"},
        {"use-case folder null", "NULL", false, [] { return Folder(&WebJavaInterface::GetUsecaseDir); }, "0 ",
         "getUsecaseDir()"},
        {"use-case folder throws", "THROW", false, [] { return Folder(&WebJavaInterface::GetUsecaseDir); },
         "-1 untouched", "getUsecaseDir()"},
        {"disassembly without a debug session", "VALUE", false, [] { return Disassembly("1000"); }, "-103", ""},
        {"disassembly 1000", "VALUE", true, [] { return Disassembly("1000"); }, "7", "setDisassemblyViewAddress(4096)"},
        {"disassembly 0x1F", "VALUE", true, [] { return Disassembly("0x1F"); }, "7", "setDisassemblyViewAddress(31)"},
        {"disassembly up to the first other character", "VALUE", true, [] { return Disassembly("1fg0"); }, "7",
         "setDisassemblyViewAddress(31)"},
        {"disassembly zz", "VALUE", true, [] { return Disassembly("zz"); }, "7", "setDisassemblyViewAddress(0)"},
        {"disassembly throws", "THROW", true, [] { return Disassembly("10"); }, "-1", "setDisassemblyViewAddress(16)"},
        {"editor without a debug session", "VALUE", false, [] { return Editor("src/main.c", 42); }, "7",
         "setEditorViewLocation(\"src/main.c\", 42)"},
        {"editor throws", "THROW", false, [] { return Editor("src/main.c", 42); }, "-1",
         "setEditorViewLocation(\"src/main.c\", 42)"},
        {"save dialog", "VALUE", false,
         [] {
             // "SAVE" makes the first Java argument false; "open", a missing style or one that is
             // not a text makes it true. In the rows after this, options that are missing, of the
             // wrong type or an empty list reach Java as null, while null and {} inside a list
             // become empty texts.
             return Dialog(R"({"style": "SAVE", "title": "Save trace", "path": "/traces",
                               "extensions": ["tdf", "csv"], "names": ["Trace files", "Rows"]})");
         },
         "0 chosen.tdf 1", "fileDialog(false, \"Save trace\", \"/traces\", [tdf, csv], [Trace files, Rows])"},
        {"open dialog", "VALUE", false, [] { return Dialog(R"({"style": "open"})"); }, "0 chosen.tdf 1",
         "fileDialog(true, null, null, null, null)"},
        {"dialog without a style", "VALUE", false, [] { return Dialog(R"({"title": "Open trace"})"); },
         "0 chosen.tdf 1", "fileDialog(true, \"Open trace\", null, null, null)"},
        {"dialog of options not taken", "VALUE", false,
         [] { return Dialog(R"({"style": 5, "title": 3, "path": ["/"], "extensions": [], "names": "Rows"})"); },
         "0 chosen.tdf 1", "fileDialog(true, null, null, null, null)"},
        {"dialog of scalar elements", "VALUE", false, [] { return Dialog(R"({"extensions": [1, true, null, {}]})"); },
         "0 chosen.tdf 1", "fileDialog(true, null, null, [1, true, , ], null)"},
        {"dialog of a text not UTF-8", "VALUE", false, [] { return Dialog("{\"title\": \"bad \xFF byte\"}"); },
         "0 chosen.tdf 1", "fileDialog(true, \"bad \xEF\xBF\xBD byte\", null, null, null)"},
        {"dialog answers null", "NULL", false, [] { return Dialog("{}"); }, "-1 untouched -5",
         "fileDialog(true, null, null, null, null)"},
        {"dialog throws", "THROW", false, [] { return Dialog("{}"); }, "-1 untouched -5",
         "fileDialog(true, null, null, null, null)"},
    };
    // A JNIEnv belongs to one thread, whereas the JavaVM may be used from any; the new thread
    // therefore asks the VM about itself and never touches mainEnv.
    JavaVM* const vm = JavaVmEnvironment::Vm();
    JNIEnv* const mainEnv = JavaVmEnvironment::MainEnv();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        WebJavaInterface::getInstance()->setDebugSessionAvailable(row.debugSession);
        CallWebScopeVoid("answerWith", row.answer);

        std::string freshResult;
        // Starts as the value that fails the check below, so only an answer from GetEnv can
        // satisfy it.
        jint freshAfter = JNI_OK;
        std::thread fresh([&] {
            freshResult = row.call();
            JNIEnv* env = nullptr;
            // GetEnv reports the state of the calling thread without attaching it, so it has to
            // run here, after the call and on the same thread.
            freshAfter = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8);
        });
        // The thread writes freshResult and freshAfter by reference; they may be read only after
        // the join.
        fresh.join();
        EXPECT_EQ(freshResult, row.result) << "from a fresh thread";
        EXPECT_EQ(freshAfter, JNI_EDETACHED) << "the fresh thread is detached again";
        // Taken before the second call, so that the record of this one can't stand in for it.
        // Taking must also clear the record: the row without a debug session expects "" although
        // earlier rows called Java.
        EXPECT_EQ(CallWebScopeString("takeLastCall"), row.javaCall) << "from a fresh thread";

        EXPECT_EQ(row.call(), row.result) << "from the VM thread";
        JNIEnv* env = nullptr;
        // A call that detached this thread too would leave mainEnv invalid for the rest of the
        // program.
        EXPECT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8), JNI_OK) << "still attached";
        // Checked before the next call into Java, since most JNI functions must not be called
        // while an exception is pending.
        EXPECT_EQ(mainEnv->ExceptionCheck(), JNI_FALSE) << "no exception left pending";
        EXPECT_EQ(CallWebScopeString("takeLastCall"), row.javaCall) << "from the VM thread";
    }
    // The flag stays in the shared bridge, so it is put back for the tests that follow.
    WebJavaInterface::getInstance()->setDebugSessionAvailable(false);
}

// The fall-back texts differ from Java's answers, so a getter that preferred them would show in
// the result.
TEST_F(JniCallbacks, FallBackFoldersAreIgnoredOnceJavaIsKnown)
{
    WebJavaInterface* const bridge = WebJavaInterface::getInstance();
    bridge->setBaseDir("/fall-back/base");
    bridge->setUsecaseDir("/fall-back/usecases");
    EXPECT_EQ(Folder(&WebJavaInterface::GetBaseDir), std::string("0 ") + kJavaBase);
    EXPECT_EQ(Folder(&WebJavaInterface::GetUsecaseDir), "0 /host/usecases");
}

TEST_F(JniCallbacks, AStoredSelectionIsNotUsedWhileJavaIsKnown)
{
    // If the stored selection were used, the file name would be "stored.tdf" and Java would have
    // no call on record; the two checks cover both signs.
    WebJavaInterface::getInstance()->setFileSelection("stored.tdf", "tdf");
    EXPECT_EQ(Dialog(R"({"extensions": ["tdf"]})"), "0 chosen.tdf 1");
    EXPECT_EQ(CallWebScopeString("takeLastCall"), "fileDialog(true, null, null, [tdf], null)");
}

// Many calls on the VM's thread, each in a frame of its own: no local
// reference piles up on a thread that stays attached.
TEST_F(JniCallbacks, CallsOnAnAttachedThreadLeaveNoReferencesBehind)
{
    // The loop itself checks only the answers. Anything the VM prints about references is caught
    // by the search for "WARNING" in TearDown.
    for (int call = 0; call < 200; ++call) {
        ASSERT_EQ(Dialog(R"({"title": "t", "path": "p", "extensions": ["a", "b"], "names": ["A", "B"]})"),
                  "0 chosen.tdf 1");
    }
    // Discards the last call's record so that it isn't left for a later test.
    CallWebScopeString("takeLastCall");
}

}  // namespace
