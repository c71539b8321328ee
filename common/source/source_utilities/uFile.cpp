#include "uFile.h"

#include <sys/stat.h>

#include "platform/filesystem.h"

namespace QX_KEL {

uFile::uFile(const char* path, const char* mode)
    : path_(path != nullptr ? path : ""), mode_(mode != nullptr ? mode : "")
{
}

uFile::~uFile()
{
    // A stream left open would leak its handle and lose what is buffered.
    Close();
}

bool uFile::Open(const char* path, const char* mode)
{
    uMutexLock hold(lock_);
    CloseLocked();
    if (path != nullptr) {
        path_ = path;
    }
    mode_ = mode != nullptr ? mode : "";
    if (!path_.empty() && mode != nullptr) {
        file_ = Platform::OpenSharedFile(path_, mode);
    }
    open_ = file_ != nullptr;
    return open_;
}

std::size_t uFile::Write(const void* data, std::size_t length)
{
    uMutexLock hold(lock_);
    if (!open_ || data == nullptr) {
        return 0;
    }
    return std::fwrite(data, 1, length, file_);
}

bool uFile::WriteText(const char* text)
{
    uMutexLock hold(lock_);
    if (!open_ || text == nullptr) {
        return false;
    }
    return std::fputs(text, file_) >= 0;
}

bool uFile::Flush()
{
    uMutexLock hold(lock_);
    return open_ && std::fflush(file_) == 0;
}

bool uFile::Close()
{
    uMutexLock hold(lock_);
    return CloseLocked();
}

int64_t uFile::GetSize()
{
    uMutexLock hold(lock_);
    if (!open_) {
        return -1;
    }
    // Buffered writes count; a read-only stream has nothing to flush.
    std::fflush(file_);
    struct stat status {};
    if (::fstat(::fileno(file_), &status) != 0) {
        return -1;
    }
    return static_cast<int64_t>(status.st_size);
}

bool uFile::CloseLocked()
{
    open_ = false;
    if (file_ == nullptr) {
        return false;
    }
    // Closing writes what is still buffered; when that fails, bytes are lost.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
}

}  // namespace QX_KEL
