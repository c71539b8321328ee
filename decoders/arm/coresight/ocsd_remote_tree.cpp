/*
 * Carries data-path operations out in a worker process and replays the elements it stores in
 * shared memory through ElementCallback. ProcessData first hands on what is left of the last
 * batch, reports a pending loss and starts a worker if there is none. It then alternates Operate
 * (one command, one batch) with HandOnElements until the worker's tree is done or the callback
 * stops it. nextBatch_ ties an answer to the command awaiting it. A worker that fails or times out
 * ends in LoseWorker, whose lost_ flag ProcessData reports after the stored elements.
 */
#include "ocsd_remote_tree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "decoder_errors.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/process.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using namespace OcsdWorker;

constexpr int kErrorDecoderEngine = 17;
// How long a worker whose channel has closed, or that is asked to end, has
// to end by itself before it is ended.
constexpr std::chrono::milliseconds kEndWait{2000};

// Both tests rely on the order of OpenCSD's enumeration: the continue responses, with their
// warning and error forms, come before the waits, and the fatal ones come last.
bool IsContinue(ocsd_datapath_resp_t response) { return response < OCSD_RESP_WAIT; }
bool IsWait(ocsd_datapath_resp_t response) { return response >= OCSD_RESP_WAIT && response < OCSD_RESP_FATAL_NOT_INIT; }

MessageKind KindOf(ocsd_datapath_op_t op)
{
    switch (op) {
    case OCSD_OP_DATA:
        return kData;
    case OCSD_OP_FLUSH:
        return kFlush;
    case OCSD_OP_EOT:
        return kEndOfTrace;
    default:
        return kReset;
    }
}

// The worker installed beside the module that holds this code.
std::string WorkerProgram()
{
    // The function's own address finds the module, so the worker is looked up beside this code
    // even when the host program lies in another directory.
    const std::string module = Platform::ModulePathOf(reinterpret_cast<const void*>(&WorkerProgram));
    const std::string::size_type slash = module.find_last_of(Platform::kPathSeparator);
    if (slash == std::string::npos) {
        return std::string();
    }
    return module.substr(0, slash + 1) + kProgramName;
}

std::chrono::milliseconds TimeoutFromEnvironment()
{
    const std::optional<std::string> text = Platform::GetEnvironmentVariable(OcsdRemoteTree::kTimeoutVariable);
    // Nine digits at most keep std::stol in range even where long has 32 bits: 999999999 fits,
    // while longer text, signs, blanks and 0 give the default.
    if (text && !text->empty() && text->size() <= 9 &&
        std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const long value = std::stol(*text);
        if (value > 0) {
            return std::chrono::milliseconds(value);
        }
    }
    return std::chrono::milliseconds(OcsdRemoteTree::kDefaultTimeoutMs);
}

[[noreturn]] void RaiseCannotStart(const std::string& program, const char* reason)
{
    const std::string detail = "The decode worker " + (program.empty() ? std::string(kProgramName) : program) +
                               " could not be started: " + reason + "; nothing is decoded.";
    LogDecoderError("OCSD Decode: %s", detail.c_str());
    RaiseDecoderError(kErrorDecoderEngine, detail);
}

}  // namespace

OcsdRemoteTree::~OcsdRemoteTree()
{
    EndWorker(true);
}

std::chrono::milliseconds OcsdRemoteTree::Left(Clock::time_point deadline) const
{
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

void OcsdRemoteTree::StartWorker()
{
    const std::string program = WorkerProgram();
    if (!memory_) {
        memory_ = Platform::SharedMemory::Create(sizeof(Area), kProgramName);
        if (!memory_) {
            RaiseCannotStart(program, "no memory to share with it");
        }
        area_ = new (memory_->Address()) Area{};
        area_->magic = kAreaMagic;
        area_->version = kAreaVersion;
    }
    auto ends = Platform::MessageChannel::CreatePair();
    if (!ends) {
        RaiseCannotStart(program, "no channel to it");
    }
    if (!doorbell_) {
        doorbell_ = Platform::Doorbell::Create();
        if (!doorbell_) {
            RaiseCannotStart(program, "no doorbell for it");
        }
    }
    // No batch or answer of a worker before counts for this one.
    for (Batch& batch : area_->batches) {
        batch.count.store(0, std::memory_order_relaxed);
        batch.number.store(0, std::memory_order_relaxed);
    }
    area_->answerBatch.store(0, std::memory_order_relaxed);
    // Memory and doorbell outlive a worker, so old counts and rings are cleared before the new
    // process exists; clearing after its start could wipe what it has already stored.
    doorbell_->TakeRings();
    Platform::ProcessStart how;
    // The order must match the descriptors the worker expects: channel 3, area 4, doorbell 5.
    how.descriptors = {ends->second.Descriptor(), memory_->Descriptor(), doorbell_->Descriptor()};
    worker_ = program.empty() ? 0 : Platform::StartProcess(program, {}, how);
    if (worker_ == 0) {
        RaiseCannotStart(program, Platform::FileExists(program) ? "the system refused a new process" : "it is missing");
    }
    channel_ = std::move(ends->first);
    timeout_ = TimeoutFromEnvironment();
    workerResponse_ = OCSD_RESP_CONT;
    nextBatch_ = kFirstBatch;
}

std::optional<Platform::ProcessEnd> OcsdRemoteTree::EndWorker(bool waitForItsEnd)
{
    if (worker_ == 0) {
        return std::nullopt;
    }
    // Zeroing worker_ first makes a second call do nothing. Closing the channel is what asks the
    // worker to end; the result is empty when there was no worker or it had to be terminated.
    const std::uint64_t worker = std::exchange(worker_, 0);
    channel_.Close();
    std::optional<Platform::ProcessEnd> end;
    if (waitForItsEnd) {
        end = Platform::WaitForStartedProcess(worker, kEndWait);
    }
    if (!end) {
        Platform::TerminateStartedProcess(worker);
    }
    return end;
}

bool OcsdRemoteTree::LoseWorker(std::optional<std::string> why)
{
    const std::uint64_t worker = worker_;
    // Without a reason the channel itself failed, so the worker's exit is waited for to say how it
    // ended. With one (a timeout, a message out of turn) it may still be running, and is
    // terminated at once.
    const std::optional<Platform::ProcessEnd> end = EndWorker(!why.has_value());
    if (!why) {
        why = end ? "ended with " + Platform::DescribeProcessEnd(*end) : std::string("closed its channel");
    }
    LogDecoderError("OCSD Decode: the decode worker (process %llu) %s; the decode of its trace is lost, and a new "
                    "worker goes on from the next block.",
                    static_cast<unsigned long long>(worker), why->c_str());
    // What it stored of the batch awaited before it was lost, for handing
    // on; nothing beyond the room, whatever the count says.
    TakeBatch(nextBatch_);
    handedOn_ = 0;
    workerResponse_ = OCSD_RESP_FATAL_SYS_ERR;
    lost_ = true;
    return false;
}

bool OcsdRemoteTree::CreateDecoder(const char* name, const void* configuration, std::uint32_t bytes)
{
    CreateMessage message;
    // The terminator must fit too, so a name has at most 15 characters.
    if (name == nullptr || std::strlen(name) >= sizeof message.decoderName || bytes > sizeof message.configuration) {
        return false;
    }
    std::strcpy(message.decoderName, name);
    message.configurationBytes = bytes;
    std::memcpy(message.configuration, configuration, bytes);
    // Kept so that ProcessData can send the same set-up to a worker that replaces a lost one.
    decoder_ = message;
    if (worker_ == 0) {
        StartWorker();
    }
    decoderCreated_ = SendCreate();
    return decoderCreated_;
}

bool OcsdRemoteTree::SendCreate()
{
    // One deadline covers the send and the answer. False can mean a refusal, which leaves the
    // worker running, or a loss; lost_ tells them apart.
    const Clock::time_point deadline = Clock::now() + timeout_;
    if (!channel_.Send(&decoder_, sizeof decoder_, Left(deadline))) {
        LoseWorker(std::nullopt);
        return false;
    }
    CreatedMessage created;
    std::size_t bytes = 0;
    switch (channel_.Receive(&created, sizeof created, &bytes, Left(deadline))) {
    case Platform::MessageChannel::Receipt::kMessage:
        if (bytes == sizeof created && created.kind == kCreated) {
            return created.created != 0;
        }
        LoseWorker("answered the decoder set-up out of turn");
        return false;
    case Platform::MessageChannel::Receipt::kTimedOut:
        LoseWorker("gave no answer within " + std::to_string(timeout_.count()) + " ms");
        return false;
    default:
        LoseWorker(std::nullopt);
        return false;
    }
}

bool OcsdRemoteTree::Operate(MessageKind kind, std::uint32_t index, std::uint32_t bytes)
{
    OperationMessage operation;
    operation.kind = kind;
    operation.flags = forgetMemory_ ? kForgetProgramMemory : 0;
    operation.index = index;
    operation.bytes = bytes;
    forgetMemory_ = false;
    // Elements left in hand must be let go before the send: with the command the worker may refill
    // their place, as batch 3 goes where batch 1 lay.
    DropElements();
    // Memory reads do not extend the deadline: with a timeout of 1000 ms, a read answered after
    // 900 ms leaves 100 ms for the rest. The next flush gets a fresh one.
    const Clock::time_point deadline = Clock::now() + timeout_;
    if (!channel_.Send(&operation, sizeof operation, Left(deadline))) {
        return LoseWorker(std::nullopt);
    }
    union {
        std::uint32_t kind;
        MemoryReadMessage read;
    } incoming{};
    for (;;) {
        std::size_t received = 0;
        const Platform::MessageChannel::Receipt receipt =
            channel_.Receive(&incoming, sizeof incoming, &received, Left(deadline), &*doorbell_);
        if (receipt == Platform::MessageChannel::Receipt::kTimedOut) {
            return LoseWorker("gave no answer within " + std::to_string(timeout_.count()) + " ms");
        }
        if (receipt == Platform::MessageChannel::Receipt::kRung) {
            // A ring of an answer already taken (after a loss) is passed over.
            const std::uint32_t batch = area_->answerBatch.load(std::memory_order_acquire);
            if (batch != nextBatch_) {
                continue;
            }
            // The acquire load of the batch number makes the response stored before it visible
            // here. The clamp keeps a value beyond the last enumerator out of the cast.
            workerResponse_ = static_cast<ocsd_datapath_resp_t>(
                std::min<std::uint32_t>(area_->answerResponse, OCSD_RESP_FATAL_SYS_ERR));
            // The number moves on only when an answer is taken, so after a loss nextBatch_ still
            // names the unfinished batch that LoseWorker picks up.
            TakeBatch(nextBatch_++);
            return true;
        }
        if (receipt != Platform::MessageChannel::Receipt::kMessage) {
            return LoseWorker(std::nullopt);
        }
        if (incoming.kind != kMemoryRead || received != sizeof(MemoryReadMessage)) {
            return LoseWorker("sent a message out of turn");
        }
        AnswerMemoryRead(incoming.read, deadline);
    }
}

void OcsdRemoteTree::AnswerMemoryRead(const MemoryReadMessage& read, Clock::time_point deadline)
{
    // Both clamps keep the read within reply_.memory: a request for 5000 bytes is cut to 4096, and
    // the count sent back cannot exceed what was asked.
    const std::uint32_t asked = std::min(read.bytes, kMemoryReadBytes);
    reply_.bytes = asked == 0 ? 0
                              : MemoryAccessCallback(&context_, read.address,
                                                     static_cast<ocsd_mem_space_acc_t>(read.memorySpace), asked,
                                                     reply_.memory);
    reply_.bytes = std::min(reply_.bytes, asked);
    // A send that fails shows as the worker's loss at the next receive.
    channel_.Send(&reply_, kMemoryBytesHeader + reply_.bytes, Left(deadline));
}

void OcsdRemoteTree::TakeBatch(std::uint32_t number)
{
    batch_ = &area_->batches[number % 2];
    // A place may still hold an older batch: if the worker died before starting batch 3, place 1
    // says 1 and no element counts. As the count is zeroed before the number is set, a matching
    // number means the count belongs to this batch.
    const bool stored = batch_->number.load(std::memory_order_acquire) == number;
    elementCount_ = stored ? std::min(batch_->count.load(std::memory_order_acquire), kElementRoom) : 0;
}

ocsd_datapath_resp_t OcsdRemoteTree::HandOnElements()
{
    while (handedOn_ < elementCount_) {
        // The index moves before the callback runs, so an element answered with a wait counts as
        // delivered and the next call resumes after it.
        RestoreElement(batch_->elements[handedOn_++], element_);
        const ocsd_datapath_resp_t response = ElementCallback(&context_, 0, 0, &element_);
        if (IsContinue(response)) {
            continue;
        }
        if (!IsWait(response)) {
            // OpenCSD stops at a fatal answer: what the worker made after the
            // element is dropped, and its tree starts afresh. The block ends
            // with the answer, a loss meanwhile too.
            if (worker_ != 0) {
                Operate(kReset, 0, 0);
            }
            DropElements();
            lost_ = false;
        }
        return response;
    }
    return OCSD_RESP_CONT;
}

OcsdRemoteTree::Answer OcsdRemoteTree::ProcessData(ocsd_datapath_op_t op, std::uint32_t index, std::uint32_t size,
                                                   const std::uint8_t* bytes)
{
    Answer answer;
    if (op == OCSD_OP_RESET) {
        // The second drop below is needed as well, since Operate takes the batch the reset made,
        // or LoseWorker what a dying worker stored.
        DropElements();
        if (worker_ != 0) {
            Operate(kReset, 0, 0);
        }
        // Starting over: a loss meanwhile is logged, and has no block.
        DropElements();
        lost_ = false;
        return answer;
    }
    // What the last operation made is handed on first.
    answer.response = HandOnElements();
    if (!IsContinue(answer.response)) {
        return answer;
    }
    // Reached once the lost worker's elements are all handed on, perhaps several calls after the
    // loss when the callback paused among them. No bytes are reported, as this call sent none.
    if (lost_) {
        lost_ = false;
        return {OCSD_RESP_FATAL_SYS_ERR, 0, true};
    }
    // A flush only goes on with what the worker's tree holds back.
    if (op == OCSD_OP_FLUSH && !IsWait(workerResponse_)) {
        answer.response = workerResponse_;
        return answer;
    }
    if (worker_ == 0) {
        StartWorker();
        // A replacement is started at the first operation that needs it and knows nothing of the
        // decoder, so the set-up must go before any data.
        if (decoderCreated_ && !SendCreate()) {
            if (lost_) {
                lost_ = false;
                return {OCSD_RESP_FATAL_SYS_ERR, 0, true};
            }
            LogDecoderError("OCSD Decode: a new decode worker refused the decoder.");
            RaiseDecoderError(kErrorDecoderEngine);
        }
    }
    // A data operation hands the worker all its bytes (up to the area's
    // room), which its tree takes over the batches that follow.
    MessageKind kind = KindOf(op);
    std::uint32_t sent = 0;
    if (kind == kData) {
        // Of 70000 bytes, 65536 are sent and reported as processed; the caller offers the rest
        // again. The area may be overwritten here only if an earlier wait has been flushed to its
        // end.
        sent = bytes == nullptr ? 0 : std::min(size, kTraceBytes);
        std::memcpy(area_->trace, bytes, sent);
    }
    answer.processed = sent;
    for (;;) {
        const bool operated = Operate(kind, index, kind == kData ? sent : 0);
        // Handing on comes before the loss check so that the builder gets what a dead worker
        // stored. If the callback pauses here, lost_ stays set and a later call reports it.
        answer.response = HandOnElements();
        if (!IsContinue(answer.response)) {
            return answer;
        }
        if (!operated) {
            lost_ = false;
            return {OCSD_RESP_FATAL_SYS_ERR, sent, true};
        }
        // With batches of 4096 elements, data making 10000 takes one kData and two kFlush
        // commands: 4096, 4096 and 1808.
        answer.response = workerResponse_;
        // The worker's tree pauses at a full batch, not for the element
        // callback: while the callback takes more, the tree goes on.
        if (!IsWait(workerResponse_)) {
            return answer;
        }
        kind = kFlush;
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
