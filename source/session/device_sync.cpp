#include "device_sync.h"

#include "step_past_bp_device.h"
#include "sync_mode_device.h"

namespace EvxTrace {

namespace {

// The buffer of every text answer given on this thread: an answer stays
// valid until the thread's next one. Hosts call from threads of their own,
// and one host's answer must not become another's text.
std::string& AnswerText()
{
    thread_local std::string text;
    return text;
}

// The platform's answer through the thread's buffer: null when it is empty.
template <typename Ask>
const char* TextAnswer(bool hasPlatform, Ask ask)
{
    std::string& text = AnswerText();
    text.clear();
    if (hasPlatform) {
        if (const char* answer = ask()) {
            text = answer;
        }
    }
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

DeviceSupported_t::sync_mode_t::sync_mode_t(DeviceSupported_t* device, const std::string& cpu)
    : device_(device), cpu_(cpu)
{
    device_->AddRefSession();
}

DeviceSupported_t::sync_mode_t::~sync_mode_t()
{
    device_->ReleaseSession();
}

SyncModeDevice_t* DeviceSupported_t::sync_mode_t::Platform()
{
    std::string error;
    return device_->GetSyncModeDevice(cpu_, error);
}

unsigned DeviceSupported_t::sync_mode_t::GetNumSyncGroups()
{
    SyncModeDevice_t* platform = Platform();
    return platform != nullptr ? platform->GetChannelCount() : 0;
}

unsigned DeviceSupported_t::sync_mode_t::GetSyncGroup(unsigned index)
{
    SyncModeDevice_t* platform = Platform();
    return platform != nullptr ? platform->GetChannel(index) : 0;
}

const char* DeviceSupported_t::sync_mode_t::SetSyncHalt(bool enable, unsigned group)
{
    SyncModeDevice_t* platform = Platform();
    return TextAnswer(platform != nullptr, [&] { return platform->SetSyncHalt(enable, group); });
}

bool DeviceSupported_t::sync_mode_t::QuerySyncFlag()
{
    SyncModeDevice_t* platform = Platform();
    return platform != nullptr && platform->GetSyncState();
}

const char* DeviceSupported_t::sync_mode_t::SetSyncRun()
{
    SyncModeDevice_t* platform = Platform();
    return TextAnswer(platform != nullptr, [&] { return platform->ConfigureSyncRun(); });
}

const char* DeviceSupported_t::sync_mode_t::QuerySyncText()
{
    SyncModeDevice_t* platform = Platform();
    return TextAnswer(platform != nullptr, [&] { return platform->GetSyncErrorText(); });
}

const char* DeviceSupported_t::sync_mode_t::ClearSyncRun()
{
    SyncModeDevice_t* platform = Platform();
    return TextAnswer(platform != nullptr, [&] { return platform->DeconfigureSyncRun(); });
}

const char* DeviceSupported_t::sync_mode_t::SetGlobalBreakpoint(unsigned flag)
{
    SyncModeDevice_t* platform = Platform();
    return TextAnswer(platform != nullptr, [&] { return platform->ConfigureSyncRunRoutes(flag != 0); });
}

DeviceSupported_t::step_past_bp_t::step_past_bp_t(DeviceSupported_t* device, const std::string& cpu)
    : device_(device), cpu_(cpu)
{
    device_->AddRefSession();
}

DeviceSupported_t::step_past_bp_t::~step_past_bp_t()
{
    device_->ReleaseSession();
}

StepPastBpDevice_t* DeviceSupported_t::step_past_bp_t::Platform()
{
    std::string error;
    return device_->GetStepPastBpDevice(cpu_, error);
}

const char* DeviceSupported_t::step_past_bp_t::BeginStepPastBp()
{
    StepPastBpDevice_t* platform = Platform();
    return TextAnswer(platform != nullptr, [&] { return platform->PrepareStepPastBp(); });
}

const char* DeviceSupported_t::step_past_bp_t::EndStepPastBp()
{
    StepPastBpDevice_t* platform = Platform();
    return TextAnswer(platform != nullptr, [&] { return platform->FinishStepPastBp(); });
}

}  // namespace EvxTrace
