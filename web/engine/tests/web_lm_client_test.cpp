// lumen's job client of the service over the lumen stand-in's manager and job
// manager: its registrations per CPU id, the job events it passes on, its
// error without lumen's interfaces; and the service's lumen error object.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LumenTesting.h"
#include "lumen_tools.h"
#include "web_lm_client.h"
#include "web_lm_error.h"

namespace {

// The longest wait for lumen's thread to deliver the fired events.
constexpr int kWaitMs = 5000;

// Records each event with the CPU's name; lumen calls it on its own thread.
class RecordingEvents : public WebLMClientEventIf {
public:
    void OnPreRun(const std::string& cpu) override { Record("PreRun " + cpu); }
    void OnJobUpdate(const std::string& cpu) override { Record("JobUpdate " + cpu); }

    // Gives a copy made under the lock, since lumen's thread may add an event while the caller is
    // still looking at the list.
    std::vector<std::string> Events()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return events_;
    }

private:
    void Record(const std::string& event)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        events_.push_back(event);
    }

    std::mutex lock_;
    std::vector<std::string> events_;
};

Qx::Kel::Lumen::lumenToolsMgrIF* Manager()
{
    // Stays null unless the call fills it in, and the client treats a null interface as lumen not
    // being available.
    Qx::Kel::Lumen::lumenToolsMgrIF* manager = nullptr;
    GetlumenToolsMgrIF(&manager);
    return manager;
}

Qx::Kel::Lumen::JobMgrIF* JobManager()
{
    Qx::Kel::Lumen::JobMgrIF* jobManager = nullptr;
    GetlumenToolsJobMgrIF(&jobManager);
    return jobManager;
}

class LumenClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        LumenTest_Reset();
        // The second argument is the CPU id, the key the client registers by. The tests find 9 and
        // 10 again through CurrentId().
        LumenTest_AddCpu("vell2/Q9x_0", 9);
        LumenTest_AddCpu("vell2/Q9x_1", 10);
        // Two names of one CPU id, as a CPU known by its global and its
        // local name.
        LumenTest_AddCpu("vell2/core0", 9);
        client_ = std::make_unique<WebLMClientBase>(&events_);
        ASSERT_TRUE(client_->Init("WebClient0", 0, Manager(), JobManager()));
    }

    // Declared before the client, so it is destroyed after it. The client holds only a pointer to
    // it and may be called from lumen's thread until it is gone.
    RecordingEvents events_;
    std::unique_ptr<WebLMClientBase> client_;
};

TEST_F(LumenClient, IsHeldOncePerCpuIdHoweverOftenAndUnderWhateverNameItAttaches)
{
    // Three attachments under two names all mean id 9, so lumen must see one registration.
    client_->Attach("vell2/Q9x_0", false);
    client_->Attach("vell2/Q9x_0", false);
    client_->Attach("vell2/core0", false);
    EXPECT_EQ(LumenTest_ManagerClientCount("vell2/Q9x_0"), 1);
    EXPECT_EQ(client_->CurrentId(), -1) << "not made current";

    // Only an attachment with true makes the CPU current; until then the current id is -1.
    client_->Attach("vell2/Q9x_1", true);
    EXPECT_EQ(LumenTest_ManagerClientCount("vell2/Q9x_1"), 1);
    EXPECT_EQ(client_->CurrentId(), 10);
    EXPECT_EQ(client_->CurrentName(), "vell2/Q9x_1");

    // One Detach undoes all three attachments, as they are not counted. The result tells whether
    // any id is still attached: true here because of id 10, and false below once that one goes
    // too.
    EXPECT_TRUE(client_->Detach("vell2/core0")) << "the other id stays";
    EXPECT_EQ(LumenTest_ManagerClientCount("vell2/Q9x_0"), 0) << "one id, whichever name it goes by";
    EXPECT_FALSE(client_->Detach("vell2/Q9x_1"));
    EXPECT_EQ(client_->CurrentId(), -1) << "the current name detached";
    EXPECT_EQ(client_->CurrentName(), "");
    EXPECT_FALSE(client_->IsAttached());
    EXPECT_EQ(LumenTest_ManagerClientCount("vell2/Q9x_1"), 0);
}

TEST_F(LumenClient, PassesOnPreRunsAndJobUpdatesWithTheNameItAttachedUnder)
{
    client_->Attach("vell2/Q9x_0", false);
    // Kind 0 arrives as a pre-run and kind 3 as a job update. Kind 1 reaches the client as well,
    // since the call reports one receiver, but is not passed on, so three firings leave two
    // events.
    for (const int kind : {0, 3, 1}) {
        EXPECT_EQ(LumenTest_FireJobEvent("vell2/Q9x_0", kind), 1) << kind;
    }
    // The result is the number of clients told: 0 for a known CPU without a client, and -1 for a
    // name lumen does not know.
    EXPECT_EQ(LumenTest_FireJobEvent("vell2/Q9x_1", 0), 0) << "not attached for it";
    EXPECT_EQ(LumenTest_FireJobEvent("vell2/none", 0), -1);
    // The events arrive on lumen's thread, so the list is complete only after this wait.
    ASSERT_TRUE(LumenTest_WaitForJobEvents(kWaitMs));
    EXPECT_EQ(events_.Events(), (std::vector<std::string>{"PreRun vell2/Q9x_0", "JobUpdate vell2/Q9x_0"}));

    // Called directly on this thread, so these events follow the two above as entries 2 and 3. An
    // unknown id is no error: the event is passed on with an empty name.
    EXPECT_TRUE(client_->OnJobEvent(3, 77)) << "an id never attached";
    EXPECT_TRUE(client_->OnJobEvent(Qx::Kel::Lumen::JobMgrIF::eNotifyType{}, 78));
    EXPECT_EQ(events_.Events().at(2), "JobUpdate ");
    EXPECT_EQ(events_.Events().at(3), "PreRun ");
}

TEST_F(LumenClient, DestructionTakesItFromLumenForEveryId)
{
    client_->Attach("vell2/Q9x_0", false);
    client_->Attach("vell2/Q9x_1", true);
    // Reattaching must not add a second registration, or one would remain after the client's
    // destruction.
    EXPECT_EQ(client_->Reattach(), 0);
    EXPECT_EQ(LumenTest_ManagerClientCount("vell2/Q9x_1"), 1) << "held once";
    client_.reset();
    EXPECT_EQ(LumenTest_ManagerClientCount("vell2/Q9x_0"), 0);
    EXPECT_EQ(LumenTest_ManagerClientCount("vell2/Q9x_1"), 0);
}

TEST_F(LumenClient, WithoutLumensInterfacesRaisesEvxNotAvailable)
{
    const auto expectError = [](const char* what, const std::function<void()>& call) {
        try {
            call();
            // Reached only when the call returned normally, so a missing exception fails the test
            // instead of passing unnoticed.
            ADD_FAILURE() << what << " did not throw";
        } catch (WebLMError& error) {
            EXPECT_STREQ(error.GetTitle(), "") << what;
            EXPECT_STREQ(error.GetErrorText(), "EVX not available") << what;
            EXPECT_STREQ(error.GetDetailedText(), "") << what;
            EXPECT_EQ(error.GetSeverity(), Qx::Kel::Lumen::lumenToolsErrorIF::Error) << what;
        }
    };
    // Each pass leaves out one of the two interfaces, because either one missing is enough for the
    // error.
    for (const bool withManager : {false, true}) {
        WebLMClientBase client(&events_);
        client.Init("WebClient1", 0, withManager ? Manager() : nullptr, withManager ? nullptr : JobManager());
        expectError("Attach", [&] { client.Attach("vell2/Q9x_0", true); });
        expectError("Detach", [&] { client.Detach("vell2/Q9x_0"); });
        expectError("Reattach", [&] { client.Reattach(); });
    }
    // In one pass the manager was there, so this shows that Attach fails before it registers
    // anything with it.
    EXPECT_EQ(LumenTest_ManagerClientCount("vell2/Q9x_0"), 0);
}

TEST_F(LumenClient, IsTheSameClientAsAnyOfTheSameName)
{
    // Clients compare by name alone: this one was never given lumen's interfaces and still equals
    // the fixture's.
    WebLMClientBase same(&events_);
    same.LMMClientInit("WebClient0", {});
    WebLMClientBase other(&events_);
    other.LMMClientInit("WebClient1", {});
    WebLMClientBase unnamed(&events_);
    WebLMClientBase empty(&events_);
    empty.LMMClientInit(nullptr, {});
    EXPECT_TRUE(*client_ == same);
    EXPECT_FALSE(*client_ == other);
    EXPECT_TRUE(unnamed == empty) << "no name is the empty name";
    // The null name is handed back as null, although the comparison treats it like an empty one.
    EXPECT_EQ(empty.GetClientName(), nullptr);
    EXPECT_STREQ(client_->GetClientName(), "WebClient0");
}

TEST(LumenError, KeepsItsTextsAsGivenAndStacksThemOnRequest)
{
    using Severity = Qx::Kel::Lumen::lumenToolsErrorIF::Severity_Type;
    // The expected 2 is the severity of an error nobody set one for. PushText moves the old error
    // text in front of the details, so "o" with detail "d" becomes "o\nd" under the new text "n".
    // Null and empty both clear a text.
    const struct {
        const char* what;
        std::function<void(WebLMError&)> act;
        const char* title;
        const char* errorText;
        const char* detailedText;
        int severity;
    } cases[] = {
        {"detail a then b", [](WebLMError& e) { e.AddDetailedInfo("a"); e.AddDetailedInfo("b"); }, "", "", "a\nb", 2},
        {"PushText n on o and d",
         [](WebLMError& e) { e.SetErrorText("o"); e.AddDetailedInfo("d"); e.PushText("n"); }, "", "n", "o\nd", 2},
        {"null and empty texts",
         [](WebLMError& e) { e.SetTitle("t"); e.SetTitle(nullptr); e.SetErrorText("x"); e.SetErrorText(""); },
         "", "", "", 2},
        {"a severity out of the range, stored as given",
         [](WebLMError& e) { e.SetSeverity(static_cast<Severity>(9)); e.SetTitle("Title"); }, "Title", "", "", 9},
    };
    for (const auto& c : cases) {
        WebLMError error;
        c.act(error);
        // The copy must hold the same texts and severity as its source, so both go through the
        // same checks.
        const WebLMError copy = error;
        for (const WebLMError* checked : {static_cast<const WebLMError*>(&error), &copy}) {
            WebLMError e = *checked;
            EXPECT_STREQ(e.GetTitle(), c.title) << c.what;
            EXPECT_STREQ(e.GetErrorText(), c.errorText) << c.what;
            EXPECT_STREQ(e.GetDetailedText(), c.detailedText) << c.what;
            EXPECT_EQ(static_cast<int>(e.GetSeverity()), c.severity) << c.what;
        }
    }
    // Created with new because Delete() ends the object's life here in place of a delete
    // expression.
    WebLMError* const made = new WebLMError("t", "e", "d", Qx::Kel::Lumen::lumenToolsErrorIF::Warning);
    made->Delete();
}

}  // namespace
