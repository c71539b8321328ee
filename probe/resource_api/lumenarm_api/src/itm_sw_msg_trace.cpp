/*
 * Collects the stimulus ports requested by trace actions and later saves them as text settings.
 * MatchActions sets flags in channelTypes and makes the resource allocated; ProgramLumenTools
 * needs that state, writes the flags out and moves on to programmed. Reset, which ReleaseLumenTool
 * also uses, clears the flags and frees the resource.
 */
#include "itm_sw_msg_trace.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/filesystem.h"
#include "uEnvironment.h"

namespace LumenArm {

namespace {

constexpr uint32_t kFirstPortTarget = 10200;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

ITMSwMsgTrace::ITMSwMsgTrace(Qx::Kel::Lumen::TargetAdapter* targetAdapter) : CCortexMTraceResource(targetAdapter)
{
    // Without a folder there is no file: the path is not the filesystem's
    // root.
    const std::string folder = QX_KEL::uEnvironment::GetVariable("QX_TRACE_SETTINGS_DIR");
    if (!folder.empty()) {
        settingsPath = folder + Platform::kPathSeparator + kItmSettingsFile;
    }
}

bool ITMSwMsgTrace::ReleaseLumenTool(int)
{
    Reset();
    return true;
}

void ITMSwMsgTrace::Reset()
{
    channelTypes.fill(0);
    state = kStateFree;
}

int ITMSwMsgTrace::ProgramLumenTools()
{
    if (IsFree() || state == kStateProgrammed) {
        return kResultNotServed;
    }
    if (state != kStateAllocated || settingsPath.empty()) {
        return kResultFailed;
    }
    std::string text;
    for (int port = 0; port < kItmPortCount; ++port) {
        text += "ITMChannelType_" + std::to_string(port) + "=" + std::to_string(channelTypes[port]) + "\n";
    }
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(settingsPath.c_str(), "wb"));
    // fwrite may only fill the stream's buffer, so the flush is what reveals a full disk here; the
    // closer drops fclose's result.
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
        std::fflush(file.get()) != 0) {
        return kResultFailed;
    }
    state = kStateProgrammed;
    return kResultDone;
}

int ITMSwMsgTrace::MatchActions(std::list<CEntityAction>& actions)
{
    for (CEntityAction& action : actions) {
        // Only the low 16 bits select the port: 0x127DB gives 10203, hence port 3.
        const uint32_t target = action.targetCode & 0xFFFF;
        if (action.kind == kActionKindStartTrace && target >= kFirstPortTarget &&
            target < kFirstPortTarget + kItmPortCount) {
            channelTypes[target - kFirstPortTarget] = 1;
            action.taken = true;
            jobNumber = action.jobNumber;
        }
    }
    // Flags from earlier calls are kept, so the ports of several entities add up, and a programmed
    // resource can be written again.
    state = kStateAllocated;
    return kResultDone;
}

}  // namespace LumenArm
