package com.qx.dbgtrc.webapp;

/** What the host's file dialog answers: the chosen file and the index of its extension. */
public final class FileSelection {
    public String fileName;
    public int extensionIndex;

    public FileSelection(String fileName, int extensionIndex) {
        this.fileName = fileName;
        this.extensionIndex = extensionIndex;
    }
}
