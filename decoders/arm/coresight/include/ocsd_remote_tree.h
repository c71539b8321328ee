// The OpenCSD decode tree of a sample manager, run in a worker process of
// its own (coresight_decode_worker, found beside the module that holds this
// code, never in the working directory or PATH) so that a fault of the
// library in a malformed capture ends the worker and not the host.
//
// It answers as ocsd_dt_process_data does; a data operation's bytes are all
// taken at once, and the worker's tree goes through them a batch of
// elements at a time, one batch ahead of the one handed on. The elements
// reach ElementCallback here, in order, with the manager's callback context,
// and the worker's program-memory reads MemoryAccessCallback; the callback's
// "wait" keeps the rest of a batch here until the next operation. A worker that ends, breaks the
// conversation or gives no answer within the bound (10 s, or
// QX_CORESIGHT_WORKER_TIMEOUT_MS) is ended and its status logged; the
// elements it made before are still handed on, then the operation answers
// that the worker was lost. The next operation starts a new worker with the
// same decoder.
#pragma once

#include <opencsd/c_api/ocsd_c_api_types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "ocsd_callbacks.h"
#include "ocsd_worker_protocol.h"
#include "platform/message_channel.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

namespace Qx {
namespace Kel {
namespace Trace {

class OcsdRemoteTree {
public:
    static constexpr std::uint32_t kDefaultTimeoutMs = 10000;
    static constexpr const char* kTimeoutVariable = "QX_CORESIGHT_WORKER_TIMEOUT_MS";

    struct Answer {
        ocsd_datapath_resp_t response = OCSD_RESP_CONT;
        std::uint32_t processed = 0;  // trace bytes the tree took
        // The worker was lost in this operation: the decode of what it was
        // given is gone, and the response is fatal.
        bool workerLost = false;
    };

    // The context is the manager's, given to both callbacks.
    explicit OcsdRemoteTree(const OcsdCallbackContext& context) : context_(context) {}
    // Ends the worker.
    ~OcsdRemoteTree();
    OcsdRemoteTree(const OcsdRemoteTree&) = delete;
    OcsdRemoteTree& operator=(const OcsdRemoteTree&) = delete;

    // Creates the decoder (an OpenCSD built-in decoder's name and its
    // configuration record) in the worker, which is started when none runs.
    // False when OpenCSD refuses the decoder or its callbacks, or the worker
    // is lost meanwhile. Raises decoder error 17, naming the program, when
    // the worker cannot be started.
    bool CreateDecoder(const char* name, const void* configuration, std::uint32_t bytes);
    bool HasDecoder() const { return decoderCreated_; }

    // An operation of the data path (data, flush, end of trace, reset); a
    // data operation takes at most 64 KiB at a time. Raises decoder error 17
    // when a lost worker cannot be started again.
    Answer ProcessData(ocsd_datapath_op_t op, std::uint32_t index, std::uint32_t size, const std::uint8_t* bytes);

    // Program memory is read afresh from the next operation on (the worker
    // keeps what it was answered until then).
    void ForgetProgramMemory() { forgetMemory_ = true; }

private:
    using Clock = std::chrono::steady_clock;

    void StartWorker();
    // Closes the channel and ends the worker: one that is to end by itself
    // (on the close, or because it has closed its own end) has 2 s to, then
    // it is ended; how it ended by itself.
    std::optional<Platform::ProcessEnd> EndWorker(bool waitForItsEnd);
    bool SendCreate();
    // Runs one operation in the worker: false when the worker was lost.
    bool Operate(OcsdWorker::MessageKind kind, std::uint32_t index, std::uint32_t bytes);
    void AnswerMemoryRead(const OcsdWorker::MemoryReadMessage& read, Clock::time_point deadline);
    // The worker is lost (`why`, or it ended by itself): ended, its status
    // logged, the elements it stored kept for handing on. False.
    bool LoseWorker(std::optional<std::string> why);
    // The elements of the batch of that number, as far as the worker stored
    // them, are the ones to hand on.
    void TakeBatch(std::uint32_t number);
    // Hands the elements of the last operation to the element callback
    // until it answers other than "continue": that answer, else continue.
    ocsd_datapath_resp_t HandOnElements();
    void DropElements() { handedOn_ = elementCount_ = 0; }
    std::chrono::milliseconds Left(Clock::time_point deadline) const;

    const OcsdCallbackContext& context_;
    Platform::MessageChannel channel_;
    std::optional<Platform::Doorbell> doorbell_;
    std::optional<Platform::SharedMemory> memory_;
    OcsdWorker::Area* area_ = nullptr;
    std::uint64_t worker_ = 0;
    std::chrono::milliseconds timeout_{kDefaultTimeoutMs};
    // The decoder, made again in each new worker.
    OcsdWorker::CreateMessage decoder_;
    bool decoderCreated_ = false;
    bool forgetMemory_ = true;
    // The worker's answer to the last operation.
    ocsd_datapath_resp_t workerResponse_ = OCSD_RESP_CONT;
    bool lost_ = false;
    // The number of the batch the worker answers next, and the batch whose
    // elements are handed on.
    std::uint32_t nextBatch_ = OcsdWorker::kFirstBatch;
    const OcsdWorker::Batch* batch_ = nullptr;
    std::uint32_t elementCount_ = 0;
    std::uint32_t handedOn_ = 0;
    ocsd_generic_trace_elem element_{};
    OcsdWorker::MemoryBytesMessage reply_{};
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
