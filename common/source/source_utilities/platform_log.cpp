#include "platform_log.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

#include "dll_load.h"

platform_logger_t* platform_log_logger = nullptr;
int32_t platform_log_mask = 0;
std::atomic<bool> platform_log_bound{false};

namespace {

// Serialises binding attempts, so that concurrent first log points leave one
// consistent binding. Separate from the record lock, which platform_log holds
// while it binds.
std::mutex bindLock;
// Serialises the records of this module; guards the format buffer.
std::mutex PlatformLogLock;
char recordBuffer[4096];

}  // namespace

void platform_log_bind()
{
    std::lock_guard<std::mutex> guard(bindLock);
    if (platform_log_logger != nullptr) {
        return;
    }
    void* library = dll_load("qx_evxt_logger.dll");
    if (library == nullptr) {
        return;
    }
    // The library stays loaded for the life of the process.
    auto getLogger = reinterpret_cast<GetLogger_t>(dll_symbol(library, "GetLogger"));
    if (getLogger == nullptr) {
        return;
    }
    try {
        std::string error;
        platform_logger_t* logger = getLogger(&error);
        if (logger != nullptr) {
            platform_log_mask = logger->GetLevelMask();
            platform_log_logger = logger;
            platform_log_bound.store(true, std::memory_order_release);
        }
    } catch (const std::exception& e) {
        std::printf("Exception when creating logger: %s\n", e.what());
    } catch (...) {
        std::printf("Unknown exception when creating logger\n");
    }
}

void platform_log(uint32_t level, const char* file, unsigned line, const char* function, const char* format, ...)
{
    std::lock_guard<std::mutex> guard(PlatformLogLock);
    if (!platform_log_bound.load(std::memory_order_acquire)) {
        platform_log_bind();
        if (!platform_log_bound.load(std::memory_order_acquire)) {
            return;
        }
    }
    if (format == nullptr) {
        platform_log_logger->Log(level, file, static_cast<int>(line), function, nullptr);
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(recordBuffer, sizeof(recordBuffer), format, arguments);
    va_end(arguments);
    recordBuffer[sizeof(recordBuffer) - 1] = '\0';
    platform_log_logger->Log(level, file, static_cast<int>(line), function, recordBuffer);
}
