/*
 * Moves text between memory and either a named, versioned section of a trace data file or a plain
 * file. The section functions turn a lumenToolsError into the caller's error text and a false
 * result; exceptions of other types pass through. Writing adds the section first, because the data
 * write is given its offset. Reading asks for the size first, because that decides the buffer.
 */
#include "section_text.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "TdfFile.h"
#include "lumenToolsError.h"
#include "platform_log.h"
#include "uEnvironment.h"

namespace EvxTrace {
namespace ConfigFile {

bool WriteSectionText(const std::string& path, const char* name, std::uint32_t version, const std::string& text,
                      std::string& errorText)
{
    try {
        std::uint32_t sectionOffset = 0;
        TdfFile::AddSection(path.c_str(), name, version, sectionOffset);
        std::uint32_t sectionSize = 0;
        TdfFile::WriteSectionData(path.c_str(), name, sectionOffset, text.data(), 1, text.size(), sectionSize);
        return true;
    } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
        errorText = failure.GetErrorText();
        return false;
    }
}

bool ReadSectionText(const std::string& path, const char* name, std::uint32_t version, std::string& text,
                     std::string& errorText, const char* function)
{
    try {
        std::uint32_t dataSize = 0;
        TdfFile::GetSectionSize(path.c_str(), name, version, dataSize);
        // Room for the data and a terminator; the read is given the data size.
        std::vector<char> buffer(static_cast<std::size_t>(dataSize) + 1);
        std::uint32_t bytesRead = 0;
        TdfFile::ReadSectionData(path.c_str(), name, version, buffer.data(), dataSize, bytesRead);
        if (bytesRead > dataSize) {
            errorText = "Internal error.  Buffer was overrun.";
            PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "%s", errorText.c_str());
            return false;
        }
        // Assigned by length, not up to a terminator, so null bytes within the data stay in the
        // text.
        text.assign(buffer.data(), bytesRead);
        return true;
    } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
        errorText = failure.GetErrorText();
        return false;
    }
}

bool ReadWholeFile(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream content;
    // An empty file puts the fail state on content, not on file, so it still gives true and an
    // empty text.
    content << file.rdbuf();
    if (file.bad()) {
        return false;
    }
    text = content.str();
    return true;
}

bool WritePlainFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // The flush is part of the result, so a failure to write out buffered text counts too; the
    // destructor would drop it.
    return file && (file << text) && file.flush();
}

std::string FileInFolder(const char* variable, std::string& (*fallback)(std::string&), const std::string& name)
{
    std::string path = QX_KEL::uEnvironment::GetVariable(variable);
    if (path.empty()) {
        // The fallback fills path in place, so its returned reference is not needed.
        fallback(path);
    }
    QX_KEL::uEnvironment::AppendPath(path, name.c_str());
    return path;
}

}  // namespace ConfigFile
}  // namespace EvxTrace
