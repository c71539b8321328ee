// Feeds arbitrary files to the trace data file readers and the appender:
// whatever the bytes, they end with a result or a lumenToolsError, stay
// inside the file and the buffer, and never hang. An append that succeeds
// leaves its data at the file's end and the section's new size in its size
// field; one that fails leaves the file as long as it was. Between two
// appends the file is written again in place or replaced, so that the
// descriptor an append keeps meets a file changed behind it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "TdfFile.h"
#include "lumenToolsError.h"

namespace {

const std::string& FuzzFile()
{
    static const std::string path = "/tmp/qx_tdf_fuzz_" + std::to_string(::getpid()) + ".tdf";
    return path;
}

bool WriteWhole(const std::string& path, const std::uint8_t* bytes, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

off_t LengthOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

// The file's bytes from offset, as many as fit.
std::size_t ReadAt(const std::string& path, off_t offset, std::uint8_t* bytes, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return 0;
    }
    std::size_t read = 0;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0) {
        read = std::fread(bytes, 1, size, file);
    }
    std::fclose(file);
    return read;
}

// One append of `data` to the section at sectionOffset, checked.
void CheckedAppend(const std::string& path, std::uint32_t sectionOffset, const std::uint8_t* data, std::size_t size)
{
    const off_t before = LengthOf(path);
    try {
        std::uint32_t sectionSize = 0;
        TdfFile::WriteSectionData(path.c_str(), "", sectionOffset, data, 1, size, sectionSize);
        std::uint8_t field[4] = {};
        std::uint8_t tail[16] = {};
        const std::size_t tailSize = size < sizeof(tail) ? size : sizeof(tail);
        const off_t after = LengthOf(path);
        if (ReadAt(path, sectionOffset, field, sizeof(field)) != sizeof(field) ||
            (field[0] | field[1] << 8 | field[2] << 16 | static_cast<std::uint32_t>(field[3]) << 24) != sectionSize ||
            after != before + static_cast<off_t>(size) || after != static_cast<off_t>(sectionOffset) + sectionSize ||
            ReadAt(path, after - static_cast<off_t>(tailSize), tail, tailSize) != tailSize ||
            std::memcmp(tail, data + size - tailSize, tailSize) != 0) {
            __builtin_trap();
        }
    } catch (const Qx::Kel::Lumen::lumenToolsError&) {
        if (LengthOf(path) != before) {
            __builtin_trap();
        }
    }
}

// Two appends of the input's last bytes to the section at the offset its
// first byte names, the file written again (in place, or as a new file put
// in its place) between them.
void FuzzAppends(const std::string& path, const std::uint8_t* bytes, std::size_t size)
{
    if (size < 2) {
        return;
    }
    const std::uint32_t sectionOffset = bytes[0];
    const std::size_t dataSize = 1 + bytes[size - 1] % (size < 32 ? size : 32);
    const std::uint8_t* data = bytes + size - (dataSize < size ? dataSize : size);
    const std::size_t taken = dataSize < size ? dataSize : size;
    CheckedAppend(path, sectionOffset, data, taken);
    if ((bytes[1] & 1) != 0) {
        WriteWhole(path, bytes, size);
    } else {
        const std::string replacement = path + ".new";
        if (WriteWhole(replacement, bytes, size)) {
            std::rename(replacement.c_str(), path.c_str());
        }
    }
    CheckedAppend(path, sectionOffset, data, taken);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string& path = FuzzFile();
    if (!WriteWhole(path, bytes, size)) {
        return 0;
    }

    // The name and version looked for come from the input too.
    const std::string name = size > 4 ? std::string(reinterpret_cast<const char*>(bytes) + 4, size > 7 ? 3 : size - 4)
                                      : std::string("ABC");
    for (const std::uint32_t version : {0u, 1u}) {
        try {
            std::uint32_t dataSize = 0;
            TdfFile::GetSectionSize(path.c_str(), name.c_str(), version, dataSize);
            if (dataSize > size) {
                __builtin_trap();
            }
        } catch (const Qx::Kel::Lumen::lumenToolsError&) {
        }
        try {
            char buffer[64];
            std::uint32_t bytesRead = 0;
            TdfFile::ReadSectionData(path.c_str(), name.c_str(), version, buffer, sizeof(buffer), bytesRead);
            if (bytesRead > sizeof(buffer)) {
                __builtin_trap();
            }
        } catch (const Qx::Kel::Lumen::lumenToolsError&) {
        }
    }
    FuzzAppends(path, bytes, size);
    std::remove(path.c_str());
    return 0;
}
