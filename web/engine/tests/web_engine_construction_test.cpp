// The engine's construction in a process of its own: each library of the
// host's installation that cannot be loaded, and an EmuTgtLink without its
// factory, leave no engine and no registration behind, and the next call
// tries again; without the session library the engine is made, reduced.
#include <gtest/gtest.h>

#include <json/value.h>

#include <string>

#include "EmuTgtLinkTesting.h"
#include "LumenTesting.h"
#include "engine_testing.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/platform_log_capture.h"

namespace {

using EngineTesting::kBase;
using QxTesting::ChildRequire;

const std::string kAnalysis = kBase + "probe/analysis/bin/";

// The engine made while the library cannot be loaded.
WebLumenTools* EngineWithout(const std::string& library)
{
    Platform::SetEnvironmentVariable(Platform::kUnloadableLibrariesVariable, library);
    WebLumenTools* const engine = WebLumenTools::GetInstance();
    Platform::UnsetEnvironmentVariable(Platform::kUnloadableLibrariesVariable);
    return engine;
}

void RequireNoEngineLeftBehind(WebLumenTools* engine, const std::string& logFile, const std::string& reason)
{
    ChildRequire(engine == nullptr, "no engine");
    ChildRequire(LumenTest_CleanupCallbackCount() == 0, "no cleanup callback left with lumen");
    ChildRequire(EmuTgtLinkTesting::AdapterConsumerCount() == 0, "no adapter listener left with EmuTgtLink");
    ChildRequire(QxTesting::LogShows(logFile, "Exception occurred when creating web trace engine: " + reason),
                 "the reason logged: " + reason + "\n" + QxTesting::ReadFile(logFile));
}

TEST(EngineConstruction, WithoutALibraryOfTheHostThereIsNoEngineUntilItLoads)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        RequireNoEngineLeftBehind(WebLumenTools::GetInstance(), logFile, "Failed to locate WKB base directory");

        WebJavaInterface::getInstance()->setBaseDir(kBase);
        const struct {
            const char* library;
            std::string reason;
        } missing[] = {
            {"lumen",                 "Unable to load lumenTools library: " + kAnalysis + "lumen.so"},
            {"qx_objread",            "Unable to load qx_objread library: " + kBase + "DbgCore/bin/qx_objread.so"},
            {"EVXProperties",         "Unable to load EVXProperties library: " + kAnalysis + "EVXProperties.so"},
            {"EvxPropertyKit",        "Unable to load EvxPropertyKit library: " + kAnalysis + "EvxPropertyKit.so"},
            {"EmuTgtLink",            "Unable to load EmuTgtLink library: " + kAnalysis + "EmuTgtLink.so"},
            {"qx_evxt_setup_manager", "Unable to load qx_evxt libraries"},
            {"qx_evxt_database",      "Unable to load qx_evxt libraries"},
        };
        for (const auto& row : missing) {
            RequireNoEngineLeftBehind(EngineWithout(row.library), logFile, row.reason);
        }

        // A tree whose EmuTgtLink lacks NewTgtAccess.
        WebJavaInterface::getInstance()->setBaseDir(QX_TEST_HOST_TREE "/wkb_base");
        RequireNoEngineLeftBehind(WebLumenTools::GetInstance(), logFile,
                                  "Unable to load function from EmuTgtLink library");

        // Without the session library: an engine without session access.
        WebJavaInterface::getInstance()->setBaseDir(kBase);
        WebLumenTools* const engine = EngineWithout("qx_evxt_session");
        ChildRequire(engine != nullptr, "an engine without the session library");
        ChildRequire(!engine->HasSessionLibrary() && engine->DebugToolsFolder().empty() &&
                         engine->SessionManager() == nullptr && !engine->SessionActive() &&
                         !engine->CleanupRegistrationPending(),
                     "no session access, no debug-tools folder, no session");
        ChildRequire(engine->BaseFolder() == kBase, "the base folder");
        ChildRequire(LumenTest_CleanupCallbackCount() == 1 && EmuTgtLinkTesting::AdapterConsumerCount() == 1,
                     "registered with lumen and EmuTgtLink");
        const EngineTesting::Listing listing = EngineTesting::ListDevices(*engine, false, "capture.tdf");
        const std::string reduced = "Cannot get devices, qx_evxt_setup_manager not available";
        ChildRequire(listing.result == -1 && listing.error == reduced, "the reduced engine's text: " + listing.error);
        {
            const std::lock_guard<boost::mutex> hold(engine->EngineLock());
            int handle = -1;
            ChildRequire(engine->CreateOperation(0, "vell2/Q9x_0", handle, 1) == -2 && engine->LastError() == reduced,
                         "no operation without the session library: " + engine->LastError());
        }
        ChildRequire(WebLumenTools::GetInstance() == engine, "the one engine from now on");
    });
}

}  // namespace
