#include "section_text.h"

#include <vector>

#include "TdfFile.h"

namespace Qx {
namespace Kel {
namespace Trace {

std::string SectionText(const std::string& file, const char* name, std::uint32_t version)
{
    std::uint32_t size = 0;
    TdfFile::GetSectionSize(file.c_str(), name, version, size);
    std::vector<char> data(size);
    std::uint32_t bytesRead = 0;
    if (size > 0) {
        TdfFile::ReadSectionData(file.c_str(), name, version, data.data(), size, bytesRead);
    }
    return std::string(data.data(), bytesRead);
}

void AppendSectionText(const std::string& file, const char* name, std::uint32_t version, const std::string& text)
{
    std::uint32_t offset = 0;
    TdfFile::AddSection(file.c_str(), name, version, offset);
    if (!text.empty()) {
        std::uint32_t sectionSize = 0;
        TdfFile::WriteSectionData(file.c_str(), name, offset, text.data(), 1, text.size(), sectionSize);
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
