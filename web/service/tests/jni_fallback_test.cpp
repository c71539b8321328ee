// The JNI bridge of a host without Java: the fall-back folders and file
// selection, the views' result codes, the device queries without a session
// library, the notifications of the registered clients, and the one object
// that concurrent first calls make.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "web_java_interface.h"
#include "web_testing/json_text.h"

namespace {

using WebTesting::ParsedJson;

// Records what it hears; told to, it throws instead.
class RecordingClient : public WebJavaNotificationIF {
public:
    RecordingClient(std::vector<std::string>& heard, std::string name, bool throws = false)
        : heard_(heard), name_(std::move(name)), throws_(throws)
    {
    }
    void OnDebugSessionAvailable(bool available) override
    {
        Hear(name_ + (available ? " available" : " unavailable"));
    }
    void OnDebugContextUpdate(const std::vector<std::string>& context) override
    {
        std::string text = name_ + " context";
        for (const std::string& entry : context) {
            text += " " + entry;
        }
        Hear(text);
    }

private:
    void Hear(const std::string& text)
    {
        if (throws_) {
            throw std::runtime_error(name_ + " fails");
        }
        heard_.push_back(text);
    }

    std::vector<std::string>& heard_;
    std::string name_;
    bool throws_;
};

TEST(JniFallback, FoldersSetWithoutJavaAreAnswered)
{
    WebJavaInterface* const bridge = WebJavaInterface::getInstance();
    bridge->setBaseDir("/host/base");
    bridge->setUsecaseDir("/host/usecases");
    std::string folder;
    EXPECT_EQ(bridge->GetBaseDir(folder), 0);
    EXPECT_EQ(folder, "/host/base");
    EXPECT_EQ(bridge->GetUsecaseDir(folder), 0);
    EXPECT_EQ(folder, "/host/usecases");
}

TEST(JniFallback, AnUnsetUsecaseFolderAnswersMinus101)
{
    QxTesting::InFreshProcess([] {
        std::string folder = "untouched";
        QxTesting::ChildRequire(WebJavaInterface::getInstance()->GetUsecaseDir(folder) == -101, "-101");
        QxTesting::ChildRequire(folder == "untouched", "the folder is left as it was");
    });
}

TEST(JniFallback, WithoutASessionLibraryThereAreNoDevicesAndTheBaseIsKept)
{
    const QxTesting::TemporaryFolder base;
    WebJavaInterface* const bridge = WebJavaInterface::getInstance();
    bridge->initJavaInterface(nullptr, base.Path().c_str());
    EXPECT_EQ(bridge->GetNumDevices(), 0);
    EXPECT_EQ(bridge->GetDeviceID(0), 0u);
    uint32_t deviceId = 7;
    std::string typeName = "kept";
    std::string localName = "kept";
    EXPECT_FALSE(bridge->getProcessorInfo("vell2/Armv8a_0", deviceId, typeName, localName));
    EXPECT_EQ(deviceId, 7u);
    EXPECT_EQ(typeName + localName, "keptkept");
    std::string folder;
    EXPECT_EQ(bridge->GetBaseDir(folder), 0);
    EXPECT_EQ(folder, base.Path().string());
}

TEST(JniFallback, ViewsAnswerNoDebugSessionThenNoJavaSide)
{
    WebJavaInterface* const bridge = WebJavaInterface::getInstance();
    bridge->setDebugSessionAvailable(false);
    EXPECT_EQ(bridge->SetDisassemblyViewAddress("1000"), -103);
    EXPECT_EQ(bridge->SetEditorViewLocation("src/main.c", 12), -102) << "the editor view needs no debug session";
    bridge->setDebugSessionAvailable(true);
    EXPECT_EQ(bridge->SetDisassemblyViewAddress("1000"), -102);
    EXPECT_EQ(bridge->SetEditorViewLocation("src/main.c", 12), -102);
    bridge->setDebugSessionAvailable(false);
}

TEST(JniFallback, AStoredSelectionAnswersOneDialogWhoseExtensionsHoldIt)
{
    const struct {
        const char* what;
        const char* extension;  // null: nothing stored
        const char* options;
        int result;
        int index;
    } cases[] = {
        {"listed second", "tdf", R"({"extensions": ["csv", "tdf"]})", 0, 1},
        {"listed twice: the first", "tdf", R"({"extensions": ["tdf", "csv", "tdf"]})", 0, 0},
        {"not listed", "bin", R"({"extensions": ["csv", "tdf"]})", -1, -1},
        {"compared exactly", "TDF", R"({"extensions": ["csv", "tdf"]})", -1, -1},
        {"no extensions", "tdf", R"({"title": "Open"})", -1, -1},
        {"extensions not an array", "tdf", R"({"extensions": "tdf"})", -1, -1},
        {"options not an object", "tdf", R"(["tdf"])", -1, -1},
        {"nothing stored", nullptr, R"({"extensions": ["tdf"]})", -1, -1},
    };
    WebJavaInterface* const bridge = WebJavaInterface::getInstance();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        if (row.extension != nullptr) {
            bridge->setFileSelection("f." + std::string(row.extension), row.extension);
        }
        std::string fileName = "untouched";
        int index = -1;
        EXPECT_EQ(bridge->FileDialog(ParsedJson(row.options), fileName, index), row.result);
        EXPECT_EQ(index, row.index);
        EXPECT_EQ(fileName, row.result == 0 ? "f." + std::string(row.extension) : "untouched");
        // Whatever the first answer, the selection is gone.
        const Json::Value everyExtension = ParsedJson(R"({"extensions": ["csv", "tdf", "bin", "TDF"]})");
        EXPECT_EQ(bridge->FileDialog(everyExtension, fileName, index), -1);
    }
}

TEST(JniFallback, NotificationsReachTheClientsInSetOrderPastAThrowingOne)
{
    std::vector<std::string> heard;
    RecordingClient clients[] = {{heard, "a"}, {heard, "b", true}, {heard, "c"}, {heard, "d"}};
    WebJavaInterface* const bridge = WebJavaInterface::getInstance();
    std::vector<RecordingClient*> order;
    for (RecordingClient& client : clients) {
        EXPECT_TRUE(bridge->AddClient(&client));
        order.push_back(&client);
    }
    EXPECT_FALSE(bridge->AddClient(&clients[0])) << "a client is held once";
    std::sort(order.begin(), order.end());
    const auto expected = [&order, &clients](const std::string& what) {
        std::vector<std::string> lines;
        for (RecordingClient* client : order) {
            if (client != &clients[1]) {
                lines.push_back(std::string(1, static_cast<char>('a' + (client - clients))) + what);
            }
        }
        return lines;
    };

    bridge->setDebugSessionAvailable(true);
    EXPECT_EQ(heard, expected(" available"));
    heard.clear();
    bridge->updateDebugContext({"vell2/Armv8a_0", "vell2/Q5x_1"});
    EXPECT_EQ(heard, expected(" context vell2/Armv8a_0 vell2/Q5x_1"));

    heard.clear();
    bridge->RemoveClient(&clients[0]);
    bridge->setDebugSessionAvailable(false);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "a unavailable"), 0) << "a removed client is not called";
    EXPECT_EQ(heard.size(), 2u);
    for (RecordingClient& client : clients) {
        bridge->RemoveClient(&client);
    }
}

// Waits inside its notification until the test lets it go.
class BlockingClient : public WebJavaNotificationIF {
public:
    void OnDebugSessionAvailable(bool) override
    {
        std::unique_lock<std::mutex> lock(lock_);
        inside_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
        inside_ = false;
        ++calls_;
    }
    void OnDebugContextUpdate(const std::vector<std::string>&) override {}

    bool WaitInside()
    {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return inside_; });
    }
    void Release()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
        changed_.notify_all();
    }
    bool Inside()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return inside_;
    }
    int Calls()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return calls_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool released_ = false;
    int calls_ = 0;
};

TEST(JniFallback, RemovingAClientWaitsForItsNotificationInProgress)
{
    BlockingClient client;
    WebJavaInterface* const bridge = WebJavaInterface::getInstance();
    ASSERT_TRUE(bridge->AddClient(&client));
    std::thread notifier([bridge] { bridge->setDebugSessionAvailable(true); });
    ASSERT_TRUE(client.WaitInside());
    std::atomic<bool> removed{false};
    bool insideWhenRemoved = true;
    std::thread remover([&] {
        bridge->RemoveClient(&client);
        insideWhenRemoved = client.Inside();
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(removed.load()) << "RemoveClient returned during the notification";
    client.Release();
    notifier.join();
    remover.join();
    EXPECT_FALSE(insideWhenRemoved);
    bridge->setDebugSessionAvailable(false);
    EXPECT_EQ(client.Calls(), 1) << "a removed client is never called again";
}

TEST(JniFallback, ConcurrentFirstCallsMakeOneObject)
{
    QxTesting::InFreshProcess([] {
        constexpr int kThreads = 8;
        std::atomic<int> waiting{kThreads};
        std::vector<WebJavaInterface*> made(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int index = 0; index < kThreads; ++index) {
            threads.emplace_back([&waiting, &made, index] {
                --waiting;
                while (waiting.load() > 0) {
                    std::this_thread::yield();
                }
                made[static_cast<std::size_t>(index)] = WebJavaInterface::getInstance();
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        QxTesting::ChildRequire(made[0] != nullptr, "an object is made");
        QxTesting::ChildRequire(std::count(made.begin(), made.end(), made[0]) == kThreads, "all see one object");
    });
}

}  // namespace
