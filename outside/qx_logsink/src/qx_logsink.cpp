// The host-logger stand-in: records kept in memory for the tests, and with
// QX_LOGSINK_FILE set every record appended to that file, one line each.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/environment.h"
#include "qx_logsink.h"
#include "qx_logsink_testing.h"

namespace {

struct StoredRecord {
    const void* context;
    int category;
    int level;
    int kind;
    std::string text;
};

// One per process and never destroyed: the libraries that log through it
// may still write from their threads while the process exits.
struct SinkState {
    std::mutex lock;
    std::atomic<bool> recording{false};
    std::FILE* file = nullptr;
    std::deque<StoredRecord> records;
};

SinkState& State()
{
    static SinkState& state = *[] {
        auto* made = new SinkState;
        if (const auto path = Platform::GetEnvironmentVariable("QX_LOGSINK_FILE"); path && !path->empty()) {
            made->file = std::fopen(path->c_str(), "a");
        }
        return made;
    }();
    return state;
}

// The file is opened when the library is loaded, so that the logger is on
// before its first caller asks.
const bool kStateMadeAtLoad = (State(), true);

bool Enabled(const SinkState& state)
{
    return state.recording.load() || state.file != nullptr;
}

void Keep(const Logging::ILoggerContext* context, int category, int level, int kind, std::string text)
{
    SinkState& state = State();
    if (!Enabled(state)) {
        return;
    }
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.file != nullptr) {
        const bool hasLineEnd = !text.empty() && text.back() == '\n';
        std::fprintf(state.file, "%d %d %d %s%s", category, level, kind, text.c_str(), hasLineEnd ? "" : "\n");
        std::fflush(state.file);
    }
    if (state.recording.load()) {
        state.records.push_back({context, category, level, kind, std::move(text)});
    }
}

class SinkLogger final : public Logging::ILogger {
public:
    void Write(const Logging::ILoggerContext* context, int category, int level, int kind, const char* format,
               ...) override
    {
        if (format == nullptr) {
            return;
        }
        std::va_list values;
        va_start(values, format);
        std::va_list measure;
        va_copy(measure, values);
        const int length = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        std::string text;
        if (length > 0) {
            text.resize(static_cast<size_t>(length) + 1);
            std::vsnprintf(text.data(), text.size(), format, values);
            text.resize(static_cast<size_t>(length));
        }
        va_end(values);
        Guarded([&] { Keep(context, category, level, kind, std::move(text)); });
    }

    void WriteText(const Logging::ILoggerContext* context, int category, int level, int kind,
                   const char* text) override
    {
        Guarded([&] { Keep(context, category, level, kind, text != nullptr ? text : ""); });
    }

private:
    // A logger never throws at its caller: a record that cannot be kept
    // (memory ran out) is dropped.
    template <typename Action>
    static void Guarded(Action action)
    {
        try {
            action();
        } catch (...) {
        }
    }
};

}  // namespace

namespace Logging {

bool LoggerFactory::IsCurrentInstanceEnabled()
{
    return Enabled(State());
}

ILogger* LoggerFactory::Instance()
{
    static SinkLogger& logger = *new SinkLogger;
    return &logger;
}

}  // namespace Logging

void QxLogSinkTest_Enable(bool enabled)
{
    State().recording.store(enabled);
}

size_t QxLogSinkTest_RecordCount()
{
    SinkState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.records.size();
}

bool QxLogSinkTest_Record(size_t index, QxLogSinkRecord* record)
{
    SinkState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    if (record == nullptr || index >= state.records.size()) {
        return false;
    }
    const StoredRecord& stored = state.records[index];
    *record = {stored.context, stored.category, stored.level, stored.kind, stored.text.c_str()};
    return true;
}

void QxLogSinkTest_Clear()
{
    SinkState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.records.clear();
}
