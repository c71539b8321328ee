// A C-library file with its path and open mode, whose writes, flushes and
// close are serialised by its own lock, so that several threads can write
// whole buffers to one object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "uMutex.h"

namespace QX_KEL {

class uFile {
public:
    // Stores the path and mode; opens nothing.
    explicit uFile(const char* path = nullptr, const char* mode = nullptr);
    // Closes the file when it is still open.
    virtual ~uFile();

    uFile(const uFile&) = delete;
    uFile& operator=(const uFile&) = delete;

    // Replaces the path when one is given, stores the mode and opens the
    // file with it ("r", "w+", "a+", ...) for sharing with other openers.
    // Returns whether the file is open. An object that is open already is
    // closed first.
    bool Open(const char* path, const char* mode);

    // The bytes written; 0 when not open.
    std::size_t Write(const void* data, std::size_t length);

    // False when not open or the write fails.
    bool WriteText(const char* text);

    // False when not open or the flush fails.
    bool Flush();

    // False when there is no stream to close, or when the bytes still
    // buffered could not be written; the stream is closed either way.
    bool Close();

    // The length of the open file in bytes, written data included; -1 when
    // not open.
    int64_t GetSize();

private:
    bool CloseLocked();

    bool open_ = false;
    std::string path_;
    std::string mode_;
    std::FILE* file_ = nullptr;
    uMutex lock_;
};

}  // namespace QX_KEL
