// coresight_decode_worker: the process in which a CoresightDecoder sample
// manager runs its OpenCSD decode tree, so that a fault of the library in a
// malformed capture ends this process and not the decoder's host. It serves
// one decoder (ocsd_worker_protocol.h) until the decoder closes the channel,
// and ends with it: also while OpenCSD is busy or stuck, by a watch on the
// channel.
#include <opencsd/c_api/opencsd_c_api.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ocsd_worker_protocol.h"
#include "platform/environment.h"
#include "platform/message_channel.h"
#include "platform/shared_memory.h"

namespace {

using namespace Qx::Kel::Trace::OcsdWorker;
using Platform::MessageChannel;

// Exit statuses other than the decoder's close.
constexpr int kStartedByHand = 2;
constexpr int kBrokenConversation = 3;

// The decoder's answers to program-memory reads, kept until it says that
// the image is read afresh (at each new block of trace): OpenCSD asks for
// the same few 256-byte pieces again and again, and each asked of the
// decoder is a round trip.
class ProgramMemoryCache {
public:
    static constexpr std::uint32_t kPieceBytes = 256;

    // The answer kept for exactly this read, copied into the buffer.
    std::optional<std::uint32_t> Find(std::uint64_t address, std::uint32_t bytes, std::uint8_t* buffer) const
    {
        const Piece& piece = pieces_[SlotOf(address)];
        if (piece.epoch != epoch_ || piece.address != address || piece.asked != bytes) {
            return std::nullopt;
        }
        std::memcpy(buffer, piece.bytes.data(), piece.answered);
        return piece.answered;
    }
    void Keep(std::uint64_t address, std::uint32_t asked, std::uint32_t answered, const std::uint8_t* bytes)
    {
        if (asked > kPieceBytes) {
            return;
        }
        Piece& piece = pieces_[SlotOf(address)];
        piece = Piece{address, asked, answered, epoch_, {}};
        std::memcpy(piece.bytes.data(), bytes, answered);
    }
    void Forget() { ++epoch_; }

private:
    static constexpr std::size_t kSlotBits = 8;
    struct Piece {
        std::uint64_t address = 0;
        std::uint32_t asked = 0;
        std::uint32_t answered = 0;
        std::uint64_t epoch = 0;
        std::array<std::uint8_t, kPieceBytes> bytes{};
    };
    // Fibonacci hashing: the few addresses a program's loops start at
    // rarely share a slot.
    static std::size_t SlotOf(std::uint64_t address) { return (address * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits); }

    std::array<Piece, std::size_t{1} << kSlotBits> pieces_{};
    std::uint64_t epoch_ = 1;
};

// The bytes of a hex text ("dead01"); none for an odd length or another
// character.
std::vector<std::uint8_t> HexBytes(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    if (text.size() % 2 != 0) {
        return bytes;
    }
    for (std::size_t at = 0; at < text.size(); at += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(at, 2);
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) {
            return {};
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// A command of the decoder, as it came.
struct Command {
    union {
        CreateMessage create;
        OperationMessage operation;
        std::uint32_t kind;
    } message{};
    std::size_t bytes = 0;

    bool IsCreate() const { return message.kind == kCreate && bytes == sizeof(CreateMessage); }
    bool IsOperation() const
    {
        return message.kind >= kData && message.kind <= kReset && bytes == sizeof(OperationMessage);
    }
};

bool IsWait(std::uint32_t response) { return response >= OCSD_RESP_WAIT && response < OCSD_RESP_FATAL_NOT_INIT; }

class Worker {
public:
    Worker(MessageChannel& channel, Platform::Doorbell& doorbell, Area& area, std::vector<std::uint8_t> stallMarker)
        : channel_(channel), doorbell_(doorbell), area_(area), stallMarker_(std::move(stallMarker))
    {
    }
    ~Worker()
    {
        if (tree_ != C_API_INVALID_TREE_HANDLE) {
            ocsd_destroy_dcd_tree(tree_);
        }
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Serves the decoder's commands until it closes the channel: the exit
    // status.
    int Serve()
    {
        for (;;) {
            Command command;
            if (waiting_) {
                command = *waiting_;
                waiting_.reset();
            } else {
                const MessageChannel::Receipt receipt =
                    channel_.Receive(&command.message, sizeof command.message, &command.bytes);
                if (receipt == MessageChannel::Receipt::kClosed) {
                    return 0;
                }
                if (receipt != MessageChannel::Receipt::kMessage) {
                    return kBrokenConversation;
                }
            }
            if (command.IsCreate()) {
                DropTheBatchAhead();
                const CreatedMessage created{kCreated, Create(command.message.create) ? 1u : 0u};
                if (!channel_.Send(&created, sizeof created)) {
                    return 0;
                }
            } else if (command.IsOperation()) {
                if (!Operate(command.message.operation)) {
                    return 0;
                }
            } else {
                return kBrokenConversation;
            }
        }
    }

private:
    // The configuration record's size of each decoder the decoder builds.
    static std::optional<std::size_t> ConfigurationBytes(const std::string& name)
    {
        if (name == OCSD_BUILTIN_DCD_ETMV3) return sizeof(ocsd_etmv3_cfg);
        if (name == OCSD_BUILTIN_DCD_PTM) return sizeof(ocsd_ptm_cfg);
        if (name == OCSD_BUILTIN_DCD_ETMV4I) return sizeof(ocsd_etmv4_cfg);
        return std::nullopt;
    }

    bool Create(const CreateMessage& message)
    {
        const std::string name(message.decoderName, strnlen(message.decoderName, sizeof message.decoderName));
        const std::optional<std::size_t> bytes = ConfigurationBytes(name);
        if (!bytes || *bytes != message.configurationBytes) {
            return false;
        }
        if (tree_ == C_API_INVALID_TREE_HANDLE) {
            tree_ = ocsd_create_dcd_tree(OCSD_TRC_SRC_SINGLE, OCSD_DFRMTR_FRAME_MEM_ALIGN);
            if (tree_ == C_API_INVALID_TREE_HANDLE) return false;
        }
        // An aligned copy for the library.
        union {
            ocsd_etmv3_cfg etmv3;
            ocsd_ptm_cfg ptm;
            ocsd_etmv4_cfg etmv4;
        } configuration{};
        std::memcpy(&configuration, message.configuration, *bytes);
        unsigned char sourceId = 0;
        if (ocsd_dt_create_decoder(tree_, name.c_str(), OCSD_CREATE_FLG_FULL_DECODER, &configuration, &sourceId) !=
            OCSD_OK) {
            return false;
        }
        if (ocsd_dt_add_callback_mem_acc(tree_, 0, std::numeric_limits<ocsd_vaddr_t>::max(), OCSD_MEM_SPACE_ANY,
                                         ReadProgramMemory, this) != OCSD_OK ||
            ocsd_dt_set_gen_elem_outfn(tree_, StoreElement, this) != OCSD_OK) {
            ocsd_dt_remove_decoder(tree_, sourceId);
            return false;
        }
        return true;
    }

    // Answers an operation with its first batch, or a flush with the next
    // batch of the operation in hand, then decodes the batch after it ahead
    // while the operation goes on: false once the decoder has gone.
    bool Operate(const OperationMessage& operation)
    {
        if ((operation.flags & kForgetProgramMemory) != 0) {
            memory_.Forget();
        }
        BatchAnswer done;
        if (operation.kind == kFlush && ahead_) {
            done = *ahead_;
            ahead_.reset();
        } else if (operation.kind == kFlush) {
            done = NextBatch();
        } else {
            DropTheBatchAhead();
            done = Start(operation);
        }
        area_.answerResponse = done.response;
        area_.answerBatch.store(done.batch, std::memory_order_release);
        if (!doorbell_.Ring()) {
            return false;
        }
        if (IsWait(done.response)) {
            DecodeAhead();
        }
        return true;
    }

    // The next batch while the decoder hands this one on, unless a command
    // is there already.
    void DecodeAhead()
    {
        if (!waiting_) {
            Command command;
            if (channel_.Receive(&command.message, sizeof command.message, &command.bytes,
                                 std::chrono::milliseconds(0)) != MessageChannel::Receipt::kMessage) {
                ahead_ = NextBatch();
                return;
            }
            waiting_ = command;
        }
    }

    void DropTheBatchAhead()
    {
        if (ahead_) {
            ahead_.reset();
            --nextBatch_;
        }
    }

    BatchAnswer Start(const OperationMessage& operation)
    {
        InHand started;
        started.index = operation.index;
        switch (operation.kind) {
        case kData:
            started.op = OCSD_OP_DATA;
            started.bytes = std::min(operation.bytes, kTraceBytes);
            StallAtTheMarker(started.bytes);
            break;
        case kEndOfTrace:
            started.op = OCSD_OP_EOT;
            break;
        default:
            started.op = OCSD_OP_RESET;
            // What the tree holds back goes with the reset.
            treeWaiting_ = false;
            break;
        }
        inHand_ = started;
        return NextBatch();
    }

    // Goes on with the operation in hand until the batch is full (the
    // tree's "wait": more is to come) or the operation is done (the tree's
    // last answer). A data operation is carried out over all its bytes: a
    // flush after each pause, then the bytes the tree has not taken yet.
    BatchAnswer NextBatch()
    {
        BatchAnswer done;
        done.batch = nextBatch_++;
        batch_ = &area_.batches[done.batch % 2];
        batch_->count.store(0, std::memory_order_relaxed);
        batch_->number.store(done.batch, std::memory_order_release);
        if (tree_ == C_API_INVALID_TREE_HANDLE) {
            done.response = OCSD_RESP_FATAL_NOT_INIT;
            inHand_.reset();
            return done;
        }
        if (!inHand_) {
            return done;
        }
        InHand& operation = *inHand_;
        for (;;) {
            std::uint32_t processed = 0;
            if (treeWaiting_) {
                done.response = ocsd_dt_process_data(tree_, OCSD_OP_FLUSH, 0, 0, nullptr, &processed);
            } else if (!operation.started || operation.fed < operation.bytes) {
                const std::uint32_t left = operation.bytes - operation.fed;
                done.response = ocsd_dt_process_data(tree_, operation.op, operation.index + operation.fed, left,
                                                     left != 0 ? area_.trace + operation.fed : nullptr, &processed);
                operation.started = true;
                operation.fed += std::min(processed, left);
                // A tree that takes nothing and asks for no wait would be
                // asked again forever.
                if (processed == 0 && !IsWait(done.response)) {
                    operation.fed = operation.bytes;
                }
            } else {
                break;
            }
            treeWaiting_ = IsWait(done.response);
            if (treeWaiting_) {
                return done;
            }
            if (done.response >= OCSD_RESP_FATAL_NOT_INIT) {
                break;
            }
        }
        inHand_.reset();
        return done;
    }

    // The test seam: no answer again, once the marker is in the data.
    void StallAtTheMarker(std::uint32_t bytes)
    {
        if (!stallMarker_.empty() && std::search(area_.trace, area_.trace + bytes, stallMarker_.begin(),
                                                 stallMarker_.end()) != area_.trace + bytes) {
            for (;;) {
                ::pause();
            }
        }
    }

    static ocsd_datapath_resp_t StoreElement(const void* context, ocsd_trc_index_t, std::uint8_t,
                                             const ocsd_generic_trace_elem* element)
    {
        Batch& batch = *static_cast<const Worker*>(context)->batch_;
        const std::uint32_t stored = batch.count.load(std::memory_order_relaxed);
        // The tree pauses once a batch is stored, long before the room ends.
        if (element == nullptr || stored >= kElementRoom) {
            return OCSD_RESP_FATAL_SYS_ERR;
        }
        batch.elements[stored] = ElementOf(*element);
        batch.count.store(stored + 1, std::memory_order_release);
        return stored + 1 >= kBatchElements ? OCSD_RESP_WAIT : OCSD_RESP_CONT;
    }

    static std::uint32_t ReadProgramMemory(const void* context, ocsd_vaddr_t address, ocsd_mem_space_acc_t memorySpace,
                                           std::uint32_t bytes, std::uint8_t* buffer)
    {
        auto* worker = static_cast<Worker*>(const_cast<void*>(context));
        return buffer == nullptr ? 0 : worker->AskForMemory(address, memorySpace, std::min(bytes, kMemoryReadBytes), buffer);
    }

    std::uint32_t AskForMemory(std::uint64_t address, ocsd_mem_space_acc_t memorySpace, std::uint32_t bytes,
                               std::uint8_t* buffer)
    {
        if (const std::optional<std::uint32_t> kept = memory_.Find(address, bytes, buffer)) {
            return *kept;
        }
        MemoryReadMessage read;
        read.memorySpace = static_cast<std::uint32_t>(memorySpace);
        read.address = address;
        read.bytes = bytes;
        if (!channel_.Send(&read, sizeof read)) {
            // The decoder has gone: nothing is left to do.
            ::_exit(0);
        }
        // While the batch is decoded ahead, the decoder's next command may
        // come before the answer: it waits its turn.
        for (;;) {
            std::size_t received = 0;
            if (channel_.Receive(&reply_, sizeof reply_, &received) != MessageChannel::Receipt::kMessage) {
                ::_exit(0);
            }
            if (reply_.kind == kMemoryBytes && received >= kMemoryBytesHeader) {
                const auto answered = static_cast<std::uint32_t>(
                    std::min<std::size_t>({reply_.bytes, bytes, received - kMemoryBytesHeader}));
                std::memcpy(buffer, reply_.memory, answered);
                memory_.Keep(address, bytes, answered, buffer);
                return answered;
            }
            Command command;
            command.bytes = std::min(received, sizeof command.message);
            std::memcpy(static_cast<void*>(&command.message), &reply_, command.bytes);
            if (waiting_ || received > sizeof command.message || !(command.IsCreate() || command.IsOperation())) {
                ::_exit(kBrokenConversation);
            }
            waiting_ = command;
        }
    }

    MessageChannel& channel_;
    Platform::Doorbell& doorbell_;
    Area& area_;
    const std::vector<std::uint8_t> stallMarker_;
    dcd_tree_handle_t tree_ = C_API_INVALID_TREE_HANDLE;
    ProgramMemoryCache memory_;
    // The operation being carried out.
    struct InHand {
        ocsd_datapath_op_t op = OCSD_OP_DATA;
        std::uint32_t index = 0;
        std::uint32_t bytes = 0;  // of a data operation, in the area
        std::uint32_t fed = 0;    // of them the tree has taken
        bool started = false;
    };
    std::optional<InHand> inHand_;
    // The tree paused ("wait"): it is flushed before it takes anything more.
    bool treeWaiting_ = false;
    // The batch the tree's elements go to, and the number of the next.
    Batch* batch_ = &area_.batches[0];
    std::uint32_t nextBatch_ = kFirstBatch;
    // The answer of the flush that decoded the next batch ahead.
    std::optional<BatchAnswer> ahead_;
    // A command that came while the worker was busy.
    std::optional<Command> waiting_;
    MemoryBytesMessage reply_{};
};

bool IsSocket(int descriptor)
{
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

int main(int argumentCount, char**)
{
    std::optional<Platform::SharedMemory> memory;
    if (argumentCount != 1 || !IsSocket(kChannelDescriptor) || ::fcntl(kDoorbellDescriptor, F_GETFD) < 0 ||
        !(memory = Platform::SharedMemory::Adopt(kAreaDescriptor)) || memory->Size() < sizeof(Area)) {
        std::fprintf(stderr, "%s: runs the decode tree of the CoresightDecoder library that starts it; it is not "
                             "started by hand.\n", kProgramName);
        return kStartedByHand;
    }
    auto& area = *static_cast<Area*>(memory->Address());
    if (area.magic != kAreaMagic || area.version != kAreaVersion) {
        std::fprintf(stderr, "%s: the decoder that started it is of another build.\n", kProgramName);
        return kStartedByHand;
    }
    MessageChannel channel(kChannelDescriptor);
    Platform::Doorbell doorbell(kDoorbellDescriptor);
    // Ends the process once the decoder's end closes, wherever the decoding
    // stands; on a descriptor of its own, which nothing else closes.
    const int watched = ::dup(kChannelDescriptor);
    if (watched >= 0) {
        try {
            std::thread([watch = MessageChannel(watched)]() mutable {
                watch.WaitForPeerClose();
                ::_exit(0);
            }).detach();
        } catch (const std::system_error&) {
            // Without the watch the worker still ends at its next command.
        }
    }
    const std::optional<std::string> stall = Platform::GetEnvironmentVariable(kStallVariable);
    Worker worker(channel, doorbell, area, HexBytes(stall.value_or("")));
    return worker.Serve();
}
