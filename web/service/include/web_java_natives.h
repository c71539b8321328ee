// The native methods of the host's Java class com/qx/dbgtrc/webapp/WebScopeInterface,
// exported by WebScope.so. All are static on the Java side; the class
// argument is not used. Each makes sure the bridge (web_java_interface.h)
// exists first, and none lets a C++ exception reach Java: a failure answers
// -1 (the port), 0 (the devices), null (the processor) or nothing.
#pragma once

#include <jni.h>

#ifdef __cplusplus
extern "C" {
#endif

JNIEXPORT void JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_initJavaInterface(JNIEnv* env, jclass,
                                                                                    jstring baseFolder);
JNIEXPORT jint JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_getWebScopePortNumber(JNIEnv* env, jclass);
JNIEXPORT jint JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_getNumDevices(JNIEnv* env, jclass);
JNIEXPORT jint JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_getDeviceID(JNIEnv* env, jclass, jint index);
// {local name, component type name}, or null.
JNIEXPORT jobjectArray JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_getProcessorInfo(JNIEnv* env, jclass,
                                                                                           jstring processorName);
JNIEXPORT void JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_setDebugSessionAvailable(JNIEnv* env, jclass,
                                                                                           jboolean available);
JNIEXPORT void JNICALL Java_com_qx_dbgtrc_webapp_WebScopeInterface_updateDebugContext(JNIEnv* env, jclass,
                                                                                     jobjectArray context);

#ifdef __cplusplus
}
#endif
