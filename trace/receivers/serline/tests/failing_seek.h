// Positioning that fails, as on a file that cannot seek: while a FailingSeek
// lives, every positioned read (pread) of a descriptor of its file answers -1
// with ESPIPE. failing_seek.cpp replaces the program's pread, which the code
// the program links calls too; every other descriptor reads as before.
#pragma once

#include <string>

namespace SerlineTesting {

class FailingSeek {
public:
    // The file must exist.
    explicit FailingSeek(const std::string& path);
    ~FailingSeek();
    FailingSeek(const FailingSeek&) = delete;
    FailingSeek& operator=(const FailingSeek&) = delete;
};

}  // namespace SerlineTesting
