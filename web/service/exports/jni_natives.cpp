// The native methods of the host's Java class. Each makes sure the bridge
// exists, and catches everything: no C++ exception reaches Java.
#include <string>
#include <vector>

#include "jni_support.h"
#include "web_java_interface.h"
#include "web_java_natives.h"

namespace {

using JniSupport::FromJavaString;

// {local name, component type name}; null, the VM's exception pending, when
// it cannot be made.
jobjectArray ProcessorInfoArray(JNIEnv* env, const std::string& localName, const std::string& typeName)
{
    const jclass stringClass = env->FindClass("java/lang/String");
    if (env->ExceptionCheck() || stringClass == nullptr) {
        return nullptr;
    }
    const jobjectArray info = env->NewObjectArray(2, stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    if (env->ExceptionCheck() || info == nullptr) {
        return nullptr;
    }
    const std::string* const texts[] = {&localName, &typeName};
    for (jsize index = 0; index < 2; ++index) {
        const jstring element = JniSupport::ToJavaString(env, *texts[index]);
        if (env->ExceptionCheck() || element == nullptr) {
            env->DeleteLocalRef(info);
            return nullptr;
        }
        env->SetObjectArrayElement(info, index, element);
        env->DeleteLocalRef(element);
        if (env->ExceptionCheck()) {
            env->DeleteLocalRef(info);
            return nullptr;
        }
    }
    return info;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_initJavaInterface(JNIEnv* env, jclass,
                                                                                    jstring baseFolder)
{
    try {
        WebJavaInterface* const bridge = WebJavaInterface::getInstance();
        const std::string folder = FromJavaString(env, baseFolder);
        bridge->initJavaInterface(env, folder.c_str());
    } catch (...) {
    }
}

JNIEXPORT jint JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_getWebScopePortNumber(JNIEnv*, jclass)
{
    try {
        return WebJavaInterface::getInstance()->getWebScopePortNumber();
    } catch (...) {
        return -1;
    }
}

JNIEXPORT jint JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_getNumDevices(JNIEnv*, jclass)
{
    try {
        return WebJavaInterface::getInstance()->GetNumDevices();
    } catch (...) {
        return 0;
    }
}

JNIEXPORT jint JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_getDeviceID(JNIEnv*, jclass, jint index)
{
    try {
        return static_cast<jint>(WebJavaInterface::getInstance()->GetDeviceID(index));
    } catch (...) {
        return 0;
    }
}

JNIEXPORT jobjectArray JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_getProcessorInfo(JNIEnv* env, jclass,
                                                                                           jstring processorName)
{
    try {
        WebJavaInterface* const bridge = WebJavaInterface::getInstance();
        const std::string name = FromJavaString(env, processorName);
        uint32_t deviceId = 0;
        std::string typeName;
        std::string localName;
        if (!bridge->getProcessorInfo(name, deviceId, typeName, localName)) {
            return nullptr;
        }
        return ProcessorInfoArray(env, localName, typeName);
    } catch (...) {
        return nullptr;
    }
}

JNIEXPORT void JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_setDebugSessionAvailable(JNIEnv*, jclass,
                                                                                           jboolean available)
{
    try {
        WebJavaInterface::getInstance()->setDebugSessionAvailable(available == JNI_TRUE);
    } catch (...) {
    }
}

JNIEXPORT void JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_updateDebugContext(JNIEnv* env, jclass,
                                                                                     jobjectArray context)
{
    try {
        WebJavaInterface* const bridge = WebJavaInterface::getInstance();
        std::vector<std::string> texts;
        const jsize count = context != nullptr ? env->GetArrayLength(context) : 0;
        texts.reserve(static_cast<std::size_t>(count));
        for (jsize index = 0; index < count; ++index) {
            // One element's reference at a time, however long the context.
            const auto element = static_cast<jstring>(env->GetObjectArrayElement(context, index));
            if (env->ExceptionCheck()) {
                return;
            }
            texts.push_back(FromJavaString(env, element));
            env->DeleteLocalRef(element);
        }
        bridge->updateDebugContext(texts);
    } catch (...) {
    }
}

}  // extern "C"
