#include "web_testing/java_vm.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace WebTesting {

namespace {

constexpr const char* kWebScopeClass = "com/qx/dbgtrc/webapp/WebScopeInterface";

JavaVM* vm = nullptr;
JNIEnv* mainEnv = nullptr;
std::mutex outputLock;
std::string& output = *new std::string;

// The VM's printing hook: kept, and passed on to standard error.
jint JNICALL KeepOutput(FILE* stream, const char* format, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        return length;
    }
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    {
        const std::lock_guard<std::mutex> hold(outputLock);
        output.append(text.data(), static_cast<std::size_t>(length));
    }
    std::fputs(text.data(), stream != nullptr ? stream : stderr);
    return length;
}

// Fails the test on a pending Java exception, which it clears.
void ExpectNoException(JNIEnv* env, const char* what)
{
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        ADD_FAILURE() << what << " threw";
    }
}

// The static method of the class, and the class; null when either is
// missing, which fails the test.
jmethodID WebScopeMethod(JNIEnv* env, const char* method, const char* signature, jclass& webScope)
{
    webScope = env->FindClass(kWebScopeClass);
    ExpectNoException(env, kWebScopeClass);
    if (webScope == nullptr) {
        return nullptr;
    }
    const jmethodID id = env->GetStaticMethodID(webScope, method, signature);
    ExpectNoException(env, method);
    return id;
}

}  // namespace

void JavaVmEnvironment::SetUp()
{
    std::string classPathOption = "-Djava.class.path=" + classPath_;
    JavaVMOption options[4] = {};
    options[0].optionString = classPathOption.data();
    options[1].optionString = const_cast<char*>("-Xcheck:jni");
    options[2].optionString = const_cast<char*>("-Xrs");
    options[3].optionString = const_cast<char*>("vfprintf");
    options[3].extraInfo = reinterpret_cast<void*>(&KeepOutput);
    JavaVMInitArgs arguments{};
    arguments.version = JNI_VERSION_1_8;
    arguments.nOptions = 4;
    arguments.options = options;
    arguments.ignoreUnrecognized = JNI_FALSE;
    const jint created = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&mainEnv), &arguments);
    ASSERT_EQ(created, JNI_OK) << "the Java VM cannot be made";
}

void JavaVmEnvironment::TearDown()
{
    if (vm != nullptr) {
        vm->DestroyJavaVM();
        vm = nullptr;
        mainEnv = nullptr;
    }
}

JavaVM* JavaVmEnvironment::Vm()
{
    return vm;
}

JNIEnv* JavaVmEnvironment::MainEnv()
{
    return mainEnv;
}

std::string JavaVmEnvironment::Output()
{
    const std::lock_guard<std::mutex> hold(outputLock);
    return output;
}

void CallWebScopeVoid(const char* method, const std::string& argument)
{
    JNIEnv* const env = mainEnv;
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(env->PushLocalFrame(8), 0);
    jclass webScope = nullptr;
    if (const jmethodID id = WebScopeMethod(env, method, "(Ljava/lang/String;)V", webScope)) {
        const jstring text = env->NewStringUTF(argument.c_str());
        ExpectNoException(env, "NewStringUTF");
        env->CallStaticVoidMethod(webScope, id, text);
        ExpectNoException(env, method);
    }
    env->PopLocalFrame(nullptr);
}

std::string CallWebScopeString(const char* method)
{
    JNIEnv* const env = mainEnv;
    if (env == nullptr || env->PushLocalFrame(8) != 0) {
        ADD_FAILURE() << "no Java VM for " << method;
        return std::string();
    }
    std::string result;
    jclass webScope = nullptr;
    if (const jmethodID id = WebScopeMethod(env, method, "()Ljava/lang/String;", webScope)) {
        const auto text = static_cast<jstring>(env->CallStaticObjectMethod(webScope, id));
        ExpectNoException(env, method);
        if (text != nullptr) {
            const char* const characters = env->GetStringUTFChars(text, nullptr);
            ExpectNoException(env, "GetStringUTFChars");
            if (characters != nullptr) {
                result = characters;
                env->ReleaseStringUTFChars(text, characters);
            }
        }
    }
    env->PopLocalFrame(nullptr);
    return result;
}

}  // namespace WebTesting
