#include "failing_seek.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <stdexcept>

namespace {

using PositionedRead = ssize_t (*)(int, void*, size_t, off_t);

std::atomic<bool> g_armed{false};
std::atomic<dev_t> g_device{0};
std::atomic<ino_t> g_inode{0};

}  // namespace

extern "C" ssize_t pread(int descriptor, void* buffer, size_t count, off_t offset)
{
    static const auto next = reinterpret_cast<PositionedRead>(::dlsym(RTLD_NEXT, "pread"));
    if (g_armed) {
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && status.st_dev == g_device && status.st_ino == g_inode) {
            errno = ESPIPE;
            return -1;
        }
    }
    return next(descriptor, buffer, count, offset);
}

namespace SerlineTesting {

FailingSeek::FailingSeek(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        throw std::runtime_error("no file " + path + " to fail the reads of");
    }
    g_device = status.st_dev;
    g_inode = status.st_ino;
    g_armed = true;
}

FailingSeek::~FailingSeek()
{
    g_armed = false;
}

}  // namespace SerlineTesting
