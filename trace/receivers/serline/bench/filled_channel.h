// What the serial-wire benchmarks share: a channel driver whose raw trace
// file holds 256 MiB of counted samples, in a folder of its own, and plain
// 64 KiB reads of a whole file, the yardstick the driver's reads are timed
// against.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "channel_driver.h"
#include "platform/environment.h"
#include "qx_testing/temporary_folder.h"
#include "transmitter_testing/recording_transmitter.h"

namespace SerlineBenchmarks {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kFileBytes = 256u << 20;
constexpr uint32_t kBlockSamples = 8192;
constexpr std::size_t kPlainBlock = 64u << 10;

inline double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A driver whose raw trace file holds 256 MiB, in a folder of its own.
class FilledChannel {
public:
    FilledChannel()
    {
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING_DIR", folder_.Path().string());
        driver_ = std::make_unique<Qx::Kel::Trace::SerlineRcvr::ChannelDriver>(Receiver(), "Board/SwoCore_0",
                                                                              &transmitter_, 2, 0);
        std::filesystem::create_directories(std::filesystem::path(driver_->TraceFilePath()).parent_path());
        const int file = ::open(driver_->TraceFilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<uint64_t> block(kBlockSamples);
        for (std::size_t written = 0; written < kFileBytes; written += kPlainBlock) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                block[i] = written + i;
            }
            if (::write(file, block.data(), kPlainBlock) != static_cast<ssize_t>(kPlainBlock)) {
                ok_ = false;
            }
        }
        ::close(file);
    }

    bool Ok() const { return ok_; }
    Qx::Kel::Trace::SerlineRcvr::ChannelDriver& Driver() { return *driver_; }
    const std::string& RawPath() const { return driver_->TraceFilePath(); }
    std::string Path(const char* name) const { return folder_ / name; }

private:
    // The driver never uses its receiver; it only must have one.
    static Qx::Kel::Trace::SerlineRcvr::Receiver* Receiver()
    {
        return reinterpret_cast<Qx::Kel::Trace::SerlineRcvr::Receiver*>(const_cast<char*>("receiver"));
    }

    QxTesting::TemporaryFolder folder_;
    QxTesting::RecordingTransmitter transmitter_;
    std::unique_ptr<Qx::Kel::Trace::SerlineRcvr::ChannelDriver> driver_;
    bool ok_ = true;
};

// Plain 64 KiB reads of the whole file; the bytes read.
inline std::size_t PlainRead(const std::string& path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(kPlainBlock);
    std::size_t total = 0;
    for (ssize_t got; (got = ::read(file, buffer.data(), buffer.size())) > 0;) {
        total += static_cast<std::size_t>(got);
    }
    ::close(file);
    return total;
}

}  // namespace SerlineBenchmarks
