/*
 * Wraps the system's file calls, replaces the content of a file as a whole and measures free disk
 * space. ReplaceFileContent writes a new file beside the target and renames it over the target, so
 * a reader of a regular file finds the old content or the new, not a mixture; other kinds of file
 * are written directly. The free space can be set through the environment instead of being asked
 * of the file system.
 */
#include "platform/filesystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/environment.h"

namespace Platform {

namespace {

std::optional<uint64_t> FreeBytesFromSeam(const std::string& value)
{
    // strtoull would accept leading blanks and a sign, and would turn "-1" into the largest value,
    // so anything but digits is turned down first.
    if (value.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    // strtoull does not reset errno on success; an old ERANGE would look like an overflow.
    errno = 0;
    const unsigned long long bytes = std::strtoull(value.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        return std::nullopt;
    }
    return bytes;
}

// The folder that holds the path: "a/b" -> "a", "/a" -> "/", "a" -> ".".
// The root and "." are their own parents.
std::string ParentFolder(std::string path)
{
    // Trailing separators go first, so "a/b/" gives "a" as "a/b" does. The size check keeps the
    // root from becoming empty.
    while (path.size() > 1 && path.back() == kPathSeparator) {
        path.pop_back();
    }
    const std::string::size_type slash = path.rfind(kPathSeparator);
    if (slash == std::string::npos) {
        return ".";
    }
    path.erase(slash == 0 ? 1 : slash);
    return path;
}

// The flag is false while no file has been opened for writing and true once one has, whatever
// failed after that.
FileReplaceFailure Failure(bool opened, int error)
{
    return FileReplaceFailure{opened, std::strerror(error)};
}

// Writes every byte, going on after a partial write or an interruption.
bool WriteAll(int descriptor, const std::string& content)
{
    const char* next = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that returns 0 sets no errno, and callers build their message from errno.
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// A device or a pipe has no old content to keep: it is written as it stands.
std::optional<FileReplaceFailure> WriteInPlace(const std::string& path, const std::string& content)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0) {
        return Failure(false, errno);
    }
    const bool written = WriteAll(descriptor, content);
    // Kept before close, which may set errno itself. An error of close is reported only when the
    // writing succeeded, so the first cause is the one named.
    const int writeError = errno;
    if (::close(descriptor) != 0 && written) {
        return Failure(true, errno);
    }
    if (!written) {
        return Failure(true, writeError);
    }
    return std::nullopt;
}

// A name in the target's folder that no other writer of this process uses.
std::string NewFileBeside(const std::string& target)
{
    // The process id tells processes apart and the sequence tells calls apart, as in
    // "data.txt.1234-0.new". Staying in the target's folder matters because rename cannot move a
    // file to another file system.
    static std::atomic<unsigned> sequence{0};
    return target + "." + std::to_string(::getpid()) + "-" + std::to_string(sequence++) + ".new";
}

}  // namespace

std::optional<std::string> CurrentDirectory()
{
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            return std::string(buffer.data());
        }
        // ERANGE means that the path did not fit: the buffer grows from 256 to 512 bytes and so
        // on. Any other error is final.
        if (errno != ERANGE) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool ChangeDirectory(const std::string& path)
{
    return ::chdir(path.c_str()) == 0;
}

bool FileExists(const std::string& path)
{
    struct stat status;
    // True for folders and devices as well. Links are followed, so a link to nothing counts as
    // missing.
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

std::optional<int64_t> FileModificationTime(const std::string& path)
{
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<int64_t>(status.st_mtime);
}

int MakeDirectory(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : -1;
}

std::FILE* OpenSharedFile(const std::string& path, const char* mode)
{
    if (mode == nullptr) {
        // Set so that a caller finds a reason in errno, as after a failed fopen.
        errno = EINVAL;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
}

std::optional<FileReplaceFailure> ReplaceFileContent(const std::string& path, const std::string& content)
{
    // A link stays a link: the file it names gets the content.
    std::string target = path;
    // realpath fails for a file that does not exist yet; the path is then used as given and the
    // file is created there.
    if (const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
        resolved != nullptr) {
        target = resolved.get();
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        return Failure(false, EISDIR);
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        return WriteInPlace(target, content);
    }
    // A file the caller may not write is not replaced behind its back.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        return Failure(false, errno);
    }

    const std::string newFile = NewFileBeside(target);
    // O_EXCL makes the open fail if the name is taken, so a file left by someone else is neither
    // overwritten nor, on a later failure, removed.
    const int descriptor = ::open(newFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return Failure(false, errno);
    }
    // The target's permissions are carried over to the file that replaces it. A target that did
    // not exist gets 0666 less the umask.
    if (exists) {
        ::fchmod(descriptor, existing.st_mode & 07777);
    }
    // The data is flushed before the rename, so that after a crash the target's name does not lead
    // to content that never reached the disk.
    bool done = WriteAll(descriptor, content) && ::fsync(descriptor) == 0;
    int error = errno;
    if (::close(descriptor) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done && ::rename(newFile.c_str(), target.c_str()) != 0) {
        done = false;
        error = errno;
    }
    // Any failure up to and including the rename leaves the target as it was, and only the new
    // file has to go.
    if (!done) {
        ::unlink(newFile.c_str());
        return Failure(true, error);
    }
    return std::nullopt;
}

std::optional<uint64_t> FreeDiskBytes(const std::string& folder)
{
    const std::optional<std::string> seam = GetEnvironmentVariable(kFreeDiskBytesVariable);
    if (seam && !seam->empty()) {
        return FreeBytesFromSeam(*seam);
    }
    std::string path = folder.empty() ? std::string(".") : folder;
    struct statvfs status {};
    // A folder that does not exist yet is measured at its nearest existing parent: when only "a"
    // exists, "a/b/c" is tried, then "a/b", then "a". The climb ends at the root or ".", which are
    // their own parents.
    while (::statvfs(path.c_str(), &status) != 0) {
        const std::string parent = ParentFolder(path);
        if (errno != ENOENT || parent == path) {
            return std::nullopt;
        }
        path = parent;
    }
    // f_bavail leaves out the blocks reserved for privileged users and counts in units of
    // f_frsize: 1000 blocks of 4096 bytes give 4096000.
    return static_cast<uint64_t>(status.f_bavail) * static_cast<uint64_t>(status.f_frsize);
}

}  // namespace Platform
