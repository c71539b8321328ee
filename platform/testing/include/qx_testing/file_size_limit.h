// Makes the process's writes to regular files fail past a size, as they do
// on a full device, for the life of the object: the file-size limit is
// lowered and SIGXFSZ ignored, so that a write past the limit fails with
// EFBIG ("File too large") instead of ending the process. It works for root
// too, where folder permissions would not. Pipes and terminals are not
// limited, so test output still flows.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace QxTesting {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = SIG_DFL;
};

}  // namespace QxTesting
