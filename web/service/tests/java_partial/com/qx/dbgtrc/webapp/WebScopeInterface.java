package com.qx.dbgtrc.webapp;

/**
 * A host's class that lacks two of the callbacks (getBaseDir and fileDialog):
 * the service must answer for them with its result codes.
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

    static String getUsecaseDir() {
        return "/host/usecases";
    }

    static int setDisassemblyViewAddress(long address) {
        return 7;
    }

    static int setEditorViewLocation(String fileName, int lineNumber) {
        return 7;
    }
}
