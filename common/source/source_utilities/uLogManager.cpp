#include "uLogManager.h"

#include <limits>

#include "platform/filesystem.h"
#include "uEnvironment.h"

namespace QX_KEL {

namespace {

// Below this many free bytes at the log folder no logger is made.
constexpr uint64_t kMinimumFreeBytes = 5120000;

// What each level read from the level variable selects.
struct LevelSetting {
    int read;
    int stored;
    bool echoToStdout;
    bool debuggerOutput;
};

constexpr LevelSetting kLevelSettings[] = {
    // read  stored  stdout  debugger
    {1, 1, false, false},
    {2, 1, true, false},
    {3, 2, false, false},
    {4, 2, true, false},
    {5, 2, true, true},
    {6, 3, true, true},
};

}  // namespace

uLogManager& uLogManager::Instance()
{
    // Made once even under concurrent first calls; deliberately never freed.
    static uLogManager* const instance = new uLogManager();
    return *instance;
}

uLogManager::uLogManager() = default;

uLogManager::~uLogManager() = default;

int uLogManager::Level() const
{
    return level_.load(std::memory_order_acquire);
}

uLogger* uLogManager::CurrentLogger() const
{
    return Level() != 0 ? current_.load(std::memory_order_acquire) : nullptr;
}

void uLogManager::PrintLine(int flags, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    VPrintLine(flags, format, arguments);
    va_end(arguments);
}

void uLogManager::VPrintLine(int flags, const char* format, va_list arguments)
{
    if (Level() <= 0) {
        return;
    }
    if (uLogger* logger = CurrentLogger()) {
        logger->VPrint(flags, uLogger::kTimeOfDay, format, arguments);
    }
}

uint32_t uLogManager::Count() const
{
    return count_;
}

// Not locked: the set-up that calls it runs once per module under its own lock.
bool uLogManager::CreateLog(const char* fileName, const char* levelVariable, const char* directoryVariable,
                            bool shared)
{
    if (fileName == nullptr || levelVariable == nullptr) {
        return false;
    }
    shared_ = shared;
    if (shared_) {
        const auto known = names_.find(fileName);
        current_.store(known != names_.end() ? known->second : nullptr, std::memory_order_release);
    }
    if (current_.load(std::memory_order_acquire) != nullptr) {
        return true;
    }

    const std::string directory = directoryVariable != nullptr ? uEnvironment::GetVariable(directoryVariable) : "";
    std::string path = fileName;
    if (!directory.empty()) {
        path = directory + Platform::kPathSeparator + fileName;
    }
    const std::optional<uint64_t> freeBytes = Platform::FreeDiskBytes(directory);
    if (!freeBytes || *freeBytes < kMinimumFreeBytes) {
        return false;
    }
    if (!directory.empty()) {
        Platform::MakeDirectory(directory);
    }
    const int levelRead = static_cast<int>(
        uEnvironment::GetUnsignedVariable(levelVariable, std::numeric_limits<int>::max()).value_or(0));

    loggers_.push_back(std::make_unique<uLogger>(path.c_str(), true));
    uLogger* logger = loggers_.back().get();
    if (shared_) {
        names_[fileName] = logger;
    }
    ++count_;

    int level = levelRead;
    bool known = false;
    for (const LevelSetting& setting : kLevelSettings) {
        if (setting.read == levelRead) {
            level = setting.stored;
            logger->echoToStdout_ = setting.echoToStdout;
            logger->debuggerOutput_ = setting.debuggerOutput;
            known = true;
        }
    }
    if (!known) {
        logger->SetEnabled(false);
    }
    current_.store(logger, std::memory_order_release);
    level_.store(level, std::memory_order_release);

    std::string folder;
    logger->Print(uLogger::kMessage, uLogger::kTimeOfDay, "Logger : trace user settings directory is %s",
                  uEnvironment::GetTraceSettingsDirectory(folder).c_str());
    logger->Print(uLogger::kMessage, uLogger::kTimeOfDay, "Logger : trace temporary data directory is %s",
                  uEnvironment::GetTraceDataDirectory(folder).c_str());
    return true;
}

}  // namespace QX_KEL
