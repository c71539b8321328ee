// Paths, folders, the working directory, shared file opening, whole-file
// replacement and free space.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace Platform {

// The native path separator, used wherever a Windows path would use "\".
constexpr char kPathSeparator = '/';

// Test seam: when QX_TEST_FREE_DISK_BYTES holds a decimal number,
// FreeDiskBytes answers it for every folder; any other non-empty value makes
// the query fail. Being an environment variable, the seam reaches every
// module of the process.
constexpr const char* kFreeDiskBytesVariable = "QX_TEST_FREE_DISK_BYTES";

// The current working directory, of any length; nothing when it cannot be read.
std::optional<std::string> CurrentDirectory();

bool ChangeDirectory(const std::string& path);

// Whether a file (of any kind) of that path exists: its status can be read.
bool FileExists(const std::string& path);

// The time of the file's last change, in seconds since 1 January 1970 (UTC);
// nothing when its status cannot be read (a missing file, an empty path).
std::optional<int64_t> FileModificationTime(const std::string& path);

// Creates one folder level; 0 when made, -1 when it exists or cannot be made.
int MakeDirectory(const std::string& path);

// Opens a file with a C-library mode ("r", "w+", "a+", ...), for sharing with
// other openers for reading and writing. Linux has no share modes: any open
// file may be opened again, so this is a plain fopen. Null on failure,
// including a null mode.
std::FILE* OpenSharedFile(const std::string& path, const char* mode);

// Why ReplaceFileContent failed.
struct FileReplaceFailure {
    // False when the file could not be opened for writing at all (a missing
    // or read-only folder, a read-only file, a folder of that name); true when
    // writing, flushing, closing or renaming failed.
    bool opened;
    std::string reason;  // the system's message, as strerror gives it
};

// Replaces the file's whole content with the bytes. A regular file, or one
// that does not exist yet, is written as a new file in the same folder, every
// write checked, flushed to the device and closed, then renamed over the
// target: a reader finds the old content or the new, never a part. On failure
// the new file is removed and the target is left as it was. An existing file
// keeps its permission bits, and a symbolic link the file it names. A target
// that is no regular file (a device, a pipe) is written in place.
std::optional<FileReplaceFailure> ReplaceFileContent(const std::string& path, const std::string& content);

// The bytes free to the caller on the file system that holds the folder (an
// empty path means the working directory). A folder that does not exist yet
// is measured at its nearest existing parent, where it would be made.
// Nothing when the query fails.
std::optional<uint64_t> FreeDiskBytes(const std::string& folder);

}  // namespace Platform
