package com.qx.dbgtrc.webapp;

import java.util.Arrays;

/**
 * The host's class as the tests give it: the native methods of WebScope.so,
 * and the callbacks the service makes, which record each call as a line of
 * text and answer as the test tells them.
 */
public final class WebScopeInterface {
    private WebScopeInterface() {
    }

    public static native void initJavaInterface(String baseFolder);

    public static native int getWebScopePortNumber();

    public static native int getNumDevices();

    public static native int getDeviceID(int index);

    public static native String[] getProcessorInfo(String processorName);

    public static native void setDebugSessionAvailable(boolean available);

    public static native void updateDebugContext(String[] context);

    /** The folders the callbacks answer; non-ASCII, to show the texts cross whole. */
    static final String BASE_DIR = "/host/base/\u00c6r\u00f8/\ud834\udd1e";
    static final String USECASE_DIR = "/host/usecases";
    static final int VIEW_RESULT = 7;

    private static String answer = "VALUE";
    private static String lastCall = "";

    /** How the callbacks answer from now on: "VALUE", "NULL" (an int callback its value) or "THROW". */
    static synchronized void answerWith(String how) {
        answer = how;
    }

    /** The last call since the last take, "" when there was none. */
    static synchronized String takeLastCall() {
        final String call = lastCall;
        lastCall = "";
        return call;
    }

    private static synchronized <T> T answer(String call, T value) {
        lastCall = call;
        switch (answer) {
        case "THROW":
            throw new IllegalStateException("told to throw in " + call);
        case "NULL":
            return null;
        default:
            return value;
        }
    }

    private static int intAnswer(String call, int value) {
        answer(call, Boolean.TRUE);
        return value;
    }

    private static String quoted(String text) {
        return text == null ? "null" : "\"" + text + "\"";
    }

    static String getUsecaseDir() {
        return answer("getUsecaseDir()", USECASE_DIR);
    }

    static String getBaseDir() {
        return answer("getBaseDir()", BASE_DIR);
    }

    static int setDisassemblyViewAddress(long address) {
        return intAnswer("setDisassemblyViewAddress(" + address + ")", VIEW_RESULT);
    }

    static int setEditorViewLocation(String fileName, int lineNumber) {
        return intAnswer("setEditorViewLocation(" + quoted(fileName) + ", " + lineNumber + ")", VIEW_RESULT);
    }

    static FileSelection fileDialog(boolean open, String title, String path, String[] extensions, String[] names) {
        final String call = "fileDialog(" + open + ", " + quoted(title) + ", " + quoted(path) + ", "
                + Arrays.toString(extensions) + ", " + Arrays.toString(names) + ")";
        return answer(call, new FileSelection("chosen.tdf", 1));
    }
}
