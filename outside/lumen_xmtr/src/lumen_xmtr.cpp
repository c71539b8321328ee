// The stand-in for the outside target-transmitter library: its factory pair
// over scripted, recording transmitters, and the controls of
// lumen_xmtr_testing.h.
#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "lumen_xmtr_testing.h"
#include "transmitter_testing/recording_transmitter.h"

namespace {

using QxTesting::RecordingTransmitter;

// A single mutex guards all of it. last is either null or one of the entries in live, and ended
// stays empty while last is set, so the log is head followed by either the calls of last or ended.
struct State {
    std::mutex mutex;
    std::vector<RecordingTransmitter*> live;
    // The transmitter made last, while it lives, and its log.
    RecordingTransmitter* last = nullptr;
    std::vector<std::string> head;   // its creation line
    std::vector<std::string> ended;  // its calls and "DestroyXmtr", once taken back
    bool refuseCreate = false;
    std::string text;  // what LumenXmtrTest_Log answered last
};

// Made once and never destroyed: a host may give transmitters back at exit.
State& TheState()
{
    static State& state = *new State;
    return state;
}

// Runs the action with the mutex held, so the transmitter cannot be deleted by DestroyXmtr in the
// middle of it. The mutex is not recursive: an action that called another exported function here
// would deadlock.
template <typename Action>
bool OnLast(Action action)
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.last == nullptr) {
        return false;
    }
    action(*state.last);
    return true;
}

}  // namespace

QX_EXPORT_C Qx::Kel::Trace::CXmtrBase* CreateXmtr(int type, int mode)
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.refuseCreate) {
        return nullptr;
    }
    try {
        auto* transmitter = new RecordingTransmitter;
        state.live.push_back(transmitter);
        // The newest transmitter takes over the controls and the log even while older ones live;
        // those stay in live and must still be given back.
        state.last = transmitter;
        state.head = {"CreateXmtr(" + std::to_string(type) + ", " + std::to_string(mode) + ")"};
        state.ended.clear();
        return transmitter;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

QX_EXPORT_C void DestroyXmtr(Qx::Kel::Trace::CXmtrBase* transmitter)
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Only addresses are compared, so a foreign or already deleted pointer is not dereferenced,
    // and null matches nothing.
    const auto found = std::find(state.live.begin(), state.live.end(), transmitter);
    if (found == state.live.end()) {
        return;
    }
    RecordingTransmitter* made = *found;
    state.live.erase(found);
    // Taking back an older transmitter leaves the log alone. Taking back the newest sets last to
    // null without falling back to an older one, so the controls answer false until the next
    // CreateXmtr.
    if (made == state.last) {
        // The log is copied first because it is read from the transmitter, which is deleted below.
        state.ended = made->Log();
        state.ended.push_back("DestroyXmtr");
        state.last = nullptr;
    }
    delete made;
}

QX_EXPORT_C const char* LumenXmtrTest_Log()
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::vector<std::string> lines = state.head;
    // Once the transmitter is gone its calls come from ended, which already closes with
    // "DestroyXmtr".
    const std::vector<std::string> calls = state.last != nullptr ? state.last->Log() : state.ended;
    lines.insert(lines.end(), calls.begin(), calls.end());
    state.text.clear();
    for (const std::string& line : lines) {
        state.text += line + "\n";
    }
    // The pointer refers to the shared text, which the next call rewrites, so a caller that keeps
    // the log must copy it.
    return state.text.c_str();
}

QX_EXPORT_C void LumenXmtrTest_ClearLog()
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.head.clear();
    state.ended.clear();
    if (state.last != nullptr) {
        state.last->ClearLog();
    }
}

QX_EXPORT_C bool LumenXmtrTest_Script(const char* operation, int result)
{
    // A null operation is refused before the lock is taken.
    return operation != nullptr &&
           OnLast([&](RecordingTransmitter& last) { last.Script(operation, static_cast<eResult>(result)); });
}

QX_EXPORT_C bool LumenXmtrTest_SetTraceType(int type)
{
    return OnLast(
        [&](RecordingTransmitter& last) { last.SetTraceType(static_cast<Qx::Kel::Trace::_eTraceType>(type)); });
}

QX_EXPORT_C bool LumenXmtrTest_SetTraceStatus(unsigned status)
{
    return OnLast([&](RecordingTransmitter& last) { last.SetTraceStatus(status); });
}

QX_EXPORT_C bool LumenXmtrTest_SetXmtrCharacter(unsigned character)
{
    return OnLast([&](RecordingTransmitter& last) { last.SetXmtrCharacter(character); });
}

QX_EXPORT_C bool LumenXmtrTest_SetFrameSync(const int* periods, int count)
{
    if (periods == nullptr && count != 0) {
        return false;
    }
    return OnLast([&](RecordingTransmitter& last) {
        // A negative count with a non-null pointer becomes an empty list, as does null with count
        // 0; null with any other count was refused above.
        last.SetFrameSync(std::vector<int>(periods, periods + std::max(count, 0)));
    });
}

QX_EXPORT_C bool LumenXmtrTest_SetClockSteps(int steps)
{
    return OnLast([&](RecordingTransmitter& last) { last.SetClockSteps(steps); });
}

QX_EXPORT_C void LumenXmtrTest_RefuseCreate(bool refuse)
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.refuseCreate = refuse;
}

QX_EXPORT_C int LumenXmtrTest_Live()
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return static_cast<int>(state.live.size());
}
