// One Java VM in a test program, as a host embeds it: made once for the
// program with -Xcheck:jni and -Xrs on a test class path, in a global test
// environment, on the main thread, which stays attached. Everything the VM
// prints goes through a hook that keeps it, so that a test can fail on a
// warning of the JNI checks. Not for the sanitizer builds: the VM's signal
// handling clashes with theirs.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <string>

namespace WebTesting {

class JavaVmEnvironment : public ::testing::Environment {
public:
    explicit JavaVmEnvironment(std::string classPath) : classPath_(std::move(classPath)) {}

    void SetUp() override;
    void TearDown() override;

    // Null until SetUp has made the VM.
    static JavaVM* Vm();
    // The main thread's environment.
    static JNIEnv* MainEnv();
    // What the VM has printed so far.
    static std::string Output();

private:
    std::string classPath_;
};

// A static method of com/qx/dbgtrc/webapp/WebScopeInterface called on the main
// thread: (String) -> void and () -> String. Each fails the test on a Java
// exception and clears it.
void CallWebScopeVoid(const char* method, const std::string& argument);
std::string CallWebScopeString(const char* method);

}  // namespace WebTesting
