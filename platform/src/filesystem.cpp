#include "platform/filesystem.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/environment.h"

namespace Platform {

namespace {

std::optional<uint64_t> FreeBytesFromSeam(const std::string& value)
{
    if (value.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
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

}  // namespace

std::optional<std::string> CurrentDirectory()
{
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            return std::string(buffer.data());
        }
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

int MakeDirectory(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : -1;
}

std::FILE* OpenSharedFile(const std::string& path, const char* mode)
{
    if (mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
}

std::optional<uint64_t> FreeDiskBytes(const std::string& folder)
{
    const std::optional<std::string> seam = GetEnvironmentVariable(kFreeDiskBytesVariable);
    if (seam && !seam->empty()) {
        return FreeBytesFromSeam(*seam);
    }
    std::string path = folder.empty() ? std::string(".") : folder;
    struct statvfs status {};
    while (::statvfs(path.c_str(), &status) != 0) {
        const std::string parent = ParentFolder(path);
        if (errno != ENOENT || parent == path) {
            return std::nullopt;
        }
        path = parent;
    }
    return static_cast<uint64_t>(status.f_bavail) * static_cast<uint64_t>(status.f_frsize);
}

}  // namespace Platform
