// What the bridge's two directions share of JNI: a thread's environment for
// one call into Java, and texts across the boundary. Java strings are
// UTF-16; the service's texts are UTF-8, from the browser as well, so they
// are converted here rather than handed to the VM's modified UTF-8, which
// does not accept every byte sequence a text may hold.
#pragma once

#include <jni.h>

#include <string>

namespace JniSupport {

// The calling thread's environment for one call into Java. The thread is
// attached only when it was not attached yet, and then detached again at the
// end: a Java thread, or one attached elsewhere, stays as it was. The call
// runs in a local frame of its own, popped at the end, so that no reference
// is left behind on a thread that stays attached.
class JavaThreadScope {
public:
    explicit JavaThreadScope(JavaVM* vm);
    ~JavaThreadScope();
    JavaThreadScope(const JavaThreadScope&) = delete;
    JavaThreadScope& operator=(const JavaThreadScope&) = delete;

    // JNI_OK when the thread has an environment, else the VM's code for the
    // failed attach.
    jint AttachResult() const { return attachResult_; }
    // The environment, its frame pushed; null when attaching or pushing the
    // frame failed.
    JNIEnv* Env() const { return framePushed_ ? env_ : nullptr; }

private:
    JavaVM* vm_;
    JNIEnv* env_ = nullptr;
    jint attachResult_ = JNI_ERR;
    bool attachedHere_ = false;
    bool framePushed_ = false;
};

// Clears the pending Java exception; true when there was one.
bool ClearException(JNIEnv* env);

// A Java string of the UTF-8 text, each invalid byte as U+FFFD; null, with
// the VM's exception pending, when it cannot be made.
jstring ToJavaString(JNIEnv* env, const std::string& text);

// The UTF-8 text of a Java string, unpaired surrogates as U+FFFD; "" for null.
std::string FromJavaString(JNIEnv* env, jstring text);

}  // namespace JniSupport
