// The bridge's calls into a Java class that lacks two callbacks (getBaseDir
// and fileDialog): those answer their result codes without calling Java, the
// ones the class has still work.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "web_java_interface.h"
#include "web_testing/java_vm.h"

namespace {

using WebTesting::JavaVmEnvironment;

const auto* const kVm = ::testing::AddGlobalTestEnvironment(new JavaVmEnvironment(QX_TEST_CLASS_PATH));

TEST(JniPartialClass, MissingCallbacksAnswerTheirCodes)
{
    ASSERT_NE(JavaVmEnvironment::MainEnv(), nullptr);
    WebJavaInterface* const bridge = WebJavaInterface::getInstance();
    bridge->initJavaInterface(JavaVmEnvironment::MainEnv(), "/nonexistent/wkb_base/");
    bridge->setBaseDir("/fall-back/base");

    std::string folder = "untouched";
    EXPECT_EQ(bridge->GetBaseDir(folder), -102) << "no fall-back once Java is known";
    EXPECT_EQ(folder, "untouched");
    std::string fileName;
    int index = -1;
    EXPECT_EQ(bridge->FileDialog(Json::Value(Json::objectValue), fileName, index), -100);
    EXPECT_EQ(bridge->GetUsecaseDir(folder), 0);
    EXPECT_EQ(folder, "/host/usecases");
    EXPECT_EQ(bridge->SetEditorViewLocation("src/main.c", 3), 7);

    EXPECT_EQ(JavaVmEnvironment::MainEnv()->ExceptionCheck(), JNI_FALSE);
    const std::string output = JavaVmEnvironment::Output();
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
}

}  // namespace
