// The scenario file: the controls as lines, for the stand-in inside the
// data-server gateway, where a test cannot call them.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "simulated_probe.h"
#include "stand_in_support/scenario_words.h"

namespace RivoSim {

namespace {

using StandInSupport::HexBytes;
using StandInSupport::Number;
using StandInSupport::Word32;

// Reads a whole word as a signed number, with the base taken from its prefix: "-5" is -5, "0x10"
// is 16 and "010" is 8. Nothing is returned for a word such as "12x".
std::optional<int32_t> Signed32(const std::string& word)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good word.
    errno = 0;
    const long long value = std::strtoll(word.c_str(), &end, 0);
    // The empty word needs its own test: strtoll gives 0 for it and leaves end at the terminator,
    // as after a full parse. The range is tested on the wider type, so "2147483648" is refused and
    // not wrapped.
    if (word.empty() || errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// Works as Signed32() does, for decimal numbers: "1e999" overflows, sets errno and is refused.
std::optional<double> Real(const std::string& word)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(word.c_str(), &end);
    if (word.empty() || errno != 0 || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

// Applies one line; the fault, "" when it was good.
std::string ApplyLine(const std::string& line)
{
    // Words are split at white space. One that is missing stays an empty string, which the number
    // readers or an explicit default then deal with; words beyond those a control reads are
    // ignored.
    std::istringstream words(line);
    std::string control;
    words >> control;
    SimulatedProbe& probe = SimulatedProbe::Instance();
    // Blank lines and lines whose first word begins with '#' count as good.
    if (control.empty() || control[0] == '#') {
        return "";
    }
    // Also drops the faults and notifications armed by the lines above it, so it belongs at the
    // top of a scenario.
    if (control == "reset") {
        probe.Reset();
        return "";
    }
    if (control == "register") {
        std::string access, address, value;
        words >> access >> address >> value;
        const auto accessValue = Word32(access), addressValue = Word32(address), registerValue = Word32(value);
        if (!accessValue || !addressValue || !registerValue) {
            return "register <access> <address> <value> expected";
        }
        probe.SetRegister(*accessValue, *addressValue, *registerValue);
        return "";
    }
    if (control == "clock") {
        std::string hz, multiplier, divider;
        words >> hz >> multiplier >> divider;
        const auto hzValue = Word32(hz), multiplierValue = Word32(multiplier), dividerValue = Word32(divider);
        // The limit matches the register, which has 8 bits for each factor: 0x100 would be stored
        // as 0.
        if (!hzValue || !multiplierValue || !dividerValue || *multiplierValue > 0xFF || *dividerValue > 0xFF) {
            return "clock <hz> <multiplier> <divider> expected";
        }
        probe.SetClock(*hzValue, *multiplierValue, *dividerValue);
        return "";
    }
    if (control == "capture_rate") {
        std::string value;
        words >> value;
        const std::optional<double> number = Real(value);
        if (!number || *number < 0) {
            return "capture_rate <bytes per second> expected";
        }
        probe.SetCaptureRate(*number);
        return "";
    }
    // Takes no word, so a scenario can switch this on but not off by name.
    if (control == "silent_upload") {
        probe.SetSilentUpload(true);
        return "";
    }
    if (control == "recording_errors") {
        std::string status, lines;
        words >> status >> lines;
        const auto statusValue = Word32(status), linesValue = Word32(lines);
        if (!statusValue || !linesValue) {
            return "recording_errors <error status> <line errors> expected";
        }
        probe.SetRecordingErrors(*statusValue, *linesValue);
        return "";
    }
    // Both take a single number and differ only in the setter and the usage text. Negative numbers
    // pass here, unlike for capture_rate.
    if (control == "export_clock" || control == "jitter") {
        std::string value;
        words >> value;
        const std::optional<double> number = Real(value);
        if (!number) {
            return control + (control == "jitter" ? " <percent>" : " <hz>") + " expected";
        }
        if (control == "jitter") {
            probe.SetJitter(*number);
        } else {
            probe.SetExportClock(*number);
        }
        return "";
    }
    if (control == "line_signal") {
        std::string line, skew, stretch;
        words >> line >> skew >> stretch;
        const auto lineValue = Word32(line);
        const auto skewValue = Signed32(skew), stretchValue = Signed32(stretch);
        // The line is tested before the probe is called, since its setter takes any number.
        if (!lineValue || *lineValue >= ProbeModel::kLines || !skewValue || !stretchValue) {
            return "line_signal <line> <skew> <stretch> expected";
        }
        probe.SetLineSignal(*lineValue, *skewValue, *stretchValue);
        return "";
    }
    if (control == "data_bits") {
        std::string line, text;
        words >> line >> text;
        const auto lineValue = Word32(line);
        std::vector<uint8_t> bits;
        // A line without bits hands over empty text, as a null pointer does in
        // rivo_sim_SetDataBits().
        if (!lineValue || *lineValue >= ProbeModel::kLines || !BitsWritten(text, bits)) {
            return "data_bits <line> [<bits>] expected";
        }
        probe.SetDataBits(*lineValue, std::move(bits));
        return "";
    }
    if (control == "ovs_fault") {
        std::string line, name;
        words >> line >> name;
        const auto lineValue = Word32(line);
        ProbeModel::FifoFault fault = ProbeModel::FifoFault::kNone;
        if (!lineValue || *lineValue >= ProbeModel::kLines || !FifoFaultNamed(name, fault)) {
            return "ovs_fault <line> none|never_fills|stuck expected";
        }
        probe.SetFifoFault(*lineValue, fault);
        return "";
    }
    if (control == "target_pattern") {
        std::string name, pins, count;
        words >> name >> pins >> count;
        const auto pinsValue = Word32(pins);
        // Without a count the pattern holds for one recording. A written count of 0 is kept and
        // arms none.
        const auto countValue = count.empty() ? std::optional<uint32_t>(1) : Word32(count);
        // The setter runs inside the condition, and only when both numbers are good; its own false
        // means that name and pins gave no pattern.
        if (!pinsValue || !countValue || !probe.SetTargetPattern(name, *pinsValue, *countValue)) {
            return "target_pattern <name> <pins> [<count>] expected";
        }
        return "";
    }
    if (control == "verification_fault") {
        std::string name, packet;
        words >> name >> packet;
        VerificationFault fault;
        // The packet may be left out, as for the faults that name none, and is then 0.
        const auto packetValue = packet.empty() ? std::optional<uint32_t>(0) : Word32(packet);
        if (!VerificationFaultNamed(name, fault.kind) || !packetValue) {
            return "verification_fault none|corrupt_word <packet>|idle|no_data expected";
        }
        fault.packet = *packetValue;
        probe.SetVerificationFault(fault);
        return "";
    }
    if (control == "capture_bytes") {
        std::string ready, hex;
        words >> ready >> hex;
        const std::optional<uint64_t> count = Number(ready);
        const std::optional<std::vector<unsigned char>> bytes = HexBytes(hex);
        if (!count || !bytes) {
            return "capture_bytes <ready> [<hex bytes>] expected";
        }
        // The ready count keeps its 64 bits here; it is clipped only when a client asks for the
        // status.
        probe.SetCaptureBytes(bytes->data(), static_cast<uint32_t>(bytes->size()), *count);
        return "";
    }
    if (control == "fail") {
        std::string operation, text;
        words >> operation;
        // The text is the rest of the line, inner spaces included, after the blanks that follow
        // the operation. It is never a null pointer, so a line can arm or replace a fault but not
        // clear one.
        std::getline(words >> std::ws, text);
        return probe.Fail(operation, text.c_str()) ? "" : "no operation " + operation;
    }
    if (control == "notify") {
        Notification notification;
        std::string kind, value;
        words >> notification.operation >> kind;
        // The optional word "thread" stands where the kind would, so the kind is read again after
        // it. "notify start thread data 16" delivers 16 zero bytes from a thread once start()
        // ends.
        if (kind == "thread") {
            notification.fromThread = true;
            words >> kind;
        }
        words >> value;
        const std::optional<int32_t> number = Signed32(value);
        // All three are tested before anything is armed; the kind must be one of the words the
        // branches below know, as "status" has no branch.
        if (!IsOperation(notification.operation) || !number ||
            (kind != "status" && kind != "message" && kind != "data")) {
            return "notify <operation> [thread] status <value> | message <code> <first> <second> | data <length> "
                   "expected";
        }
        notification.value = *number;
        if (kind == "message") {
            notification.kind = Notification::kMessage;
            // Each text is a single word here, and one left out stays empty.
            words >> notification.first >> notification.second;
        } else if (kind == "data") {
            notification.kind = Notification::kData;
        }
        probe.Arm(notification);
        return "";
    }
    return "no control " + control;
}

}  // namespace

// Runs at each createDataClient(), reading the file anew. Notifications armed by an earlier run
// and not yet delivered remain, so without a reset line they add up. False makes
// createDataClient() return null.
bool ApplyScenario()
{
    const std::optional<std::string> path = Platform::GetEnvironmentVariable("RIVO_SIM_SCENARIO");
    // No scenario is the normal case and counts as success.
    if (!path || path->empty()) {
        return true;
    }
    SimulatedProbe& probe = SimulatedProbe::Instance();
    std::ifstream file(*path);
    if (!file) {
        probe.Log("scenario " + *path + ": cannot be read");
        return false;
    }
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        // Counts blank and comment lines too, so the number logged is the line's place in the
        // file, from 1.
        ++number;
        const std::string fault = ApplyLine(line);
        if (!fault.empty()) {
            probe.Log("scenario " + *path + " line " + std::to_string(number) + ": " + fault);
            // Stops at the first bad line; the lines before it have already been applied and stay
            // in force.
            return false;
        }
    }
    return true;
}

}  // namespace RivoSim
