/*
 * Keeps one shared text file behind a single FILE pointer; null means closed, and then writing and
 * closing do nothing.
 */
#include "register_log.h"

#include <cstdarg>
#include <string>

#include "platform/filesystem.h"
#include "uEnvironment.h"

bool RegisterLog::Open()
{
    if (file_ != nullptr) {
        return true;
    }
    const std::string folder = QX_KEL::uEnvironment::GetVariable("QX_TRACE_LOGGING_DIR");
    if (folder.empty()) {
        return false;
    }
    file_ = Platform::OpenSharedFile(folder + "/" + kFileName, "a");
    return file_ != nullptr;
}

void RegisterLog::Close()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        // Cleared so that a later Close(), such as the destructor's, cannot close the same file
        // twice.
        file_ = nullptr;
    }
}

void RegisterLog::Write(const char* format, ...)
{
    if (file_ == nullptr || format == nullptr) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file_, format, arguments);
    va_end(arguments);
}
