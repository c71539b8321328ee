// Feeds arbitrary files to the trace data file readers and the appender:
// whatever the bytes, they end with a result or a lumenToolsError, stay
// inside the file and the buffer, and never hang. An append that succeeds
// leaves its data at the file's end and the section's new size in its size
// field; one that fails leaves the file as long as it was. Between two
// appends the file is written again in place or replaced, so that the
// descriptor an append keeps meets a file changed behind it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "TdfFile.h"
#include "lumenToolsError.h"
#include "qx_testing/temporary_folder.h"

namespace {

const std::string& FuzzFile()
{
    static const std::string path = "/tmp/qx_tdf_fuzz_" + std::to_string(::getpid()) + ".tdf";
    return path;
}

std::string Text(const std::uint8_t* bytes, std::size_t size)
{
    return {reinterpret_cast<const char*>(bytes), size};
}

std::uint32_t U32At(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t index = 4; index-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(bytes[offset + index]);
    }
    return value;
}

// One append of `data` to the section at sectionOffset, checked.
void CheckedAppend(const std::string& path, std::uint32_t sectionOffset, const std::string& data)
{
    const std::size_t before = QxTesting::ReadFile(path).size();
    try {
        std::uint32_t sectionSize = 0;
        TdfFile::WriteSectionData(path.c_str(), "", sectionOffset, data.data(), 1, data.size(), sectionSize);
        const std::string after = QxTesting::ReadFile(path);
        const std::size_t tailSize = data.size() < 16 ? data.size() : 16;
        if (after.size() < sectionOffset + std::size_t{4} || U32At(after, sectionOffset) != sectionSize ||
            after.size() != before + data.size() || after.size() != std::size_t{sectionOffset} + sectionSize ||
            after.compare(after.size() - tailSize, tailSize, data, data.size() - tailSize, tailSize) != 0) {
            __builtin_trap();
        }
    } catch (const Qx::Kel::Lumen::lumenToolsError&) {
        if (QxTesting::ReadFile(path).size() != before) {
            __builtin_trap();
        }
    }
}

// Two appends of the input's last bytes (1 to 32 of them, as its last byte
// says) to the section at the offset its first byte names, the file written
// again (in place, or as a new file put in its place) between them.
void FuzzAppends(const std::string& path, const std::uint8_t* bytes, std::size_t size)
{
    if (size < 2) {
        return;
    }
    const std::uint32_t sectionOffset = bytes[0];
    const std::size_t dataSize = 1 + bytes[size - 1] % (size < 32 ? size : 32);
    const std::string data = Text(bytes + size - dataSize, dataSize);
    CheckedAppend(path, sectionOffset, data);
    if ((bytes[1] & 1) != 0) {
        QxTesting::WriteFile(path, Text(bytes, size));
    } else {
        const std::string replacement = path + ".new";
        QxTesting::WriteFile(replacement, Text(bytes, size));
        std::rename(replacement.c_str(), path.c_str());
    }
    CheckedAppend(path, sectionOffset, data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string& path = FuzzFile();
    QxTesting::WriteFile(path, Text(bytes, size));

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
