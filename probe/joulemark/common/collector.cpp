#include "collector.h"

#include <algorithm>

#include "jm_exception.h"

namespace Joulemark {

namespace {

// The pause after a read that brought nothing, so that a probe whose reads
// keep failing does not keep a core busy.
constexpr unsigned kIdleReadSleepMs = 1;

IEmulatorComm* CheckedProbe(IEmulatorComm* comm)
{
    if (comm == nullptr) {
        throw JMException("Invalid Debug Probe handle");
    }
    return comm;
}

}  // namespace

Joulemark_Collector::Joulemark_Collector(IEmulatorComm* comm, TraceBuffer* buffer)
    : buffer_(buffer), comm_(CheckedProbe(comm)), block_(new uint8_t[kBlockBytes])
{
}

void Joulemark_Collector::Run()
{
    while (running_) {
        int32_t count = 0;
        // The status is not looked at: a failed read brings no bytes.
        comm_->ReadDataPort(block_.get(), kBlockBytes, &count);
        if (count > 0) {
            buffer_->Write(block_.get(), std::min<uint64_t>(static_cast<uint64_t>(count), kBlockBytes));
        } else {
            QX_KEL::uThread::Sleep(kIdleReadSleepMs);
        }
    }
    buffer_->MarkEnd();
    finished_ = true;
}

void Joulemark_Collector::Stop()
{
    running_ = false;
}

bool Joulemark_Collector::IsFinished() const
{
    return finished_;
}

}  // namespace Joulemark
