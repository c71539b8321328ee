/*
 * Makes the process-wide logger and writes its records. GetLogger builds one object through
 * ProcessSingleton and runs Initialize on it, which sets the level, start time and path, opens the
 * file and sends the header and three first records. An exception from Initialize becomes the
 * caller's error text, and the object is handed out all the same. Log reads the level, file and
 * start time that Initialize left behind, so Initialize has to finish before other threads log;
 * the record lock covers the writing alone.
 */
#include "platform_logger_impl.h"

#include <boost/filesystem.hpp>

#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/export.h"
#include "platform/thread.h"
#include "process_singleton.h"
#include "uEnvironment.h"

namespace {

// Every bit but the sign: Log takes a level of zero or below as off, so the mask has to stay
// positive.
constexpr int32_t kAllLevels = 0x7FFFFFFF;
constexpr const char* kInitialize = "platform_logger_impl_t::Initialize";

// A tick is 100 ns, so an hour is 3600 * 10000000 ticks, which no longer fits 32 bits.
constexpr int64_t kTicksPerHour = 36000000000;
constexpr int64_t kTicksPerMinute = 600000000;
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerMicrosecond = 10;

// Each tag is three characters wide, like the blanks Tag falls back on, so the time column starts
// at the same place in each record.
const struct {
    uint32_t level;
    const char* tag;
} kTags[] = {
    {PLATFORM_LOG_ERROR, " E "},
    {PLATFORM_LOG_WARNING, " W "},
    {PLATFORM_LOG_FUNCTION_ENTRY, " FE"},
    {PLATFORM_LOG_FUNCTION_EXIT, " FX"},
    {PLATFORM_LOG_COMMON, " MC"},
    {PLATFORM_LOG_USE_CASE, " MU"},
    {PLATFORM_LOG_PLATFORM, " MP"},
    {PLATFORM_LOG_DRIVER, " MD"},
    {PLATFORM_LOG_TARGET_ACCESS, " MT"},
};

// A combination of bits, or any other value, gets three blanks.
const char* Tag(uint32_t level)
{
    for (const auto& row : kTags) {
        if (row.level == level) {
            return row.tag;
        }
    }
    return "   ";
}

// What follows the last occurrence of any of the separators, in this order.
const char* AfterLast(const char* text, const char* separators)
{
    // Each pass searches only what the pass before left: with "\\/", "a\x/y.cpp" becomes "x/y.cpp"
    // and then "y.cpp". Text without a separator comes back whole. The result points into the
    // caller's text.
    for (const char* separator = separators; *separator != '\0'; ++separator) {
        if (const char* found = std::strrchr(text, *separator)) {
            text = found + 1;
        }
    }
    return text;
}

// The log folder is made one level deep, under the user's profile.
boost::filesystem::path LogFolder()
{
    const std::optional<std::string> profile = Platform::UserProfileDirectory();
    if (!profile) {
        throw std::runtime_error(
            "Environment variable USERPROFILE not defined - required to form pathname for log file if "
            "QX_TRACE_LOGFILE not set");
    }
    const boost::filesystem::path folder = boost::filesystem::path(*profile) / ".QX-trace";
    boost::system::error_code error;
    // A path that cannot be examined also counts as no folder here, and the error of
    // create_directory then decides.
    if (!boost::filesystem::is_directory(folder, error)) {
        // A folder that appeared since the test is no failure: create_directory
        // reports an error only when no folder stands there afterwards.
        boost::filesystem::create_directory(folder, error);
        if (error) {
            throw std::runtime_error("Could not create directory at " + folder.string() + " Error: " + error.message());
        }
    }
    return folder;
}

// QX_TRACE_LOGFILE is taken as it stands and comes first, so with it no profile is needed and no
// folder is made. Month and day in the default name are not padded: 5 March 2026 gives 352026.
std::string LogFilePath(const Platform::LocalTime& start, uint32_t threadId)
{
    if (const std::optional<std::string> logFile = Platform::GetEnvironmentVariable("QX_TRACE_LOGFILE")) {
        return *logFile;
    }
    const std::string name = "quillscope_log_" + std::to_string(start.month) + std::to_string(start.day) +
                             std::to_string(start.year) + "_" + std::to_string(threadId) + ".txt";
    return (LogFolder() / name).string();
}

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr) {
        *error = text;
    }
}

}  // namespace

platform_logger_impl_t::~platform_logger_impl_t()
{
    // Null when logging is off or the start failed before the file was open.
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void platform_logger_impl_t::Initialize()
{
    // A value that is not a number counts as unset: logging stays off.
    level_ = static_cast<int32_t>(
        QX_KEL::uEnvironment::GetUnsignedVariable("QX_TRACE_LOGGING", std::numeric_limits<int32_t>::max())
            .value_or(0));
    // Leaving here, before the path is formed, means that a process without logging creates
    // neither folder nor file.
    if (level_ == 0) {
        return;
    }
    // The number selects nothing further: any positive value enables every level.
    level_ = kAllLevels;

    // One clock reading serves the file name, the header date and the origin of the time column,
    // so the three agree. The level is already on when the steps below can throw.
    const uint64_t startTicks = Platform::SystemTimeTicks();
    startTime_ = static_cast<int64_t>(startTicks);
    path_ = LogFilePath(Platform::ToLocalTime(startTicks), Platform::CurrentThreadId());
    file_ = std::fopen(path_.c_str(), "w");
    if (file_ == nullptr) {
        throw std::runtime_error("Error trying to open " + path_ + " for logging");
    }
    WriteHeader(startTicks);

    // These go through Log, so level, start time and file must be set by now.
    Log(PLATFORM_LOG_FUNCTION_ENTRY, __FILE__, __LINE__, kInitialize, nullptr);
    char message[32];
    std::snprintf(message, sizeof(message), "Log level 0x%x", static_cast<unsigned>(level_));
    Log(PLATFORM_LOG_COMMON, __FILE__, __LINE__, kInitialize, message);
    Log(PLATFORM_LOG_FUNCTION_EXIT, __FILE__, __LINE__, kInitialize, nullptr);
}

void platform_logger_impl_t::WriteHeader(uint64_t startTicks)
{
    const Platform::LocalTime start = Platform::ToLocalTime(startTicks);
    std::fprintf(file_, "%d-%d-%d %d:%02d:%02d\n", start.year, start.month, start.day, start.hour, start.minute,
                 start.second);
    // With the date line above and the blank line at its end this makes eleven lines; the tests
    // compare the text exactly and count on the first record being the twelfth line.
    std::fputs("key - 1st column Mn | Fx | W | E: Record type [Message, Function, Warning or Error]\n"
               "    - Where n indicates message level: C - Common, U - Usecase, P - Platform, D - Driver, T - Target\n"
               "    - Where x indicates function entry/exit: E- Entry, X - eXit\n"
               "    - 2nd column timestamp: HH:MM:SS.USEC\n"
               "    - 3rd column source file\n"
               "    - 4th column source line number\n"
               "    - 5th column function name\n"
               "    - 6th column thread id\n"
               "    - 7th column message\n\n",
               file_);
}

void platform_logger_impl_t::Log(uint32_t level, const char* file, int line, const char* function,
                                 const char* message)
{
    // The record's own level is not compared with the mask: while logging is on, even level 0 is
    // written, with a blank tag.
    if (level_ <= 0 || file_ == nullptr) {
        return;
    }
    // Elapsed time, not time of day, and the hours run on past 24. For 37230040000 ticks the
    // divisions below give 1 hour, 2 minutes, 3 seconds and 4000 microseconds: 01:02:03.004000. It
    // is taken before the lock, so lines of different threads need not stand in time order.
    const int64_t elapsed = static_cast<int64_t>(Platform::SystemTimeTicks()) - startTime_;
    char time[64];
    std::snprintf(time, sizeof(time), "%02lld:%02lld:%02lld.%06lld", static_cast<long long>(elapsed / kTicksPerHour),
                  static_cast<long long>(elapsed % kTicksPerHour / kTicksPerMinute),
                  static_cast<long long>(elapsed % kTicksPerMinute / kTicksPerSecond),
                  static_cast<long long>(elapsed % kTicksPerSecond / kTicksPerMicrosecond));
    const std::string threadId = std::to_string(Platform::CurrentThreadId());

    // One record takes several stdio calls; without the lock, pieces of two threads' records could
    // mix in one line.
    std::lock_guard<std::mutex> guard(recordLock_);
    // Flushed at every record (the header goes with the first), so that a
    // crash loses no record written before it.
    const bool written = std::fprintf(file_, "%s %s %-30s %4d %-30s %10s  ", Tag(level), time,
                                      AfterLast(file, "\\/"), line, AfterLast(function, ":"), threadId.c_str()) >= 0 &&
                         (message == nullptr || std::fprintf(file_, "%s.", message) >= 0) &&
                         std::fputc('\n', file_) != EOF && std::fflush(file_) == 0;
    // Told of successes as well as failures.
    writeCheck_.Check(written, path_);
}

int32_t platform_logger_impl_t::GetLevelMask()
{
    return level_;
}

// Every module of the process gets the one logger. A logger whose log could
// not be opened is still returned; it keeps its level and writes nothing, and
// its initialisation is not tried again.
QX_EXPORT_C platform_logger_t* GetLogger(std::string* error)
{
    using Singleton = QX_KEL::ProcessSingleton<platform_logger_impl_t>;
    // The lambda runs for the call that makes the logger; later callers get the same object and
    // find their error text untouched.
    return Singleton::Get("GetLogger", "logger", Singleton::AfterFailure::kAnswerNull, [error] {
        // Made outside the try: failing to make the object leaves the lambda, while a failed
        // Initialize still returns it.
        auto logger = std::make_unique<platform_logger_impl_t>();
        try {
            logger->Initialize();
        } catch (const std::exception& e) {
            SetError(error, std::string("Exception occurred when creating logger: ") + e.what());
        } catch (...) {
            SetError(error, "Unknown exception occurred when creating logger");
        }
        return logger.release();
    });
}
