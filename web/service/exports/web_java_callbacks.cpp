// The bridge's calls into Java: the host's folders, its disassembly and
// editor views, and its file dialog, each on the calling thread (attached for
// the call when it is not yet) and each in a local frame of its own. A Java
// exception is cleared before any further JNI call and answers kNoAnswer.
#include <json/json.h>
#include <strings.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jni_support.h"
#include "web_java_interface.h"

namespace {

using JniSupport::ClearException;
using JniSupport::JavaThreadScope;

// The address as hexadecimal text: an optional "0x" and the digits up to the
// first other character; none gives 0. Digits past 64 bits saturate.
uint64_t ParseAddress(const std::string& text)
{
    std::size_t position = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        position = 2;
    }
    uint64_t address = 0;
    for (; position < text.size(); ++position) {
        const char digit = text[position];
        unsigned int value = 0;
        if (digit >= '0' && digit <= '9') {
            value = static_cast<unsigned int>(digit - '0');
        } else if (digit >= 'a' && digit <= 'f') {
            value = static_cast<unsigned int>(digit - 'a' + 10);
        } else if (digit >= 'A' && digit <= 'F') {
            value = static_cast<unsigned int>(digit - 'A' + 10);
        } else {
            break;
        }
        if (address > (UINT64_MAX >> 4)) {
            return UINT64_MAX;
        }
        address = (address << 4) | value;
    }
    return address;
}

// An option of the dialog; null when absent or when the options are not an
// object.
Json::Value Option(const Json::Value& options, const char* name)
{
    return options.isObject() ? options.get(name, Json::Value()) : Json::Value();
}

// An element's text: a string as it is, another scalar as JsonCpp writes it,
// "" for anything else.
std::string ElementText(const Json::Value& element)
{
    if (element.isString() || element.isNumeric() || element.isBool()) {
        return element.asString();
    }
    return std::string();
}

// A Java string of the option, null when it is not a string. False when the
// VM could not make it (its exception cleared).
bool StringArgument(JNIEnv* env, const Json::Value& option, jstring& argument)
{
    argument = nullptr;
    if (!option.isString()) {
        return true;
    }
    argument = JniSupport::ToJavaString(env, option.asString());
    return !ClearException(env) && argument != nullptr;
}

// A Java string array of the option's element texts, null unless it is a
// non-empty array. False when the VM could not make it.
bool StringArrayArgument(JNIEnv* env, const Json::Value& option, jobjectArray& argument)
{
    argument = nullptr;
    if (!option.isArray() || option.empty()) {
        return true;
    }
    const jclass stringClass = env->FindClass("java/lang/String");
    if (ClearException(env) || stringClass == nullptr) {
        return false;
    }
    const jsize count = static_cast<jsize>(option.size());
    argument = env->NewObjectArray(count, stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    if (ClearException(env) || argument == nullptr) {
        return false;
    }
    for (jsize index = 0; index < count; ++index) {
        const Json::Value& entry = option[static_cast<Json::ArrayIndex>(index)];
        const jstring element = JniSupport::ToJavaString(env, ElementText(entry));
        if (ClearException(env) || element == nullptr) {
            return false;
        }
        env->SetObjectArrayElement(argument, index, element);
        env->DeleteLocalRef(element);
        if (ClearException(env)) {
            return false;
        }
    }
    return true;
}

// "style" equal to "save" in any letter case.
bool IsSaveStyle(const Json::Value& style)
{
    if (!style.isString()) {
        return false;
    }
    const std::string text = style.asString();
    return text.size() == 4 && ::strncasecmp(text.data(), "save", 4) == 0;
}

// The selection's fields; false when the object lacks one (its lookup error
// cleared).
bool ReadSelection(JNIEnv* env, jobject selection, std::string& fileName, int& extensionIndex)
{
    const jclass selectionClass = env->GetObjectClass(selection);
    if (ClearException(env) || selectionClass == nullptr) {
        return false;
    }
    const jfieldID nameField = env->GetFieldID(selectionClass, "fileName", "Ljava/lang/String;");
    if (ClearException(env) || nameField == nullptr) {
        return false;
    }
    const jfieldID indexField = env->GetFieldID(selectionClass, "extensionIndex", "I");
    if (ClearException(env) || indexField == nullptr) {
        return false;
    }
    const auto name = static_cast<jstring>(env->GetObjectField(selection, nameField));
    if (ClearException(env)) {
        return false;
    }
    const jint index = env->GetIntField(selection, indexField);
    if (ClearException(env)) {
        return false;
    }
    fileName = JniSupport::FromJavaString(env, name);
    extensionIndex = index;
    return true;
}

}  // namespace

int WebJavaInterface::GetBaseDir(std::string& folder)
{
    return GetFolder(&JavaSide::getBaseDir, &WebJavaInterface::baseFolder_, folder);
}

int WebJavaInterface::GetUsecaseDir(std::string& folder)
{
    return GetFolder(&JavaSide::getUsecaseDir, &WebJavaInterface::usecaseFolder_, folder);
}

int WebJavaInterface::GetFolder(jmethodID JavaSide::*getter, Fallback WebJavaInterface::*fallback,
                                std::string& folder)
{
    try {
        const JavaSide java = Java();
        if (!java.Known()) {
            const std::lock_guard<std::mutex> hold(stateLock_);
            const Fallback& stored = this->*fallback;
            if (!stored.present) {
                return kAttachFailed;
            }
            folder = stored.folder;
            return 0;
        }
        const JavaThreadScope thread(java.vm);
        if (thread.AttachResult() != JNI_OK) {
            return kAttachFailed;
        }
        if (java.*getter == nullptr) {
            return kNoJavaSide;
        }
        JNIEnv* const env = thread.Env();
        if (env == nullptr) {
            return kNoAnswer;
        }
        const auto answer = static_cast<jstring>(env->CallStaticObjectMethod(java.webScopeClass, java.*getter));
        if (ClearException(env)) {
            return kNoAnswer;
        }
        folder = JniSupport::FromJavaString(env, answer);
        return 0;
    } catch (...) {
        return kNoAnswer;
    }
}

int WebJavaInterface::SetDisassemblyViewAddress(const std::string& address)
{
    if (!debugSessionAvailable_.load()) {
        return kNoDebugSession;
    }
    return CallView(&JavaSide::setDisassemblyViewAddress, [&address](JNIEnv* env, jclass webScope, jmethodID view) {
        return env->CallStaticIntMethod(webScope, view, static_cast<jlong>(ParseAddress(address)));
    });
}

int WebJavaInterface::SetEditorViewLocation(const std::string& fileName, int lineNumber)
{
    return CallView(&JavaSide::setEditorViewLocation,
                    [&fileName, lineNumber](JNIEnv* env, jclass webScope, jmethodID view) -> jint {
                        const jstring file = JniSupport::ToJavaString(env, fileName);
                        if (ClearException(env) || file == nullptr) {
                            return kNoAnswer;
                        }
                        return env->CallStaticIntMethod(webScope, view, file, static_cast<jint>(lineNumber));
                    });
}

int WebJavaInterface::CallView(jmethodID JavaSide::*view, const ViewCall& call)
{
    try {
        const JavaSide java = Java();
        if (!java.Known()) {
            return kNoJavaSide;
        }
        const JavaThreadScope thread(java.vm);
        if (thread.AttachResult() != JNI_OK) {
            return kAttachFailed;
        }
        if (java.*view == nullptr) {
            return kMethodMissing;
        }
        JNIEnv* const env = thread.Env();
        if (env == nullptr) {
            return kNoAnswer;
        }
        const jint result = call(env, java.webScopeClass, java.*view);
        return ClearException(env) ? kNoAnswer : result;
    } catch (...) {
        return kNoAnswer;
    }
}

int WebJavaInterface::FileDialog(const Json::Value& options, std::string& fileName, int& extensionIndex)
{
    try {
        const JavaSide java = Java();
        if (!java.Known()) {
            return FileDialogWithoutJava(options, fileName, extensionIndex);
        }
        const JavaThreadScope thread(java.vm);
        if (thread.AttachResult() != JNI_OK) {
            return thread.AttachResult();
        }
        if (java.fileDialog == nullptr) {
            return kMethodMissing;
        }
        JNIEnv* const env = thread.Env();
        if (env == nullptr) {
            return kNoAnswer;
        }
        jstring title = nullptr;
        jstring path = nullptr;
        jobjectArray extensions = nullptr;
        jobjectArray names = nullptr;
        if (!StringArgument(env, Option(options, "title"), title) ||
            !StringArgument(env, Option(options, "path"), path) ||
            !StringArrayArgument(env, Option(options, "extensions"), extensions) ||
            !StringArrayArgument(env, Option(options, "names"), names)) {
            return kNoAnswer;
        }
        const jboolean open = IsSaveStyle(Option(options, "style")) ? JNI_FALSE : JNI_TRUE;
        const jobject selection =
            env->CallStaticObjectMethod(java.webScopeClass, java.fileDialog, open, title, path, extensions, names);
        if (ClearException(env) || selection == nullptr) {
            return kNoAnswer;
        }
        std::string chosenName;
        int chosenIndex = -1;
        if (!ReadSelection(env, selection, chosenName, chosenIndex)) {
            return kNoAnswer;
        }
        fileName = std::move(chosenName);
        extensionIndex = chosenIndex;
        return 0;
    } catch (...) {
        return kNoAnswer;
    }
}

int WebJavaInterface::FileDialogWithoutJava(const Json::Value& options, std::string& fileName, int& extensionIndex)
{
    std::string storedName;
    std::string storedExtension;
    {
        const std::lock_guard<std::mutex> hold(stateLock_);
        if (!hasFileSelection_) {
            return kNoAnswer;
        }
        // The stored selection answers one dialog only.
        hasFileSelection_ = false;
        storedName = std::move(selectionFileName_);
        storedExtension = std::move(selectionExtension_);
    }
    const Json::Value extensions = Option(options, "extensions");
    if (!extensions.isArray()) {
        return kNoAnswer;
    }
    for (Json::ArrayIndex index = 0; index < extensions.size(); ++index) {
        if (extensions[index].isString() && extensions[index].asString() == storedExtension) {
            fileName = storedName;
            extensionIndex = static_cast<int>(index);
            return 0;
        }
    }
    return kNoAnswer;
}
