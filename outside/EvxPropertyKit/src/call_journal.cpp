#include "call_journal.h"

#include <map>
#include <mutex>
#include <optional>

#include "lumenToolsError.h"

namespace EvxPropertyKitDetail {

namespace {

struct JournalState {
    std::mutex mutex;
    std::string lines;
    // By function: the text of the error its next call throws, or none for
    // an int.
    std::map<std::string, std::optional<std::string>> throws;
};

JournalState& State()
{
    static JournalState& state = *new JournalState;
    return state;
}

// The throw a test asked for the function, taken; none when it asked none.
std::optional<std::optional<std::string>> TakeThrow(JournalState& state, const std::string& function)
{
    const auto found = state.throws.find(function);
    if (found == state.throws.end()) {
        return std::nullopt;
    }
    std::optional<std::optional<std::string>> thrown = found->second;
    state.throws.erase(found);
    return thrown;
}

void Throw(const std::optional<std::optional<std::string>>& thrown)
{
    if (!thrown) {
        return;
    }
    if (!*thrown) {
        throw 0;
    }
    throw Qx::Kel::Lumen::lumenToolsError(**thrown, Qx::Kel::Lumen::lumenToolsErrorIF::Error);
}

}  // namespace

void Journal(const std::string& function, const std::string& line)
{
    std::optional<std::optional<std::string>> thrown;
    {
        JournalState& state = State();
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.lines += line + "\n";
        thrown = TakeThrow(state, function);
    }
    Throw(thrown);
}

void ThrowIfAsked(const std::string& function)
{
    std::optional<std::optional<std::string>> thrown;
    {
        JournalState& state = State();
        const std::lock_guard<std::mutex> lock(state.mutex);
        thrown = TakeThrow(state, function);
    }
    Throw(thrown);
}

std::string JournalText()
{
    JournalState& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    return state.lines;
}

void ClearJournal()
{
    JournalState& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.lines.clear();
}

void ThrowNext(const std::string& function, const char* text)
{
    JournalState& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.throws[function] = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

void ClearThrows()
{
    JournalState& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.throws.clear();
}

}  // namespace EvxPropertyKitDetail
