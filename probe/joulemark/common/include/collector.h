// The body of the collector thread: reads the probe's data port block by
// block and writes what it gives into the trace buffer, until Stop; then it
// marks the buffer's end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "emulator_comm.h"
#include "trace_buffer.h"
#include "uThread.h"

namespace Joulemark {

class Joulemark_Collector final : public QX_KEL::uRunnable {
public:
    // The bytes one read of the data port may bring.
    static constexpr uint32_t kBlockBytes = 100000;

    // Neither is owned. A null probe throws JMException "Invalid Debug Probe
    // handle".
    Joulemark_Collector(IEmulatorComm* comm, TraceBuffer* buffer);

    void Run() override;
    // Run finishes the read in progress, marks the buffer's end and leaves.
    void Stop();
    bool IsFinished() const;

private:
    std::atomic<bool> running_{true};
    std::atomic<bool> finished_{false};
    TraceBuffer* const buffer_;
    IEmulatorComm* const comm_;
    // One block for the whole run, never reallocated.
    const std::unique_ptr<uint8_t[]> block_;
};

}  // namespace Joulemark
