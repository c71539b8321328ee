// A diagnostic text file of a capture channel (register dump, sample dump,
// calibration log), written anew: created at construction, closed by close
// or, after a failure, by the destructor.
#pragma once

#include <cstdio>
#include <string>

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

class DumpFile {
public:
    // Exception eFILE with the path when the file cannot be created.
    explicit DumpFile(std::string path);
    ~DumpFile();
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    // Exception eFILE with the path when the text cannot be written (a full
    // disk); the file is closed then.
    void write(const std::string& text);
    // Exception eFILE with the path when what is buffered cannot be written.
    void close();

    const std::string& path() const { return path_; }

private:
    [[noreturn]] void fail(int line);

    std::string path_;
    std::FILE* file_ = nullptr;
};

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
