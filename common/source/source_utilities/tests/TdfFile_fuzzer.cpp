// Feeds arbitrary files to the trace data file readers: whatever the bytes,
// they end with a result or a lumenToolsError, stay inside the file and the
// buffer, and never hang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "TdfFile.h"
#include "lumenToolsError.h"

namespace {

const std::string& FuzzFile()
{
    static const std::string path = "/tmp/qx_tdf_fuzz_" + std::to_string(::getpid()) + ".tdf";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string& path = FuzzFile();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(bytes, 1, size, file);
    std::fclose(file);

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
    std::remove(path.c_str());
    return 0;
}
