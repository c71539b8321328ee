#include "vcd_recorder.h"

#include <cinttypes>
#include <string>

#include "platform/environment.h"

namespace Ftd2xxSim {

namespace {

constexpr const char* kSignals[] = {"swclk", "swdio", "tck", "tms", "tdi", "tdo", "nsrst"};

struct Ownership {
    const void* owner = nullptr;
    VcdRecorder* recorder = nullptr;
    bool claimed = false;  // once per process
};

Ownership& TheOwnership()
{
    static Ownership& ownership = *new Ownership;
    return ownership;
}

char Identifier(std::size_t signal)
{
    return static_cast<char>('!' + signal);
}

}  // namespace

VcdRecorder* VcdRecorder::Claim(const void* owner, const WireLevels& initial)
{
    Ownership& ownership = TheOwnership();
    if (ownership.claimed) {
        return ownership.owner == owner ? ownership.recorder : nullptr;
    }
    const std::optional<std::string> path = Platform::GetEnvironmentVariable("FTD2XX_SIM_VCD");
    if (!path || path->empty()) {
        return nullptr;
    }
    ownership.claimed = true;
    std::FILE* file = std::fopen(path->c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "ftd2xx: the wire's VCD file %s cannot be written\n", path->c_str());
        return nullptr;
    }
    ownership.owner = owner;
    ownership.recorder = new VcdRecorder(file, initial);
    return ownership.recorder;
}

void VcdRecorder::Release(const void* owner)
{
    Ownership& ownership = TheOwnership();
    if (ownership.recorder != nullptr && ownership.owner == owner) {
        ownership.recorder->Flush();
        std::fclose(ownership.recorder->file_);
        delete ownership.recorder;
        ownership.recorder = nullptr;
        ownership.owner = nullptr;
    }
}

VcdRecorder::VcdRecorder(std::FILE* file, const WireLevels& initial)
    : file_(file), written_(initial), pending_(initial)
{
    std::fprintf(file_, "$timescale 1 ns $end\n$scope module wire $end\n");
    for (std::size_t signal = 0; signal < written_.size(); ++signal) {
        std::fprintf(file_, "$var wire 1 %c %s $end\n", Identifier(signal), kSignals[signal]);
    }
    std::fprintf(file_, "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n");
    for (std::size_t signal = 0; signal < written_.size(); ++signal) {
        std::fprintf(file_, "%c%c\n", written_[signal] ? '1' : '0', Identifier(signal));
    }
    std::fprintf(file_, "$end\n");
}

void VcdRecorder::Change(uint64_t time, const WireLevels& levels)
{
    if (time > pendingTime_) {
        WriteInstant();
        pendingTime_ = time;
        instantWritten_ = false;
    } else if (instantWritten_) {
        // The instant is in the file already: what changes now comes after.
        ++pendingTime_;
        instantWritten_ = false;
    }
    pending_ = levels;
}

void VcdRecorder::WriteInstant()
{
    if (pending_ == written_) {
        return;
    }
    std::fprintf(file_, "#%" PRIu64 "\n", pendingTime_);
    for (std::size_t signal = 0; signal < pending_.size(); ++signal) {
        if (pending_[signal] != written_[signal]) {
            std::fprintf(file_, "%c%c\n", pending_[signal] ? '1' : '0', Identifier(signal));
        }
    }
    written_ = pending_;
    instantWritten_ = true;
}

void VcdRecorder::Flush()
{
    WriteInstant();
    std::fflush(file_);
}

}  // namespace Ftd2xxSim
