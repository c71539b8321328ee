/*
 * Writes text through a C stream and reports failures as eFILE with the path. Failures in write
 * and close end in fail, which closes a stream that is still open and then raises. A null file_
 * marks the file as closed: the destructor then does nothing, and a further write or close raises.
 */
#include "dump_file.h"

#include <utility>

#include "capture_exception.h"
#include "front_end_log.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

DumpFile::DumpFile(std::string path) : path_(std::move(path)), file_(std::fopen(path_.c_str(), "w"))
{
    if (file_ == nullptr) {
        Raise(__LINE__, Exception::eFILE, path_);
    }
}

DumpFile::~DumpFile()
{
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void DumpFile::write(const std::string& text)
{
    if (file_ == nullptr || std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        fail(__LINE__);
    }
}

void DumpFile::close()
{
    if (file_ == nullptr) {
        fail(__LINE__);
    }
    const bool flushed = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    // Cleared before the results are tested, so that fail does not close the stream a second time.
    file_ = nullptr;
    if (!flushed || !closed) {
        fail(__LINE__);
    }
}

void DumpFile::fail(int line)
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    Raise(line, Exception::eFILE, path_);
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
