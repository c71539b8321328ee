// The file dialog of a saved trace whose program file is gone, answered by
// the host's Java side: a program that embeds one VM with the tests' Java
// class (web/service/tests/java), whose dialog answers "chosen.tdf" or
// nothing, over the trace tree's PipeFactory double.
#include <gtest/gtest.h>

#include <json/value.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "engine_testing.h"
#include "qx_testing/temporary_folder.h"
#include "trace_app.h"
#include "web_java_interface.h"
#include "web_lumen_tools.h"
#include "web_operation.h"
#include "web_testing/java_vm.h"

namespace {

using ConfigManagerTesting::PipeFactoryDouble;
using WebTesting::CallWebScopeString;
using WebTesting::CallWebScopeVoid;
using WebTesting::JavaVmEnvironment;

const auto* const kVm = ::testing::AddGlobalTestEnvironment(new JavaVmEnvironment(QX_TEST_CLASS_PATH));

constexpr const char* kCpu = "vell2/Armv8a_0";
const std::string kTreeBase = QX_TRACE_TREE "/wkb_base/";

class TraceFileDialog : public testing::Test {
protected:
    void SetUp() override
    {
        ConfigManagerTesting::TestProfile();
        // The engine first, on the tree's folder; then the Java side, whose
        // folders are not the tree's.
        engine_ = EngineTesting::Engine(kTreeBase);
        ASSERT_NE(engine_, nullptr);
        ASSERT_NE(JavaVmEnvironment::MainEnv(), nullptr);
        WebJavaInterface::getInstance()->initJavaInterface(JavaVmEnvironment::MainEnv(), kTreeBase.c_str());
        pipe_.AddCpu(kCpu, program_);
        pipe_.AddReceiver("ETB");
        pipe_.AddColumn("Index", 1, 32, false);
        pipe_.GenerateRows(3);
    }
    void TearDown() override
    {
        CallWebScopeVoid("answerWith", "VALUE");
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        for (int handle : handles_) {
            engine_->DestroyTrace(handle);
        }
        CTraceApp::ReleaseAll();
    }

    // A trace saved from a live trace, its program file then removed.
    std::string SavedWithoutItsProgram()
    {
        QxTesting::WriteFile(program_, "program image");
        const int handle = WebOperation::CreateHandle();
        handles_.push_back(handle);
        WebOperation& record = *WebOperation::FindHandle(handle);
        record.kind = WebOperation::kTrace;
        record.name = kCpu;
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        EXPECT_EQ(engine_->CreateTrace(handle), 0) << engine_->LastError();
        Json::Value info(Json::objectValue);
        info["deviceId"] = 1;
        info["useCases"] = Json::Value(Json::arrayValue);
        const std::string path = folder_ / "moved.tdf";
        EXPECT_TRUE(record.traceApp->SaveBinaryTraceFile(path, info));
        std::filesystem::remove(program_);
        return path;
    }

    // CreateTrace of a trace-data-file operation of the file; its result,
    // the text in error.
    int Reopen(const std::string& path, std::string& error)
    {
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        int handle = -1;
        EXPECT_EQ(engine_->CreateOperation(1, path, handle, WebOperation::kTraceDataFile), 0);
        handles_.push_back(handle);
        const int result = engine_->CreateTrace(handle);
        error = engine_->LastError();
        return result;
    }

    PipeFactoryDouble pipe_;
    WebLumenTools* engine_ = nullptr;
    std::vector<int> handles_;
    QxTesting::TemporaryFolder folder_;
    const std::string program_ = folder_ / "loop.bin";
};

TEST_F(TraceFileDialog, TheChosenFileBecomesTheDecodersProgramFile)
{
    const std::string path = SavedWithoutItsProgram();
    CallWebScopeString("takeLastCall");
    std::string error;
    EXPECT_EQ(Reopen(path, error), 0) << error;
    EXPECT_EQ(CallWebScopeString("takeLastCall"), R"(fileDialog(true, "Select .out file", null, null, null))");
    const std::vector<std::string> log = pipe_.CallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "CreateDecoder vell2/Armv8a_0 ETB chosen.tdf " + path + " file-driver"),
              log.end())
        << ::testing::PrintToString(log);
}

TEST_F(TraceFileDialog, ADialogThatChoosesNothingStopsTheDecoder)
{
    const std::string path = SavedWithoutItsProgram();
    CallWebScopeVoid("answerWith", "NULL");
    std::string error;
    EXPECT_EQ(Reopen(path, error), -5);
    EXPECT_EQ(error, "Could not open coff file '" + program_ + "'");
    CallWebScopeVoid("answerWith", "THROW");
    EXPECT_EQ(Reopen(path, error), -5);
    EXPECT_EQ(error, "Could not open coff file '" + program_ + "'");
}

}  // namespace
